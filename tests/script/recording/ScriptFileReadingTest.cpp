/*
 * Checks how script files are read, from the header through binary data blocks to playback. Most
 * tests write a few lines to a file in the fixture's folder, open it through the manager, and
 * compare the status, the header fields, the numeric state and the message boxes shown. The binary
 * data test skips the file and drives the manager's own line readers, so it can choose the block's
 * kind and bytes freely. Playback tests must open the script first, then start it and call the
 * tick until the state leaves 3. Each case builds a new fixture, so header values, host calls and
 * posted states start afresh.
 */
#include <gtest/gtest.h>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ImageFixtures.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace {

// Opens a script of these lines for playback.
gCStatus OpenLines(RecordingFixture& fx, const std::vector<std::u16string>& lines,
                   const std::string& name = "s.ksr") {
  // The name is a parameter so that one fixture can open a second script without overwriting the
  // first one's file.
  const std::string path = fx.Path(name);
  WriteWhole(path, ScriptBytes(lines));
  const gCString text = PathOf(path);
  return fx.manager->OpenForPlayback(&text);
}

// A small PNG from our own encoder.
std::string PngBytes(int32_t width, int32_t height) {
  // Several tests call this in one process, so the codec tables are cleared before they are
  // enumerated again. The enumeration has to come before the save, which looks the encoder up by
  // the name PNG.
  InstallImageCodecs();
  ClearImageCodecTables();
  EXPECT_EQ(EnumerateImageCodecs(), kStatusOk);
  // The product is taken in 32 bits before it is widened, which is enough for the tiny sizes used
  // here: 5 by 3 gives 15 pixels.
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0xFF336699u);
  std::unique_ptr<CImage> image = fixtures::Make32(width, height, pixels);
  gCMemFile out;
  EXPECT_EQ(SaveImageAs(&out, image.get(), gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
  // string would end.
  return std::string(reinterpret_cast<const char*>(out.GetData()),
                     static_cast<size_t>(out.GetSize()));
}

// Encodes each byte as one character, 0x2500 plus its value: 0x00 becomes U+2500 and 0xFF becomes
// U+25FF. The loop variable must be unsigned. A PNG starts with 0x89, which as a signed char would
// be -119 and give U+2489, outside the data range. The leading tabs are indentation, not data.
std::u16string DataLine(const std::string& bytes) {
  std::u16string line = u"\t\t\t\t";
  for (unsigned char byte : bytes) line.push_back(static_cast<char16_t>(0x2500 + byte));
  return line;
}

// The values exercise the parsing as well as the labels: a product (2 * 512 is 1024), a
// hexadecimal number with extra leading zeros (65535), an escaped quote inside a string, and text
// whose surrounding spaces are dropped. The comment spanning two lines and the unknown label must
// be passed over without a box. Afterwards the position is back at 0, so playback starts from the
// top of the file.
TEST(ScriptHeaderReaderTest, FieldsInAnyOrderWithUnknownLabels) {
  RecordingFixture fx;
  ASSERT_EQ(OpenLines(fx, {u"// comment",
                           u"<Header>",
                           u"    Painting Width: 2 * 512",
                           u"    Unknown Label: 12",
                           u"    Script Feature Flags: 0x00000FFFF",
                           u"    /* a comment",
                           u"       over lines */",
                           u"    Author Name: \"A\\\"B\"",
                           u"    Painting Height: 300",
                           u"    Painting DPI: 96.5",
                           u"    Mask Edge Map Width: 7",
                           u"    Mask Edge Map Height: 9",
                           u"    Script Name: \"name\"",
                           u"    Comment: \"c\"",
                           u"    Script Type: \"t\"",
                           u"    Painting Name: \"p\"",
                           u"</Header>",
                           u"<Version>",
                           u"    Kolvane Version:   2.0 Standard  ",
                           u"    Kolvane Build: 2.0.0",
                           u"    Professional Edition: no",
                           u"    Script Version: 1",
                           u"</Version>",
                           u"<Events>",
                           u"    Wait: 0.5"}),
            kStatusOk);
  const ScriptHeaderInfo& h = fx.manager->header;
  EXPECT_EQ(h.paintingWidth, 1024u);
  EXPECT_EQ(h.paintingHeight, 300u);
  EXPECT_EQ(h.featureFlags, 65535u);
  EXPECT_FLOAT_EQ(h.paintingDpi, 96.5f);
  EXPECT_EQ(h.maskEdgeWidth, 7u);
  EXPECT_EQ(h.maskEdgeHeight, 9u);
  EXPECT_EQ(Text8(h.authorName), "A\"B");
  EXPECT_EQ(Text8(h.scriptName), "name");
  EXPECT_EQ(Text8(h.comment), "c");
  EXPECT_EQ(Text8(h.scriptType), "t");
  EXPECT_EQ(Text8(h.paintingName), "p");
  EXPECT_EQ(Text8(h.versionText), "2.0 Standard");
  EXPECT_EQ(Text8(h.buildText), "2.0.0");
  EXPECT_EQ(h.professionalEdition, 0u);
  EXPECT_EQ(Text8(h.scriptVersionText), "1");
  EXPECT_EQ(fx.manager->GetState(), 5u);
  EXPECT_EQ(fx.manager->TellPlayback(), 0);
  EXPECT_TRUE(fx.BoxTexts().empty());
}

TEST(ScriptHeaderReaderTest, ScriptWithoutHeaderStaysLoadedAndRewound) {
  RecordingFixture fx;
  ASSERT_EQ(OpenLines(fx, {u"<Events>", u"Wait: 0.1", u"int a = 1;"}), kStatusOk);
  EXPECT_EQ(fx.manager->GetState(), 5u);
  EXPECT_EQ(fx.manager->TellPlayback(), 0);
  // Comparing the whole list also proves that opening posts one state and no others.
  EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{5});
  // No header line sets the width here, so 1024 is what the header holds without one.
  EXPECT_EQ(fx.manager->header.paintingWidth, 1024u);
}

