/*
 * Drives the text tool through its public calls and messages and checks the style it holds, the
 * messages it emits and the bytes it reads and writes. A fake host supplies fonts, choice texts,
 * colour and metallic value, while a fake command target logs what the tool sends and passes
 * property notifications back to it, as the engine would. Both are reached through global
 * pointers, so the fixture sets them before it makes the tool and clears them afterwards. Most
 * tests change the style, empty the log, act once and then compare the log and the style. The
 * settings tests build records byte by byte, so they check the stored format apart from the tool's
 * own writer.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ToolTestSupport.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/CTextList.h"
#include "support/TestPaths.h"

namespace {

using namespace tooltest;
using TextBytes = std::vector<uint8_t>;

// The engine's side for the text tool: a fixed font list, its own choice list, and the current
// tool it is told.
class CTextEngineHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* out) override { *out = colour; }
  float GetMetallicValue() override { return metallic; }
  int32_t SymmetryCopyCount() override { return copies; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return loadScale; }
  CRichTextFontList* GetFontList() override { return withFonts ? &fonts : nullptr; }
  // Adding a family that is already there counts as success, because the tool may refill the same
  // list repeatedly. Any other failure stops the loop and goes back to the caller.
  gCStatus RefillFontList() override {
    ++refills;
    for (const char16_t* name : installed) {
      const gCStatus status = fonts.AddFamily(gCString(name));
      if (status != kStatusOk && status != kStatusDuplicateKey) return status;
    }
    return kStatusOk;
  }
  // Notes the id even when it returns null, so a test can check which list was asked for.
  CTextList* GetTextList(uint32_t id) override {
    lastTextList = id;
    return withTexts ? &texts : nullptr;
  }
  void LoadImageList(uint32_t id) override { imageLoads.push_back(id); }
  uint32_t GetCurrentToolId() override { return currentTool; }

  CColourValue colour;
  float metallic = 0.0f;
  int32_t copies = 1;
  float loadScale = 1.0f;
  // When false, the tool gets a null font list and has to leave its face alone.
  bool withFonts = true;
  bool withTexts = true;
  // Tests address fonts by list index: Alpha is 0, Bravo 1, Charlie 2, Delta 3 and Echo 4. The
  // list keeps itself ordered by name, so a family appended here can still land in front and shift
  // these numbers.
  std::vector<const char16_t*> installed = {u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo"};
  CRichTextFontList fonts;
  CTextList texts;
  uint32_t lastTextList = 0;
  // Grows by one for each image list load, which lets a test count how often the font choices were
  // rebuilt.
  std::vector<uint32_t> imageLoads;
  // SetTextProperty does its work while this is 0 and does nothing once it is kToolOilPaint.
  uint32_t currentTool = 0;
  int refills = 0;
};

// The engine's command target: records what the tool sends and, like the engine, hands
// property sets back to the tool.
struct SentStyle {
  uint32_t id;
  // 1 when the sender tells a value, 0 when it asks for one and the receiver may write its answer
  // into the payload.
  int32_t flag;
  float value;  // u32 values as floats; the property value of 0xFF001072
  // Filled only for kMsgPropertyNotify and 0 for the other messages.
  uint32_t property;
  // The face name, filled only for the font and whole style messages.
  std::u16string name;
};

class CStyleEngineTarget final : public gCCmdTarget {
 public:
  // The payload's type depends on the id, so b must point to exactly the type that its case casts
  // to. The value is copied into the record before an answer overwrites the payload, so the log
  // shows what the tool sent and not what it got back.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    SentStyle s{id, flag, 0.0f, 0, {}};
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    switch (id) {
      case CTextTool::kMsgStyleBold:
      case CTextTool::kMsgStyleUnderline:
      case CTextTool::kMsgStyleItalic:
      case CTextTool::kMsgStyleAlignment:
      case CTextTool::kMsgStyleColour:
        // A float holds 24 significant bits, so a full 32-bit colour is rounded here. Tests must
        // put their expected colour through the same cast.
        s.value = static_cast<float>(*static_cast<uint32_t*>(data));
        break;
      case CTextTool::kMsgStyleSize:
      case CTextTool::kMsgStyleMetallic:
      case CTextTool::kMsgEngineMetallic:
        s.value = *static_cast<float*>(data);
        break;
      case CTextTool::kMsgEngineSetColour:
        // Only the first float of the colour, its red part, is logged, scaled from 0..1 to 0..255.
        // The host's colour is not updated, so the tool goes on seeing the old one.
        s.value = static_cast<float>(*static_cast<float*>(data)) * 255.0f;
        break;
      case CTextTool::kMsgStyleFont: {
        const FontFaceEntry* face = static_cast<FontFaceEntry*>(data);
        s.name.assign(face->name.Text(), static_cast<size_t>(face->name.GetLength()));
        s.value = static_cast<float>(face->style);
        // Answers an ask by replacing the name inside the tool's own entry. The entry's style
        // stays as the tool sent it.
        if (!flag && answerFont) static_cast<FontFaceEntry*>(data)->name = gCString(answerFont);
        break;
      }
      case CTextTool::kMsgStyleWhole: {
        const TextToolStyle* style = static_cast<TextToolStyle*>(data);
        s.value = style->size;
        s.name.assign(style->fontName.Text(), static_cast<size_t>(style->fontName.GetLength()));
        break;
      }
      case kMsgPropertyNotify: {
        ToolPropertyValue* p = static_cast<ToolPropertyValue*>(data);
        s.property = p->propertyId;
        s.value = p->value;
        break;
      }
      default:
        break;
    }
    if (!flag && id == CTextTool::kMsgStyleSize && answerSize > 0.0f)
      *static_cast<float*>(data) = answerSize;
    // Logged before the forwarding below, because the tool may send more messages while it handles
    // the notification. The log therefore shows a cause ahead of its effects.
    sent.push_back(s);
    if (id == kMsgPropertyNotify && tool)
      return tool->HandleMessage(id, a, b, flag);  // the engine sets the current tool
    return 0;
  }
  // Keeps the order of sending, so tests can compare whole sequences and not just counts.
  std::vector<SentStyle> Of(uint32_t id) const {
    std::vector<SentStyle> out;
    for (const SentStyle& s : sent)
      if (s.id == id) out.push_back(s);
    return out;
  }
  // Not owned. It is null until the fixture has made the tool, and until then notifications are
  // only logged.
  CToolBase* tool = nullptr;
  // Null means that font asks go unanswered and the tool keeps its face.
  const char16_t* answerFont = nullptr;
  float answerSize = 0.0f;
  std::vector<SentStyle> sent;
};

// Member order matters here: the tool is declared last and so destroyed first, while the host and
// the engine target still exist.
class TextToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool types have to be registered before MakeTool can make one by its id.
    RegisterBrushTools();
    SetToolEngineHost(&host);
    SetEngineCommandTarget(&engine);
    ASSERT_EQ(host.RefillFontList(), kStatusOk);
    CToolBase* made = nullptr;
    ASSERT_EQ(MakeTool(kToolText, &made), kStatusOk);
    // The unique_ptr takes ownership of the made tool. A tool of another type would give null and
    // stop at the next check.
    tool.reset(dynamic_cast<CTextTool*>(made));
    ASSERT_TRUE(tool);
    engine.tool = tool.get();
  }
  void TearDown() override {
    // The global pointers refer to members of this fixture, so they must not outlive it. The tool
    // itself is destroyed only after this, with neither a host nor a command target set.
    SetToolEngineHost(nullptr);
    SetEngineCommandTarget(nullptr);
  }
  std::u16string FontName() const {
    // Built from pointer and length, so a stray 0 inside the name would show up in a comparison
    // and not cut the text short.
    return std::u16string(tool->Style().fontName.Text(),
                          static_cast<size_t>(tool->Style().fontName.GetLength()));
  }

  CTextEngineHost host;
  CStyleEngineTarget engine;
  std::unique_ptr<CTextTool> tool;
};

// Little-endian writers for fixtures.
void Put32(TextBytes* b, uint32_t v) {
  // Shifting fixes the byte order whatever the machine uses: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(TextBytes* b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(TextBytes* b, float f) {
  uint32_t v = 0;
  // Copies the float's bit pattern; a cast would convert the number instead.
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}
void PutChunk(TextBytes* b, uint32_t tag, const TextBytes& payload) {
  // A chunk is a 4-byte tag, an 8-byte payload length and the payload. The length leaves out the
  // 12 header bytes, so a chunk around one Word takes 16 bytes.
  Put32(b, tag);
  Put64(b, payload.size());
  b->insert(b->end(), payload.begin(), payload.end());
}
TextBytes Word(uint32_t v) {
  TextBytes b;
  Put32(&b, v);
  return b;
}
TextBytes Utf16(const std::u16string& text) {
  // Writes the low byte of each unit first and adds no terminator: u"Z" gives 5A 00. Callers that
  // need a closing 0 put it into the text.
  TextBytes b;
  for (char16_t c : text) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

// The own block the tool writes for a style, as the format lays it down.
TextBytes ExpectedOwnBlock(bool memory) {
  // The values match what SetStyleForWriting sets, so the two must change together. Chunk order
  // counts as well, since the result is compared byte for byte.
  TextBytes b;
  PutChunk(&b, CTextTool::kChunkBold, Word(1));
  PutChunk(&b, CTextTool::kChunkUnderline, Word(0));
  PutChunk(&b, CTextTool::kChunkItalic, Word(1));
  TextBytes size;
  PutF(&size, 30.0f);
  PutChunk(&b, CTextTool::kChunkSize, size);
  // The name is stored with a CR LF. A memory stream also gets a closing 0, which makes 8 units or
  // 16 bytes, against 7 units or 14 bytes in a file.
  PutChunk(&b, CTextTool::kChunkFontName,
           Utf16(memory ? std::u16string(u"Delta\r\n", 7) + u'\0' : u"Delta\r\n"));
  // The filler covers 260 units less the 5 letters of "Delta", which is 510 zero bytes. It is the
  // same for both stream kinds and ignores the CR LF and the closing 0.
  PutChunk(&b, CTextTool::kChunkFiller, TextBytes((260 - 5) * 2, 0));
  TextBytes style;
  // The font style -1, widened to 64 bits.
  Put64(&style, 0xFFFFFFFFFFFFFFFFull);
  PutChunk(&b, CTextTool::kChunkFontStyle, style);
  PutChunk(&b, CTextTool::kChunkAlignment, Word(2));
  return b;
}

// A record of the text tool around an own block.
TextBytes RecordAround(const TextBytes& own, uint32_t ownLength) {
  // The own length is passed separately from the bytes so that a test can announce more than the
  // record holds.
  TextBytes b;
  Put32(&b, kToolText);
  Put32(&b, 0);  // an empty common block
  Put32(&b, ownLength);
  b.insert(b.end(), own.begin(), own.end());
  return b;
}

// A failed ASSERT here leaves only this helper, and the calling test goes on. The rewind is needed
// because writing leaves the position at the end of the data.
void LoadInto(gCMemFile* file, const TextBytes& bytes) {
  ASSERT_EQ(file->WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  ASSERT_EQ(file->Rewind(), kStatusOk);
}

// Font index 3 is "Delta" only with the fixture's five families. The sets also send messages, so
// tests that check the log empty it after this call.
void SetStyleForWriting(CTextTool* tool) {
  (void)tool->SetProperty(CTextTool::kPropBold, 1.0f);
  (void)tool->SetProperty(CTextTool::kPropItalic, 1.0f);
  (void)tool->SetProperty(CTextTool::kPropFontSize, 30.0f);
  (void)tool->SetProperty(CTextTool::kPropFont, 3.0f);
  (void)tool->SetProperty(CTextTool::kPropAlignment, 2.0f);
}

TEST_F(TextToolTest, FreshToolHoldsTheDefaultStyle) {
  const TextToolStyle& s = tool->Style();
  EXPECT_EQ(FontName(), u"Calibri");
  EXPECT_EQ(s.size, 24.0f);
  // The four fields are unsigned, so a single sum of 0 shows that each of them is 0.
  EXPECT_EQ(s.bold + s.italic + s.underline + s.alignment, 0u);
  EXPECT_EQ(s.colour, 0xFF000000u);
  EXPECT_EQ(s.fontStyle, -1);
  EXPECT_EQ(s.metallic, 0);
  EXPECT_EQ(tool->GetAutoClean(), 0u);
  EXPECT_EQ(tool->GetToolId(), uint32_t{kToolText});
  gCArray<CToolProperty*> list;
  ASSERT_EQ(tool->GetPropertyList(&list), kStatusOk);
  // The caller owns the returned properties and deletes them. The order of the ids is checked too,
  // not only which ones are present.
  std::vector<uint32_t> ids;
  for (CToolProperty* p : list) {
    ids.push_back(p->propertyId);
    delete p;
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{CTextTool::kPropFont, CTextTool::kPropFontSize,
                                        CTextTool::kPropBold, CTextTool::kPropItalic,
                                        CTextTool::kPropUnderline, CTextTool::kPropAlignment}));
  EXPECT_EQ(tool->GetPropertyList(nullptr), kStatusOk);
}

// Shows how each value is brought into range: sizes are held to 4..1000, so 2 becomes 4 and 5000
// becomes 1000. Any nonzero switch value counts as on, so 0.25 gives 1, and an alignment is cut
// down to a whole number, so 2.9 gives 2.
TEST_F(TextToolTest, PropertySetsStoreTheirValueAndTellTheTextSide) {
  const struct {
    uint32_t property;
    float value;
    uint32_t message;
    float sent;
  } cases[] = {
      {CTextTool::kPropFontSize, 2.0f, CTextTool::kMsgStyleSize, 4.0f},
      {CTextTool::kPropFontSize, 5000.0f, CTextTool::kMsgStyleSize, 1000.0f},
      {CTextTool::kPropFontSize, 36.5f, CTextTool::kMsgStyleSize, 36.5f},
      {CTextTool::kPropBold, 0.25f, CTextTool::kMsgStyleBold, 1.0f},
      {CTextTool::kPropUnderline, 1.0f, CTextTool::kMsgStyleUnderline, 1.0f},
      {CTextTool::kPropItalic, 0.0f, CTextTool::kMsgStyleItalic, 0.0f},
      {CTextTool::kPropAlignment, 2.9f, CTextTool::kMsgStyleAlignment, 2.0f},
  };
  for (const auto& c : cases) {
    // Needed on each round because reading the property back at the end of the previous one may
    // add an ask to the log.
    engine.sent.clear();
    EXPECT_EQ(tool->SetProperty(c.property, c.value), kStatusOk);
    ASSERT_EQ(engine.sent.size(), 1u) << c.property;
    EXPECT_EQ(engine.sent[0].id, c.message);
    EXPECT_EQ(engine.sent[0].flag, 1);
    EXPECT_EQ(engine.sent[0].value, c.sent) << c.property << " " << c.value;
    EXPECT_EQ(tool->GetProperty(c.property), c.sent) << "an unanswered ask keeps the value";
  }
}

// A half rounds up, so 2.5 picks index 3, while 1.49 picks 1. Values outside the list go to the
// nearest end: 99 becomes 4 and -3 becomes 0.
TEST_F(TextToolTest, FontIndexIsRoundedAndHeldToTheList) {
  const struct {
    float value;
    const char16_t* name;
  } cases[] = {{2.5f, u"Delta"}, {99.0f, u"Echo"}, {-3.0f, u"Alpha"}, {1.49f, u"Bravo"}};
  for (const auto& c : cases) {
    engine.sent.clear();
    EXPECT_EQ(tool->SetProperty(CTextTool::kPropFont, c.value), kStatusOk);
    EXPECT_EQ(FontName(), c.name) << c.value;
    const std::vector<SentStyle> fonts = engine.Of(CTextTool::kMsgStyleFont);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].name, c.name);
  }
  // The last case left "Bravo" selected, which is index 1.
  EXPECT_EQ(tool->GetProperty(CTextTool::kPropFont), 1.0f);
  // The text side answers with another face: the tool adopts it and reports its index.
  engine.answerFont = u"Charlie";
  EXPECT_EQ(tool->GetProperty(CTextTool::kPropFont), 2.0f);
  EXPECT_EQ(FontName(), u"Charlie");
  engine.answerFont = u"Unknown";
  // The name is adopted although the list lacks it, as the check further down shows. Only the
  // reported index falls back to 0.
  EXPECT_EQ(tool->GetProperty(CTextTool::kPropFont), 0.0f);

  // Without fonts nothing changes and nothing is sent.
  host.withFonts = false;
  engine.sent.clear();
  EXPECT_EQ(tool->SetProperty(CTextTool::kPropFont, 2.0f), kStatusOk);
  EXPECT_EQ(FontName(), u"Unknown");
  EXPECT_TRUE(engine.sent.empty());
  EXPECT_EQ(tool->GetProperty(CTextTool::kPropFont), 0.0f);
}

// A face the machine lacks, the fresh tool's "Calibri" among them, is drawn in the family the
// font configuration matches for it: the tool takes that family, which the panel then shows,
// rather than the list's first.
TEST_F(TextToolTest, AMissingFaceBecomesTheFamilyItIsDrawnIn) {
  gCArray<gCString> files;
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kDejaVuDir) + "/" + file).c_str()), 0u);
    ASSERT_EQ(files.Add(path), 0u);
  }
  std::unique_ptr<SystemFontSource> source(SystemFontSource::CreateFromFiles(files));
  ASSERT_TRUE(source);
  // Puts the previous font source back on every way out, including an early return from a failed
  // ASSERT. It is declared after the source and so destroyed before it, which keeps the global
  // pointer from ever naming a deleted source.
  struct Installed {
    explicit Installed(SystemFontSource* s) : previous(GetSystemFontSource()) {
      SetSystemFontSource(s);
    }
    ~Installed() { SetSystemFontSource(previous); }
    SystemFontSource* previous;
  } installed(source.get());
  ASSERT_EQ(host.fonts.EnumerateSystemFonts(), 0u);
  // A name first in the list, so that the list's first is not the drawn family by chance.
  ASSERT_EQ(host.fonts.AddFamily(gCString(u"Aardvark")), 0u);
  // Three DejaVu families plus "Aardvark" make four, so enumerating has replaced the five names
  // the fixture put in.
  ASSERT_EQ(host.fonts.Count(), 4);
  gCString drawn;
  ASSERT_EQ(source->MatchFamily(gCString(u"Calibri"), &drawn), 0u);
  int32_t expected = -1;
  for (int32_t i = 0; i < host.fonts.Count(); ++i)
    if (host.fonts[i].name == drawn) expected = i;
  // Rules out -1, where the drawn family was not found, as well as 0, which an ordinary fallback
  // to the list's first entry would also give.
  ASSERT_GT(expected, 0);
  ASSERT_EQ(FontName(), u"Calibri");
  // Reading the property is what swaps the face: just before this the tool still holds "Calibri",
  // and just after it holds the drawn family.
  EXPECT_EQ(tool->GetProperty(CTextTool::kPropFont), static_cast<float>(expected));
  EXPECT_EQ(FontName(), std::u16string(drawn.Text(), static_cast<size_t>(drawn.GetLength())));
  // A face the list holds stays as it is.
  engine.answerFont = u"DejaVu Serif";
  const float serif = tool->GetProperty(CTextTool::kPropFont);
  EXPECT_EQ(host.fonts[static_cast<int32_t>(serif)].name, gCString(u"DejaVu Serif"));
  EXPECT_EQ(FontName(), u"DejaVu Serif");
}

// With two symmetry copies, index 1 makes this tool a clone. It stores the switch and the size but
// sends nothing, so one user change does not reach the text side twice.
TEST_F(TextToolTest, SymmetryCloneStoresSilently) {
  host.copies = 2;
  tool->SetCloneIndex(1);
  engine.sent.clear();
  EXPECT_EQ(tool->SetProperty(CTextTool::kPropBold, 1.0f), kStatusOk);
  EXPECT_EQ(tool->SetProperty(CTextTool::kPropFontSize, 50.0f), kStatusOk);
  EXPECT_EQ(tool->SetProperty(CTextTool::kPropFont, 2.0f), kStatusOk);
  EXPECT_TRUE(engine.sent.empty());
  EXPECT_EQ(tool->Style().bold, 1u);
  EXPECT_EQ(tool->Style().size, 50.0f);
  EXPECT_EQ(FontName(), u"Calibri") << "a clone never changes the face";
}

// The incoming style differs in switch, size, face, colour and alignment, while italic, underline
// and metallic match. Only the differing values may cause a message, and the property sets must
// come in the order listed.
TEST_F(TextToolTest, CaretStyleIsTakenOverThroughPropertySetsOnlyWhereItDiffers) {
  host.colour.red = 1.0f;  // the engine's colour: opaque red
  host.metallic = 0.0f;
  TextToolStyle incoming = tool->Style();
  incoming.bold = 1;
  incoming.size = 48.0f;
  incoming.fontName = gCString(u"Delta");
  incoming.colour = 0xFF00FF00u;
  incoming.alignment = 1;
  engine.sent.clear();
  EXPECT_EQ(tool->HandleMessage(CTextTool::kMsgStyleAtCaret, 0,
                                reinterpret_cast<uintptr_t>(&incoming), 1),
            0);

  std::vector<std::pair<uint32_t, float>> sets;
  for (const SentStyle& s : engine.Of(kMsgPropertyNotify)) sets.push_back({s.property, s.value});
  EXPECT_EQ(sets, (std::vector<std::pair<uint32_t, float>>{{CTextTool::kPropBold, 1.0f},
                                                           {CTextTool::kPropFontSize, 48.0f},
                                                           {CTextTool::kPropFont, 3.0f},
                                                           {CTextTool::kPropAlignment, 1.0f}}));
  const std::vector<SentStyle> colours = engine.Of(CTextTool::kMsgEngineSetColour);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].value, 0.0f) << "red of the incoming green";
  EXPECT_TRUE(engine.Of(CTextTool::kMsgEngineMetallic).empty());
  // The sets came back to the tool under the guard: stored, never echoed to the text side.
  EXPECT_TRUE(engine.Of(CTextTool::kMsgStyleBold).empty());
  EXPECT_TRUE(engine.Of(CTextTool::kMsgStyleSize).empty());
  EXPECT_TRUE(engine.Of(CTextTool::kMsgStyleFont).empty());
  EXPECT_EQ(tool->Style().bold, 1u);
  EXPECT_EQ(tool->Style().size, 48.0f);
  EXPECT_EQ(FontName(), u"Delta");
  // The guard has to be back at 0 after the nested sets, or later property sets would stay silent
  // as well.
  EXPECT_EQ(tool->GetStyleGuard(), 0u);

  // The same style again sends nothing but the colour, which the fake engine never takes.
  engine.sent.clear();
  EXPECT_EQ(tool->HandleMessage(CTextTool::kMsgStyleAtCaret, 0,
                                reinterpret_cast<uintptr_t>(&incoming), 1),
            0);
  EXPECT_TRUE(engine.Of(kMsgPropertyNotify).empty());

  // An ask fills the style with the engine's colour and metallic value.
  host.metallic = 0.5f;
  TextToolStyle asked;
  EXPECT_EQ(
      tool->HandleMessage(CTextTool::kMsgStyleAtCaret, 0, reinterpret_cast<uintptr_t>(&asked), 0),
      0);
  // Alpha sits in the top byte and red in the next, so opaque red reads FF FF 00 00.
  EXPECT_EQ(asked.colour, 0xFFFF0000u);
  // The style keeps metallic as a whole number, so the host's 0.5 comes out as 128.
  EXPECT_EQ(asked.metallic, 128);
  EXPECT_EQ(asked.size, 48.0f);
}

TEST_F(TextToolTest, StyleMessagesFromTheLayerManagerSetOnlyDifferingValues) {
  // Each value is compared with the fresh style first. Bold 1 and "Bravo" differ and are set, size
  // 24 already matches, and "Nowhere" is not in the list, so neither of those two causes a set.
  uint32_t on = 1;
  float size = 24.0f;
  FontFaceEntry face{gCString(u"Bravo"), -1};
  FontFaceEntry missing{gCString(u"Nowhere"), -1};
  engine.sent.clear();
  tool->SetTextProperty(CTextTool::kMsgStyleBold, reinterpret_cast<uintptr_t>(&on));
  tool->SetTextProperty(CTextTool::kMsgStyleSize, reinterpret_cast<uintptr_t>(&size));
  tool->SetTextProperty(CTextTool::kMsgStyleFont, reinterpret_cast<uintptr_t>(&face));
  tool->SetTextProperty(CTextTool::kMsgStyleFont, reinterpret_cast<uintptr_t>(&missing));
  std::vector<std::pair<uint32_t, float>> sets;
  for (const SentStyle& s : engine.Of(kMsgPropertyNotify)) sets.push_back({s.property, s.value});
  EXPECT_EQ(sets, (std::vector<std::pair<uint32_t, float>>{{CTextTool::kPropBold, 1.0f},
                                                           {CTextTool::kPropFont, 1.0f}}));
  EXPECT_TRUE(engine.Of(CTextTool::kMsgStyleBold).empty()) << "no echo";

  // Another current tool: nothing runs.
  host.currentTool = kToolOilPaint;
  engine.sent.clear();
  // Bold is 1 by now, so 0 would differ and cause a set. The silence therefore comes from the
  // current tool and not from an equal value.
  uint32_t off = 0;
  tool->SetTextProperty(CTextTool::kMsgStyleBold, reinterpret_cast<uintptr_t>(&off));
  EXPECT_TRUE(engine.sent.empty());
}

// Four messages go in and two come out. A colour change from elsewhere and a told metallic value
// are passed on, while an ask for metallic and a colour change naming the tool itself as sender
// are not, which stops the tool's own change from coming back round.
TEST_F(TextToolTest, EngineColourAndMetalReachTheTextSideUnlessTheToolSentThem) {
  CColourValue blue;
  blue.blue = 1.0f;
  float metal = 0.25f;
  engine.sent.clear();
  EXPECT_EQ(tool->HandleMessage(CTextTool::kMsgEngineColourChanged, 0,
                                reinterpret_cast<uintptr_t>(&blue), 1),
            0);
  EXPECT_EQ(
      tool->HandleMessage(CTextTool::kMsgEngineMetallic, 0, reinterpret_cast<uintptr_t>(&metal), 1),
      0);
  EXPECT_EQ(
      tool->HandleMessage(CTextTool::kMsgEngineMetallic, 0, reinterpret_cast<uintptr_t>(&metal), 0),
      0);
  const uintptr_t self = reinterpret_cast<uintptr_t>(tool.get());
  EXPECT_EQ(tool->HandleMessage(CTextTool::kMsgEngineColourChanged, self,
                                reinterpret_cast<uintptr_t>(&blue), 1),
            0);
  ASSERT_EQ(engine.Of(CTextTool::kMsgStyleColour).size(), 1u);
  // Both sides go through the same float cast. Floats of this size are 256 apart, so 0xFF0000FF is
  // held as 0xFF000100 on both.
  EXPECT_EQ(engine.Of(CTextTool::kMsgStyleColour)[0].value, static_cast<float>(0xFF0000FFu));
  ASSERT_EQ(engine.Of(CTextTool::kMsgStyleMetallic).size(), 1u);
  EXPECT_EQ(engine.Of(CTextTool::kMsgStyleMetallic)[0].value, 0.25f);
}

// The same style is written to both stream kinds, and the only difference allowed is the closing 0
// of the name in memory.
TEST_F(TextToolTest, OwnBlockBytesArePinnedForMemoryAndFileStreams) {
  SetStyleForWriting(tool.get());
  gCMemFile memory;
  ASSERT_EQ(tool->WriteOwnSettings(&memory), kStatusOk);
  const TextBytes inMemory(memory.GetData(), memory.GetData() + memory.GetSize());
  EXPECT_EQ(inMemory, ExpectedOwnBlock(true));

  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/kv-texttool-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/own.bin";
  {
    // The inner block destroys the output file before the bytes are read back through a second
    // stream.
    gCString name;
    ASSERT_EQ(name.AssignUtf8(file.c_str(), static_cast<int64_t>(file.size())), kStatusOk);
    const gCFRef path(name);
    gCFile out;
    ASSERT_EQ(out.Open(&path, FileAccessMode::kUpdate), kStatusOk);
    ASSERT_EQ(tool->WriteOwnSettings(&out), kStatusOk);
  }
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const TextBytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With an error_code, remove_all reports a failure without throwing, so a failed cleanup does
  // not end the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  EXPECT_EQ(onDisk, ExpectedOwnBlock(false));
}

TEST_F(TextToolTest, SettingsRecordRoundTripsTheStyle) {
  SetStyleForWriting(tool.get());
  gCMemFile file;
  ASSERT_EQ(tool->WriteSettings(&file), kStatusOk);
  CToolBase* made = nullptr;
  ASSERT_EQ(MakeTool(kToolText, &made), kStatusOk);
  std::unique_ptr<CTextTool> copy(dynamic_cast<CTextTool*>(made));
  ASSERT_EQ(file.Rewind(), kStatusOk);
  // Drops the messages from setting up the first tool, so the whole style message counted below
  // can only come from the read.
  engine.sent.clear();
  EXPECT_EQ(copy->ReadSettings(&file, 0), kStatusOk);
  // The read must use up the record exactly, or whatever follows it in a larger file would be read
  // from the wrong place.
  EXPECT_EQ(file.Tell(), file.GetLength());
  const TextToolStyle& s = copy->Style();
  EXPECT_EQ(s.bold, 1u);
  EXPECT_EQ(s.italic, 1u);
  EXPECT_EQ(s.size, 30.0f);
  EXPECT_EQ(s.alignment, 2u);
  EXPECT_EQ(std::u16string(s.fontName.Text(), static_cast<size_t>(s.fontName.GetLength())),
            u"Delta")
      << "the CR LF and the 0 are not part of the name";
  const std::vector<SentStyle> whole = engine.Of(CTextTool::kMsgStyleWhole);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].value, 30.0f);
}

TEST_F(TextToolTest, DamagedChunksAreReadWithinTheirPayloads) {
  struct Case {
    const char* what;
    TextBytes own;
    gCStatus status;
    float size;
    std::u16string name;
    uint32_t bold;
  };
  TextBytes shortName;  // a name chunk of 2 bytes followed by more text and a CR LF
  PutChunk(&shortName, CTextTool::kChunkFontName, Utf16(u"Z"));
  // This chunk follows directly after the name. A reader that searched for the CR LF and ignored
  // the payload length would run on into "rest".
  PutChunk(&shortName, 0xFF003F99u, Utf16(u"rest\r\n"));
  TextBytes emptyU64;  // payloads too short for their type are skipped
  PutChunk(&emptyU64, CTextTool::kChunkFontStyle, {});
  // Two bytes where bold needs four. The value is skipped, so bold stays 0 although the first byte
  // is 1.
  PutChunk(&emptyU64, CTextTool::kChunkBold, {1, 0});
  auto sizeChunk = [](float v) {
    TextBytes b, p;
    PutF(&p, v);
    PutChunk(&b, CTextTool::kChunkSize, p);
    return b;
  };
  TextBytes past;  // announces more than the stream holds
  // This chunk is complete and is applied before the next one fails, so bold ends up 1 even though
  // the read reports an error.
  PutChunk(&past, CTextTool::kChunkBold, Word(1));
  Put32(&past, CTextTool::kChunkSize);
  Put64(&past, 400);
  PutF(&past, 30.0f);
  // Reading does not hold sizes to 4..1000 as setting the property does: 2 and 5000 are kept. Only
  // values that are no usable size, such as 0, negatives, NaN and infinity, turn into 4.
  const Case cases[] = {
      {"short name", shortName, kStatusOk, 24.0f, u"Z", 0},
      {"short payloads", emptyU64, kStatusOk, 24.0f, u"Calibri", 0},
      {"size 2 stays", sizeChunk(2.0f), kStatusOk, 2.0f, u"Calibri", 0},
      {"size 5000 stays", sizeChunk(5000.0f), kStatusOk, 5000.0f, u"Calibri", 0},
      {"size 0", sizeChunk(0.0f), kStatusOk, 4.0f, u"Calibri", 0},
      {"size -8", sizeChunk(-8.0f), kStatusOk, 4.0f, u"Calibri", 0},
      {"size NaN", sizeChunk(std::nanf("")), kStatusOk, 4.0f, u"Calibri", 0},
      {"size infinite", sizeChunk(INFINITY), kStatusOk, 4.0f, u"Calibri", 0},
      {"past the stream", past, kStatusReadWrite, 24.0f, u"Calibri", 1},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults, since values from the previous case would otherwise
    // remain.
    tool->SetDefaultStyle();
    gCMemFile file;
    LoadInto(&file, c.own);
    EXPECT_EQ(tool->ReadOwnSettings(&file, static_cast<uint32_t>(c.own.size())), c.status)
        << c.what;
    // The position must reach the block's end even after an error, so a caller can carry on with
    // what comes next.
    EXPECT_EQ(file.Tell(), static_cast<int64_t>(c.own.size())) << c.what << ": at the block's end";
    EXPECT_EQ(tool->Style().size, c.size) << c.what;
    EXPECT_EQ(FontName(), c.name) << c.what;
    EXPECT_EQ(tool->Style().bold, c.bold) << c.what;
    EXPECT_EQ(tool->Style().fontStyle, -1) << c.what;
  }

  // A block announcing more than the stream holds is refused before anything is read.
  gCMemFile file;
  // The stream holds 4 bytes while the call announces 40, so the position has to stay at 0.
  LoadInto(&file, Word(7));
  tool->SetDefaultStyle();
  EXPECT_EQ(tool->ReadOwnSettings(&file, 40), kStatusReadWrite);
  EXPECT_EQ(file.Tell(), 0);
}

TEST_F(TextToolTest, LoadScaleScalesTheStoredSize) {
  TextBytes own, p;
  PutF(&p, 30.0f);
  PutChunk(&own, CTextTool::kChunkSize, p);
  // The painting's load scale applies to the stored size while it is read: 30 times 0.5 gives 15.
  host.loadScale = 0.5f;
  gCMemFile file;
  LoadInto(&file, own);
  EXPECT_EQ(tool->ReadOwnSettings(&file, static_cast<uint32_t>(own.size())), kStatusOk);
  EXPECT_EQ(tool->Style().size, 15.0f);
}

TEST_F(TextToolTest, ResetsSendTheStyleOnlyAsTheyShould) {
  SetStyleForWriting(tool.get());
  engine.sent.clear();
  EXPECT_EQ(tool->ResetToDefaults(), kStatusOk);
  EXPECT_EQ(FontName(), u"Calibri");
  ASSERT_EQ(engine.Of(CTextTool::kMsgStyleWhole).size(), 1u);
  EXPECT_EQ(engine.Of(CTextTool::kMsgStyleWhole)[0].name, u"Calibri");

  // A preset: the defaults silently, then its record; only the record's read announces.
  TextBytes own;
  // The preset stores italic alone. Bold 0 and size 24 can therefore only come from the defaults
  // set before the read, not from the style written just above.
  PutChunk(&own, CTextTool::kChunkItalic, Word(1));
  gCMemFile file;
  LoadInto(&file, RecordAround(own, static_cast<uint32_t>(own.size())));
  SetStyleForWriting(tool.get());
  engine.sent.clear();
  EXPECT_EQ(tool->ResetAndReadSettings(&file, 0), kStatusOk);
  EXPECT_EQ(tool->Style().italic, 1u);
  EXPECT_EQ(tool->Style().bold, 0u);
  EXPECT_EQ(tool->Style().size, 24.0f);
  // Counts all messages and not only whole styles, so an announcement of the defaults on their own
  // would fail here.
  EXPECT_EQ(engine.sent.size(), 1u);
  EXPECT_EQ(engine.sent[0].id, CTextTool::kMsgStyleWhole);

  // A damaged preset record is reported, not called a success.
  gCMemFile damaged;
  // The own block is 16 bytes long, but the record announces 400.
  LoadInto(&damaged, RecordAround(own, 400));
  EXPECT_EQ(tool->ResetAndReadSettings(&damaged, 0), kStatusReadWrite);
}

TEST_F(TextToolTest, FontChoicesFollowTheInstalledFamilies) {
  EXPECT_EQ(tool->RefreshFontChoices(), kStatusOk);
  EXPECT_EQ(host.lastTextList, CTextTool::kFontChoiceTexts);
  ASSERT_EQ(host.texts.Count(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    gCString text;
    host.texts.GetEntryText(&text, i);
    EXPECT_TRUE(text == host.fonts[i].name) << i;
    // A choice's value is the base plus its list index, so the entry texts and the font list must
    // stay in the same order.
    EXPECT_EQ(host.texts.GetValue(i), CTextTool::kFontChoiceValueBase + static_cast<uint32_t>(i));
  }
  EXPECT_EQ(host.imageLoads, (std::vector<uint32_t>{CTextTool::kFontChoiceImages}));

  // Unchanged families leave the list alone; a new one rebuilds it.
  EXPECT_EQ(tool->RefreshFontChoices(), kStatusOk);
  // The images are loaded only on a rebuild, so a count still at 1 shows that the second refresh
  // left the list alone.
  EXPECT_EQ(host.imageLoads.size(), 1u);
  host.installed.push_back(u"Aardvark");
  EXPECT_EQ(tool->RefreshFontChoices(), kStatusOk);
  ASSERT_EQ(host.texts.Count(), 6);
  gCString first;
  host.texts.GetEntryText(&first, 0);
  // Added last but sorted to the front, which moves every other family up by one index.
  EXPECT_TRUE(first == gCString(u"Aardvark"));
  EXPECT_EQ(host.imageLoads.size(), 2u);

  host.withTexts = false;
  // A missing choice list is reported as kStatusNoMemory and is not passed over as success.
  EXPECT_EQ(tool->RefreshFontChoices(), kStatusNoMemory);
}

}  // namespace
