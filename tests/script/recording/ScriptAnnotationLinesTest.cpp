// The note and highlight lines the annotation editors write, byte for byte, in a running and in
// a paused recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingTestSupport.h"

namespace kvrec {
namespace {

// The lines after the header, each without its wait text.
std::vector<std::u16string> AnnotationLines(RecordingFixture& fx, size_t headerUnits) {
  std::vector<std::u16string> out;
  const std::u16string text = Utf16(ReadWhole(fx.RecordingPath()));
  for (size_t at = headerUnits; at < text.size();) {
    const size_t end = text.find(u"\r\n", at);
    if (end == std::u16string::npos) break;
    const std::u16string line = text.substr(at, end - at);
    EXPECT_EQ(line.rfind(u"Wait: ", 0), 0u) << "every line begins with its wait";
    const size_t tab = line.find(u'\t');
    out.push_back(tab == std::u16string::npos ? line : line.substr(tab));
    at = end + 2;
  }
  return out;
}

TEST(ScriptAnnotationLines, NotesDismissalsAndHighlightsByteForByte) {
  for (const bool paused : {false, true}) {
    RecordingFixture fx;
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
    const size_t header = Utf16(ReadWhole(fx.RecordingPath())).size();
    // The editors write while they hold the recording paused.
    if (paused) {
      ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);
    }
    EXPECT_EQ(fx.manager->RecordNoteBox(gCString(u"Say \"hi\"\tat 50%"), {230, 34}, {12.5f, -3.0f},
                                        2, 0.75f, 4),
              kStatusOk);
    EXPECT_EQ(fx.manager->RecordNoteBox(gCString(u"wait"), {200, 17}, {0.0f, 1e-5f}, 0, 1.0f, -1),
              kStatusOk);
    EXPECT_EQ(fx.manager->RecordDismissNoteBox(4), kStatusOk);
    const uint32_t white = 0xFFFFFFFFu;
    EXPECT_EQ(fx.manager->RecordCanvasHighlight({210.0f, 140.5f}, 66.0f, white), kStatusOk);
    const uint32_t dim = 0x80102A0Bu;
    EXPECT_EQ(fx.manager->RecordCanvasHighlight({-1.0f, 1234567.0f}, 50.25f, dim), kStatusOk);
    if (paused) {
      ASSERT_EQ(fx.manager->SetPaused(false), kStatusOk);
    }
    ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
    // Reals as a recording writes them (FormatScriptReal: no exponent, at most nine digits).
    const std::vector<std::u16string> expected = {
        u"\tNoteBox(\"Say \\\"hi\\\"\\tat 50\\%\", 230, 34, 12.5, -3, 2, 0.75, 4)",
        u"\tNoteBox(\"wait\", 200, 17, 0, 0.00001, 0, 1, -1)",
        u"\tDismissNoteBox(4)",
        u"\tCanvasHighlight(210, 140.5, 66, 0xFFFFFFFF)",
        u"\tCanvasHighlight(-1, 1234567, 50.25, 0x80102A0B)",
    };
    EXPECT_EQ(AnnotationLines(fx, header), expected) << paused;
  }
}

}  // namespace
}  // namespace kvrec