TEST(ScriptHeaderReaderTest, BlankLinesLimitedToSixtyFour) {
  // Tries both sides of the limit: 64 blank lines still open, one more is refused.
  for (const int blanks : {64, 65}) {
    RecordingFixture fx;
    std::vector<std::u16string> lines = {u"<Events>"};
    // Spread over the file: the count is not reset by lines in between.
    for (int i = 0; i < blanks; ++i) {
      lines.push_back(u"");
      // Text follows the blanks at 0, 20, 40 and 60, so no run is longer than 20 lines. A limit on
      // consecutive blanks would therefore never be reached, and only a running total can refuse
      // the file.
      if (i % 20 == 0) lines.push_back(u"// text");
    }
    lines.push_back(u"// end");
    const gCStatus status = OpenLines(fx, lines);
    if (blanks == 64) {
      EXPECT_EQ(status, kStatusOk);
      EXPECT_TRUE(fx.BoxTexts().empty());
    } else {
      EXPECT_EQ(status, kStatusReadWrite);
      ASSERT_EQ(fx.BoxTexts().size(), 1u);
      EXPECT_NE(fx.BoxTexts()[0].find(u"Too many blank lines. Probably a bad script file."),
                std::u16string::npos);
      EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"ScriptError");
    }
  }
}

// The first two cases fail on the header line itself, the script's second line. In the third that
// line is valid and opens the block, so the box must name the third line, where a plain x stands
// among the data characters.
TEST(ScriptHeaderReaderTest, RefusedHeaderLinesEndTheReadingWithTheBox) {
  const struct {
    const char* name;
    std::u16string line;
    const char16_t* where;
  } cases[] = {{"preview without brace", u"    Preview Image: x", u"Line: 2"},
               {"width not a number", u"    Painting Width: \"text\"", u"Line: 2"},
               {"foreign character in the data", u"    Preview Image: {", u"Line: 3"}};
  for (const auto& c : cases) {
    RecordingFixture fx;
    std::vector<std::u16string> lines = {u"<Header>", c.line};
    // The name is a C string, so it is wrapped in a std::string to compare the text and not the
    // pointers.
    if (std::string(c.name) == "foreign character in the data")
      lines.push_back(u"\t\t\t\t\u2501\u2502x\u2503");
    lines.push_back(u"</Header>");
    EXPECT_EQ(OpenLines(fx, lines), kStatusCancelled) << c.name;
    ASSERT_EQ(fx.BoxTexts().size(), 1u) << c.name;
    EXPECT_NE(fx.BoxTexts()[0].find(c.where), std::u16string::npos) << c.name;
  }
}

