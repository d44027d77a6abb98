// The tracing image's and the reference panes' command lines, each against its exact text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace laterecords {

// No test in this file moves the clock, so each event starts with a zero wait and one literal can
// open every expected head line.
const std::u16string kHead = u"Wait: 0.000s\tEvType: Command\tCommandID: ";
const std::u16string kReferenceEnd = u"    }    // End of reference image binary data.";

// Gives the line expected for one run of bytes: four tabs, then one character per byte, so "P"
// (0x50) becomes 0x2550.
std::u16string DataLine(const std::string& bytes) {
  std::u16string line = u"\t\t\t\t";
  // The cast to unsigned char matters where char is signed: a byte such as 0x89 would otherwise be
  // negative and land below 0x2500.
  for (const char byte : bytes) line.push_back(char16_t(0x2500 + static_cast<unsigned char>(byte)));
  return line;
}

// The bytes of data lines, back from their characters.
std::string DataBytes(const std::vector<std::u16string>& lines, size_t from, size_t to) {
  std::string bytes;
  // The range is half open. A caller passes 1 and the line count less one to leave out the block's
  // head and its closing line.
  for (size_t i = from; i < to; ++i) {
    // An EXPECT, so a wrong indent is reported with its line index while decoding goes on.
    EXPECT_EQ(lines[i].substr(0, 4), u"\t\t\t\t") << i;
    for (size_t k = 4; k < lines[i].size(); ++k)
      bytes.push_back(static_cast<char>(lines[i][k] - 0x2500));
  }
  return bytes;
}

// A source whose bytes cannot be read, as a file on a failing disk: it has a length.
class UnreadableImageStream final : public gCStream {
 public:
  UnreadableImageStream() : gCStream(StreamKind::kMemory) {}
  gCStatus WriteBytes(const void*, uint64_t) override { return kStatusNotWritten; }
  // The reads give kStatusReadWrite, a status the test can recognise when the recorder hands it
  // back.
  gCStatus ReadBytes(void*, uint64_t) override { return kStatusReadWrite; }
  gCStatus ReadCounted(void*, uint64_t, uint64_t*) override { return kStatusReadWrite; }
  gCStatus ReadAnsiText(gCString*) override { return kStatusReadWrite; }
  gCStatus ReadString(gCString*) override { return kStatusReadWrite; }
  gCStatus ReadLine(gCString*) override { return kStatusReadWrite; }
  gCStatus WriteAnsiText(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus WriteString(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return kStatusNotWritten; }
  // Moving and asking for the position succeed, so the failure comes from reading the bytes and
  // not from finding the place.
  gCStatus Rewind() override { return kStatusOk; }
  gCStatus SeekToEnd() override { return kStatusOk; }
  int64_t Tell() override { return 0; }
  gCStatus GetPosition(uint64_t* position) override {
    *position = 0;
    return kStatusOk;
  }
  gCStatus Seek(uint64_t) override { return kStatusOk; }
  gCStatus SetLength(uint64_t) override { return kStatusNotWritten; }
  uint32_t IsEOF() override { return 0; }
  // A length above zero promises data to read; 300 bytes would take two data lines of up to 200.
  int64_t GetLength() override { return 300; }

 protected:
  bool IsUsable() const override { return true; }
};

// One call after another goes into the same recording, and the whole list is compared at the end,
// so a missing, extra or misplaced line fails the test.
TEST(ScriptLateRecordsTest, EachWriterWritesItsLine) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  gCMemFile bytes;
  ASSERT_EQ(bytes.WriteBytes("PNG!", 4), kStatusOk);
  // The source stands in the middle of its four bytes. The expected data line still holds all of
  // "PNG!", so the recorder has to read from the start and then go back to 2.
  ASSERT_EQ(bytes.Seek(2), kStatusOk);
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // The single scale is written twice, as an x and y pair: 2.0f gives "(2, 2)".
  m.RecordTracingXForm(IPoint{11, -11}, 2.0f);
  m.RecordTracingXForm(IPoint{0, 0}, 1234.567f);
  ASSERT_EQ(m.RecordLoadReferenceImage(0, &bytes, nullptr), kStatusOk);
  EXPECT_EQ(bytes.Tell(), 2) << "the source's position is put back";
  ASSERT_EQ(m.RecordDeleteReferenceImage(2), kStatusOk);
  // Index -1 is written as it stands for delete and show, unlike the transform further down, where
  // -1 leaves no line.
  ASSERT_EQ(m.RecordDeleteReferenceImage(-1), kStatusOk);
  ASSERT_EQ(m.RecordShowReferenceImage(-1, 1), kStatusOk);
  ASSERT_EQ(m.RecordShowReferenceImage(3, 0), kStatusOk);
  ASSERT_EQ(m.RecordReferenceImageXForm(1, FPoint{0.5f, 0.5f}, IPoint{320, 240}, 1.5f, 0.25f,
                                        FPoint{-12.5f, 4.0f}),
            kStatusOk);
  // A pane the reference manager does not list: nothing, and no failure.
  ASSERT_EQ(m.RecordReferenceImageXForm(-1, FPoint{0.5f, 0.5f}, IPoint{1, 1}, 1.0f, 0.0f,
                                        FPoint{0.0f, 0.0f}),
            kStatusOk);
  // Ten lines from eight calls that write: the image load gives three (head, data, closing line)
  // and the other seven give one each.
  const std::vector<std::u16string> expected = {
      kHead + u"TracingXForm\tScale: (2, 2)\tOff: (11, -11)",
      kHead + u"TracingXForm\tScale: (1234.567, 1234.567)\tOff: (0, 0)",
      kHead + u"LoadReferenceImage\tIdx: 0\tReference Image: {",
      DataLine("PNG!"),
      kReferenceEnd,
      kHead + u"DeleteReferenceImage\tIdx: 2",
      kHead + u"DeleteReferenceImage\tIdx: -1",
      kHead + u"ShowReferenceImage\tIdx: -1\tVisible: YES",
      kHead + u"ShowReferenceImage\tIdx: 3\tVisible: NO",
      kHead +
          u"ReferenceImageXForm\tIdx: 1\tLoc: (0.5, 0.5)\tSize: (320, 240)\tScale: 1.5"
          u"\tRot: 0.25\tOff: (-12.5, 4)",
  };
  EXPECT_EQ(fx.RecordedEventLines(), expected);
  // The tracing calls are made without a look at any status, so a failed write is also looked for
  // in the manager itself.
  EXPECT_EQ(m.GetWriteFailure(), kStatusOk);
}

