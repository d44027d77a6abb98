// Reads arbitrary bytes as a script file (lines of UTF-16 text) and steps over its blocks,
// statements, comments and block tags the way the parser does, then reads its first line through
// every field reader and as a wait. No input may crash, overflow the stack, leak or read past a
// line.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ScriptFuzzSupport.h"
#include "framework/core/gCMessageBox.h"
#include "script/language/CScriptRuntime.h"

namespace {

// Plays the lines of the input; playback ends (state 0) on a report.
class LinesRuntime : public CScriptRuntime {
 public:
  explicit LinesRuntime(const gCString& text) {
    int64_t start = 0;
    for (int64_t i = 0; i <= text.GetLength(); ++i) {
      if (i == text.GetLength() || text.CharAt(i) == u'\n') {
        int64_t end = i;
        if (end > start && text.CharAt(end - 1) == u'\r') --end;
        lines_.push_back(text.Mid(start, end - start));
        start = i + 1;
      }
    }
  }
  gCStatus ReadScriptLine(gCString* line) override {
    if (next_ >= lines_.size()) return kStatusReadWrite;
    *line = lines_[next_++];
    return kStatusOk;
  }
  gCStatus SeekPlayback(uint64_t position) override {
    if (position > lines_.size()) return kStatusReadWrite;
    next_ = position;
    return kStatusOk;
  }
  int64_t TellPlayback() override { return static_cast<int64_t>(next_); }
  uint32_t GetScriptState() override { return state_; }
  void SetScriptState(uint32_t state) override { state_ = state; }
  void Rewind() {
    next_ = 0;
    state_ = 3;
    lineRest.Clear();
  }

 private:
  std::vector<gCString> lines_;
  uint64_t next_ = 0;
  uint32_t state_ = 3;
};

void WriteSeeds() {
  const char16_t* rows[] = {
      u"{ s = \"}\"; t = \u201C}\u201D; u = \"\\\"}\"; } tail",
      u"{ // } {\r\n} after",
      u"{ /* } */} rest",
      u"{ /* start\r\nstill }\r\nend */}",
      u"if (a) { b; } c;",
      u"(i < 3); i++) { body }",
      u"/* outer\r\n/* inner\r\n*/ still outer\r\n*/ out",
      u"\tLoc: (10, 20)\tPr: size * 2\tHd: YES",
      u"\tPos: (1, 2, 3, 4)\tName: \"ab \"",
      u"<Events>\r\n<StrokeEvent> <StrokeHeader>\r\n<Mystery> a\r\n</Mystery> </StrokeHeader>",
      u"Wait: 2:3.25\tEvType: Command",
      u"Wait: (pause * 2) next",
  };
  int i = 0;
  for (const char16_t* row : rows) WriteScriptFuzzSeed("row" + std::to_string(i++), row);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LinesRuntime runtime(ScriptFuzzText(data, size));
  for (int op = 0; op < 7; ++op) {
    runtime.Rewind();
    if (runtime.ReadLine() != kStatusOk) break;
    // Each operation runs over the whole file, as far as it goes, until the script ends.
    for (int guard = 0; guard < 10000 && runtime.GetScriptState() == 3; ++guard) {
      gCStatus status = kStatusOk;
      switch (op) {
        case 0:
          status = runtime.SkipToContent();
          runtime.SkipWord();
          break;
        case 1:
          status = runtime.SkipBlock(false);
          if (status == kStatusBadParameter) {
            runtime.SkipWord();
            status = kStatusOk;
          }
          break;
        case 2:
          status = runtime.SkipStatement(false);
          break;
        case 3:
          status = runtime.SkipStatement(true);
          runtime.SkipWord();
          break;
        case 4:
          status = runtime.SkipCommentBlock();
          break;
        case 5:
          status = runtime.SkipBlock(true);
          break;
        default:
          // Tags as the parser meets them; other text is passed over word by word.
          if (runtime.lineRest.IsEmpty()) {
            status = runtime.ReadLine();
          } else if (runtime.context.frame.current.blockId == -1) {
            status = runtime.SkipUnknownBlockLine();
          } else if (runtime.lineRest.Front() == u'<' && runtime.lineRest.Length() >= 2) {
            status = runtime.ReadBlockTag();
          } else {
            status = runtime.SkipToContent();
            runtime.SkipWord();
          }
          break;
      }
      if (status != kStatusOk && status != kStatusHandled) break;
    }
  }
  runtime.Rewind();
  if (runtime.ReadLine() == kStatusOk) {
    const gCString line = runtime.rawLine;
    float reals[4];
    uint32_t units[4];
    int32_t signedValue;
    gCString text;
    for (int64_t index : {int64_t{0}, line.GetLength() / 2, line.GetLength()}) {
      (void)runtime.ReadRealField(line, index, reals);
      (void)runtime.ReadIntField(line, index, &signedValue);
      (void)runtime.ReadUIntField(line, index, units);
      (void)runtime.ReadFlagField(line, index, units);
      (void)runtime.ReadStringField(line, index, &text);
      (void)runtime.ReadRealPoint2D(line, index, reals);
      (void)runtime.ReadUIntPoint3D(line, index, units);
      (void)runtime.ReadRealRect(line, index, reals);
    }
    runtime.honourWaits = 1;
    runtime.SetCurrentLine(line);
    (void)runtime.ReadWaitLine();
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