// The closing brace shares a line with the last data, so the reader must both keep those bytes and
// end the block. The script name that follows shows that header reading resumes after it.
TEST(ScriptHeaderReaderTest, PreviewImageWithTheBraceOnTheDataLine) {
  RecordingFixture fx;
  const std::string png = PngBytes(5, 3);
  ASSERT_EQ(OpenLines(fx, {u"<Header>", u"    Preview Image: {", DataLine(png) + u"}",
                           u"    Script Name: \"after\"", u"</Header>"}),
            kStatusOk);
  ASSERT_NE(fx.manager->header.previewImage, nullptr);
  EXPECT_EQ(fx.manager->header.previewImage->GetWidth(), 5);
  EXPECT_EQ(Text8(fx.manager->header.scriptName), "after");
  // A second script replaces the first one's image, or leaves none.
  ASSERT_EQ(OpenLines(fx, {u"<Header>", u"</Header>"}, "t.ksr"), kStatusOk);
  EXPECT_EQ(fx.manager->header.previewImage, nullptr);
}

// A data block of `kind` read through the manager's own readers, as the parser hands it over.
gCStatus FeedBlock(CScriptManager& manager, const char16_t* kind, const std::string& bytes) {
  // Opens the scope that ReadBinaryData closes again once the block has been delivered. The kind
  // given to BeginProgress decides which receiver gets the bytes.
  EXPECT_EQ(manager.context.frame.PushScope(gCString()), kStatusOk);
  manager.BeginProgress(gCString(kind));
  // Sends 200 bytes per line, so 450 bytes make lines of 200, 200 and 50. The test for position 0
  // lets an empty input still pass through once, as a line of tabs alone.
  for (size_t at = 0; at < bytes.size() || at == 0; at += 200) {
    // Going through a C string loses nothing, because even a zero byte is encoded as U+2500 and
    // cannot end the text early.
    const gCString line(DataLine(bytes.substr(at, 200)).c_str());
    manager.SetCurrentLine(line);
    manager.lineRest.TrimFront();
    const gCStatus status = manager.ReadBinaryLine();
    // A data line that was taken answers kStatusHandled, not kStatusOk; any other status ends the
    // feeding and goes to the caller.
    if (status != kStatusHandled) return status;
    if (bytes.empty()) break;
  }
  manager.SetCurrentLine(gCString());
  return manager.ReadBinaryData();
}

TEST(ScriptBinaryDataTest, EachKindReachesItsReceiver) {
  const std::string bytes(450, '\x7f');
  {
    RecordingFixture fx;
    fx.host.commandId = 0xB2DFA1DC;
    // Counted before FeedBlock pushes its scope, so an equal count afterwards proves that the push
    // was undone.
    const int32_t scopes = fx.manager->context.frame.savedScopes.Count();
    EXPECT_EQ(FeedBlock(*fx.manager, u"CID_SomethingFromStream", bytes), kStatusOk);
    EXPECT_EQ(fx.host.calls,
              (std::vector<std::string>{"FindCommand CID_SomethingFromStream",
                                        "StreamCommand " + std::to_string(0xB2DFA1DCu)}));
    EXPECT_EQ(fx.host.streamBytes, bytes);
    EXPECT_EQ(fx.manager->context.frame.savedScopes.Count(), scopes);
    EXPECT_EQ(fx.manager->binaryData.GetSize(), 0u);
  }
  {
    RecordingFixture fx;
    EXPECT_EQ(FeedBlock(*fx.manager, u"Tracing Image", bytes), kStatusOk);
    // The exact list shows that this kind goes straight to its receiver, with no command lookup
    // first.
    EXPECT_EQ(fx.host.calls, std::vector<std::string>{"LoadTracingImage"});
    EXPECT_EQ(fx.host.streamBytes, bytes);
  }
  {
    // An unknown kind that names no stream command is consumed and closes its scope.
    RecordingFixture fx;
    fx.host.commandId = 0x1234;
    const int32_t scopes = fx.manager->context.frame.savedScopes.Count();
    EXPECT_EQ(FeedBlock(*fx.manager, u"Whatever", bytes), kStatusOk);
    EXPECT_EQ(fx.host.calls, std::vector<std::string>{"FindCommand Whatever"});
    EXPECT_EQ(fx.manager->context.frame.savedScopes.Count(), scopes);
  }
  {
    // A failing receiver keeps the bytes and the block for the report.
    RecordingFixture fx;
    fx.host.commandId = 0xB2DFA1D9;
    fx.host.streamAnswer = kStatusInvalidFile;
    EXPECT_EQ(FeedBlock(*fx.manager, u"X", bytes), kStatusInvalidFile);
    EXPECT_EQ(fx.manager->binaryData.GetSize(), bytes.size());
    EXPECT_EQ(fx.manager->context.frame.current.blockId, 5);
  }
  {
    RecordingFixture fx;
    const std::string png = PngBytes(4, 4);
    EXPECT_EQ(FeedBlock(*fx.manager, u"Preview Image", png), kStatusOk);
    ASSERT_NE(fx.manager->header.previewImage, nullptr);
    EXPECT_EQ(fx.manager->header.previewImage->GetWidth(), 4);
    // Bytes that are no image must come back as a failure, even though the same manager has just
    // read a good one.
    EXPECT_NE(FeedBlock(*fx.manager, u"Preview Image", "not an image"), kStatusOk);
  }
  {
    // The startup painting needs the engine's canvas: the fake engine has none.
    RecordingFixture fx;
    EXPECT_EQ(FeedBlock(*fx.manager, u"Script Startup Features", bytes), kStatusBadParameter);
  }
}