// The same call is made idle, paused and running, and just the last may leave a line.
TEST(ScriptLateRecordsTest, TheTracingXFormWaitsForARunningRecording) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  // The calls go through the EngineScriptManager base, so it is the override reached from there
  // that has to check the state.
  EngineScriptManager& engineSlot = m;
  engineSlot.RecordTracingXForm(IPoint{1, 2}, 3.0f);  // idle: no file to write to
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  ASSERT_EQ(m.SetPaused(true), kStatusOk);
  engineSlot.RecordTracingXForm(IPoint{1, 2}, 3.0f);
  // The list is read after both early calls, so it also shows that the idle call was not kept back
  // and written once the header was there.
  EXPECT_TRUE(fx.RecordedEventLines().empty()) << "nothing while paused";
  ASSERT_EQ(m.SetPaused(false), kStatusOk);
  engineSlot.RecordTracingXForm(IPoint{1, 2}, 3.0f);
  const std::vector<std::u16string> expected = {kHead +
                                                u"TracingXForm\tScale: (3, 3)\tOff: (1, 2)"};
  EXPECT_EQ(fx.RecordedEventLines(), expected);
}

TEST(ScriptLateRecordsTest, TheEnginesMembersWriteRealsInTheReadersForm) {
  RecordingFixture fx;
  EngineScriptManager& engineSlot = *fx.manager;
  // The plain "%g" would give "1e-05" (read as 1 - 5) and "1234.57".
  const struct {
    // Negative zero is in the table because its sign has to survive: it is written "-0.0".
    float value;
    const char* text;
  } cases[] = {{1e-05f, "0.00001"}, {1234.567f, "1234.567"}, {0.5f, "0.5"}, {-0.0f, "-0.0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Text8(engineSlot.FormatRecordedReal(c.value)), c.text) << c.value;
}

// Follows one float through the whole round: from the project info into the header, through the
// save into a file, and back through the playback reader.
TEST(ScriptLateRecordsTest, TheHeadersResolutionReadsBackToTheSameFloat) {
  RecordingFixture fx;
  CProjectInfo info;
  info.width = 64;
  info.height = 48;
  info.resolution = 1234.567f;
  // The info has to be in place before WriteScriptHeader, which takes the painting's header lines
  // from it.
  fx.engine.info = &info;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  const std::string path = fx.Path("dpi.ksr");
  // Stop asks the host where to save, so the answer is queued first.
  fx.host.answers.push_back({kStatusOk, path});
  ASSERT_EQ(m.Stop(), kStatusOk);
  const std::u16string text = Utf16(ReadWhole(path));
  // The line end is part of the searched text, so extra digits after 1234.567 would not match.
  EXPECT_NE(text.find(u"    Painting DPI: 1234.567\r\n"), std::u16string::npos);
  const gCString script = PathOf(path);
  ASSERT_EQ(m.OpenForPlayback(&script), kStatusOk);
  // Compared for exact equality: a text rounded to "1234.57" would read back as another float.
  EXPECT_EQ(m.header.paintingDpi, 1234.567f);
}

TEST(ScriptLateRecordsTest, AnImageWithoutItsFileIsWrittenAsAPngThatReadsBack) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  // 130 x 90 of noise-like colours: the PNG takes more than one 200-byte line.
  CImage picture(130, 90);
  auto* pixels = reinterpret_cast<uint32_t*>(picture.GetPixels());
  // Rows are stepped by the image's own pixels per row, which need not equal the width of 130.
  const int32_t perRow = picture.GetPixelsPerRow();
  // Pixel (1, 0) becomes 0xFF001EEF, as 7919 is 0x1EEF. The largest sum, 10342432, still fits in
  // 24 bits, and the alpha is 0xFF throughout.
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 130; ++x)
      pixels[y * perRow + x] =
          0xFF000000u | (static_cast<uint32_t>(x * 7919 + y * 104729) & 0xFFFFFFu);
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // With no source stream the recorder has to encode the picture itself, which is why the codecs
  // are installed first.
  ASSERT_EQ(m.RecordLoadReferenceImage(4, nullptr, &picture), kStatusOk);
  const auto lines = fx.RecordedEventLines();
  ASSERT_GE(lines.size(), 4u) << "head, at least two data lines, end";
  EXPECT_EQ(lines.front(), kHead + u"LoadReferenceImage\tIdx: 4\tReference Image: {");
  EXPECT_EQ(lines.back(), kReferenceEnd);
  // Stops before the last data line, which may be shorter. With five lines it checks indexes 1 and
  // 2; 3 is the last data line and 4 the closing one. A full line is 4 tabs and 200 bytes, 204
  // characters.
  for (size_t i = 1; i + 2 < lines.size(); ++i)
    EXPECT_EQ(lines[i].size(), 204u) << "full line " << i;
  const std::string png = DataBytes(lines, 1, lines.size() - 1);
  gCMemFile back;
  ASSERT_EQ(back.WriteBytes(png.data(), png.size()), kStatusOk);
  // Writing leaves the position at the end, so the stream is rewound before the loader reads it.
  ASSERT_EQ(back.Rewind(), kStatusOk);
  CImage read;
  ASSERT_EQ(LoadImageFromStream(&back, &read), kStatusOk);
  // The size is asserted and not just expected, because the loop below indexes the pixels by 130
  // and 90.
  ASSERT_EQ(read.GetWidth(), 130);
  ASSERT_EQ(read.GetHeight(), 90);
  const auto* got = reinterpret_cast<const uint32_t*>(read.GetPixels());
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 130; ++x)
      ASSERT_EQ(got[y * read.GetPixelsPerRow() + x], pixels[y * perRow + x]) << x << ", " << y;
}

