/*
 * Records annotations and stickers through the manager and compares the event lines that reach the
 * file, waits included. The fixture's clock is never advanced here, so each timed line begins with
 * exactly 0.000s. Notes and highlights go straight to the manager, while stickers go through the
 * global recorder hook, which takes effect once the manager has written its header.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/CToolBase.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace annotationrecords {

TEST(ScriptAnnotationRecordsTest, NotesAndHighlightsAsStatements) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // Right after a stroke the stroke's event is closed first.
  CStrokeRecord record;
  // A blank record is enough: what matters is that RecordStroke leaves its event block open for
  // the next writer to close.
  CToolBase::ResetStrokeRecord(&record);
  ASSERT_EQ(m.RecordStroke(record), kStatusOk);
  // Counts the lines up to and including the stroke's, so that the comparison below starts at the
  // first line the annotations cause.
  const size_t header = fx.RecordedEventLines().size();
  ASSERT_EQ(m.RecordNoteBox(gCString(u"Say \"hi\"\n50% \\ done"), IPoint{200, 80},
                            FPoint{12.5f, 30}, 2, 0.25f, 3),
            kStatusOk);
  ASSERT_EQ(m.RecordDismissNoteBox(-1), kStatusOk);
  ASSERT_EQ(m.RecordCanvasHighlight(FPoint{64, 32.75f}, 25.0f, 0xFF000000u), kStatusOk);
  ASSERT_EQ(m.RecordDismissCanvasHighlight(), kStatusOk);
  // Annotation writers are called while paused for an editor too.
  ASSERT_EQ(m.SetPaused(true), kStatusOk);
  // The same call as before but paused; its line must appear like the others, as the last one.
  ASSERT_EQ(m.RecordDismissNoteBox(4), kStatusOk);
  ASSERT_EQ(m.SetPaused(false), kStatusOk);
  const auto lines = fx.RecordedEventLines();
  // Five annotation calls and the closing line of the stroke's block make six.
  ASSERT_EQ(lines.size(), header + 6);
  // The quote, newline, percent sign and backslash in the note each come out as a backslash and
  // one character, which keeps the note on a single line.
  const std::vector<std::u16string> expected = {
      u"</StrokeEvent>\t\t// Close stroke block",
      u"Wait: 0.000s\tNoteBox(\"Say \\\"hi\\\"\\n50\\% \\\\ done\", 200, 80, 12.5, 30, 2, 0.25, 3)",
      u"Wait: 0.000s\tDismissNoteBox(-1)",
      u"Wait: 0.000s\tCanvasHighlight(64, 32.75, 25, 0xFF000000)",
      u"Wait: 0.000s\tDismissCanvasHighlight()",
      u"Wait: 0.000s\tDismissNoteBox(4)",
  };
  EXPECT_EQ(std::vector<std::u16string>(lines.begin() + static_cast<long>(header), lines.end()),
            expected);
}

TEST(ScriptAnnotationRecordsTest, StickerRecordsThroughTheHook) {
  RecordingFixture fx;
  StickerScriptRecorder* recorder = GetStickerScriptRecorder();
  EXPECT_FALSE(recorder->IsRecording());
  StickerAddRequest request;
  request.sticker = 4;
  request.x = 100.5f;
  request.y = 20;
  request.scale = 0.75f;
  request.rotation = 0.125f;
  request.shadow = 0;
  uint8_t id[16];
  // 17 is 0x11, so the bytes run 00, 11, 22 up to FF and a byte out of place would show in the
  // printed sheet ID.
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i * 17);
  recorder->RecordStickerAdded(request, id);  // not recording: nothing
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  EXPECT_TRUE(recorder->IsRecording());
  recorder->RecordStickerAdded(request, id);
  StickerXFormValues values;
  values.scale = 2;
  values.rotation = -0.25f;
  values.position = FPoint{5, 6};
  // Only one mirror is set, so exchanging the two flags would change the line.
  values.mirrorV = 1;
  recorder->RecordStickerXForm(1, values);
  recorder->RecordStickerDelete(3, 0);
  const auto lines = fx.RecordedEventLines();
  const std::u16string prefix = u"Wait: 0.000s\tEvType: Command\tCommandID: ";
  // Four recorder calls but three lines: the one made before the header left nothing behind.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], prefix +
                          u"StickerAdded\tSheet ID: { 00112233445566778899AABBCCDDEEFF }"
                          u"\tIdx: 4\tLoc: (100.5, 20)\tScale: (0.75, 0.75)\tRot: 0.125"
                          u"\tShadow: NO");
  EXPECT_EQ(lines[1], prefix +
                          u"StickerXForm\tIdx: 1\tScale: (2, 2)\tRot: -0.25\tOff: (5, 6)"
                          u"\tMirH: NO\tMirV: YES");
  EXPECT_EQ(lines[2], prefix + u"StickerDelete\tLayerIdx: 3\tStickerIdx: 0");
}

}  // namespace annotationrecords
}  // namespace kvrec