TEST(ScriptPlaybackReadingTest, UnclosedBlockNamesItsOpeningLine) {
  RecordingFixture fx;
  ASSERT_EQ(OpenLines(fx, {u"<Events>", u"Wait: 0", u"<Function>", u"int a = 1;"}), kStatusOk);
  ASSERT_EQ(fx.manager->StartPlayback(0), kStatusOk);
  gCStatus status = kStatusOk;
  // The bound of 20 ticks makes a script that never ends fail the state check below instead of
  // hanging the test. An unclosed block is reported through the box, while the tick itself still
  // answers kStatusOk.
  for (int i = 0; i < 20 && fx.manager->GetState() == 3; ++i) status = fx.manager->Tick();
  EXPECT_EQ(status, kStatusOk);
  EXPECT_EQ(fx.manager->GetState(), 5u);
  ASSERT_EQ(fx.BoxTexts().size(), 1u);
  EXPECT_NE(fx.BoxTexts()[0].find(u"at file end:  <Function> block not closed.  Was opened on "
                                  u"line: 3"),
            std::u16string::npos);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Script Error");
}

TEST(ScriptPlaybackReadingTest, EndOfAnIncludeContinuesTheIncluder) {
  // The line after the include runs with what the include set: a wrong value asks.
  for (const int expected : {2, 5}) {
    RecordingFixture fx;
    WriteWhole(fx.Path("inc.ksr"), ScriptBytes({u"int global_b = 2;"}));
    std::u16string path;
    // Widening character by character is correct only for ASCII paths.
    for (char c : fx.Path("inc.ksr")) path.push_back(static_cast<char16_t>(c));
    // Builds the check from a single digit, so expected values must stay between 0 and 9. The
    // include sets 2: comparing with 2 passes silently, comparing with 5 raises one box.
    const std::u16string check =
        u"Assert(global_b == " + std::u16string(1, static_cast<char16_t>(u'0' + expected)) + u");";
    ASSERT_EQ(OpenLines(fx, {u"<Events>", u"ScriptFile(\"" + path + u"\");", check, u"Wait: 0"}),
              kStatusOk);
    ASSERT_EQ(fx.manager->StartPlayback(0), kStatusOk);
    for (int i = 0; i < 20 && fx.manager->GetState() == 3; ++i) (void)fx.manager->Tick();
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), expected == 2 ? 0u : 1u);
    if (expected == 5) {
      // Answered no: the script ends there.
      EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Debug 'Assert' failed");
      EXPECT_EQ(fx.manager->GetState(), 0u);
      continue;
    }
    EXPECT_EQ(fx.manager->GetState(), 5u);
    // The end of the main file is posted as 9 after the stop's 5.
    const std::vector<uint64_t> states = fx.ui.States();
    // Stops the test before the subtractions below, which are unsigned and would wrap to a huge
    // index on a shorter list.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[states.size() - 1], 9u);
    EXPECT_EQ(states[states.size() - 2], 5u);
  }
}

}  // namespace
}  // namespace kvrec