TEST(ScriptLateRecordsTest, AReferenceImageThatCannotBeWrittenLeavesNoBlockBehindItsHead) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // Neither bytes nor a picture: refused, nothing written.
  EXPECT_EQ(m.RecordLoadReferenceImage(0, nullptr, nullptr), kStatusBadParameter);
  // A picture without pixels cannot be encoded: its status, nothing written.
  InstallImageCodecs();
  // The codecs are ready before the empty picture is tried, so the refusal comes from the picture
  // and not from a missing encoder.
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  CImage empty;
  const gCStatus encoded = m.RecordLoadReferenceImage(0, nullptr, &empty);
  EXPECT_NE(encoded, kStatusOk);
  // One look covers both refusals above, since nothing that succeeds was recorded between them.
  EXPECT_TRUE(fx.RecordedEventLines().empty());
  // A source that fails while read: its status after the head, no closing line.
  UnreadableImageStream unreadable;
  // Here the head is already written when reading fails, so the caller gets the stream's own
  // status and the head stays.
  EXPECT_EQ(m.RecordLoadReferenceImage(1, &unreadable, nullptr), kStatusReadWrite);
  const std::vector<std::u16string> expected = {kHead +
                                                u"LoadReferenceImage\tIdx: 1\tReference Image: {"};
  EXPECT_EQ(fx.RecordedEventLines(), expected);
}

}  // namespace laterecords
}  // namespace kvrec
