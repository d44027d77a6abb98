/*
 * Checks the event lines written for layer, paper and canvas changes, and the conditions under
 * which they are written. A test builds a fixture, starts a recording with WriteScriptHeader, then
 * records either straight on the manager or through the global recorder hooks, and compares the
 * lines read back from the recording. The hooks are shared by the whole program: they lead to the
 * fixture's manager while it lives and fall back to the defaults once it is gone. The canvas test
 * also swaps the engine command target, because the recorder asks the engine for the canvas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "script/recording/ScriptLayerRecorders.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace layerrecords {

const std::u16string kPrefix = u"Wait: 0.000s\tEvType: Command\tCommandID: ";

// Answers the canvas query with its canvas.
class CanvasEngine final : public gCCmdTarget {
 public:
  // The value b carries the address of the caller's CCanvas pointer. It is filled and 1 returned
  // when there is a canvas; for another message, or without a canvas, the result is 0 and the
  // caller's pointer stays untouched.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != kMsgGetCanvas || !canvas) return 0;
    *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas;
    return 1;
  }
  // Borrowed, not owned: the canvas has to outlive its use through this engine.
  CCanvas* canvas = nullptr;
};

TEST(ScriptLayerRecordsTest, LayerTransformsByMode) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // The distortion is left at its default, which the line shows as mode 0, and flipY and convert
  // stay unset to give the two NO fields.
  CellTransform plain;
  plain.angle = 0.125f;
  plain.scaleX = 2.0f;
  plain.scaleY = 0.5f;
  plain.offsetX = 10.25f;
  plain.offsetY = -3.0f;
  plain.flipX = 1;
  ASSERT_EQ(m.RecordLayerXForm(2, plain), kStatusOk);
  // In perspective mode the source rectangle and the four corners stand in place of scale and
  // rotation, while the offset is still written.
  CellTransform quad;
  quad.distortion = kCellDistortionPerspective;
  // The corners appear in the line in index order, 0 to 3.
  quad.corners[0] = {0.0f, 0.0f};
  quad.corners[1] = {100.0f, 5.0f};
  quad.corners[2] = {90.5f, 80.0f};
  quad.corners[3] = {-4.0f, 70.0f};
  quad.source = FRect{1.0f, 2.0f, 101.0f, 82.0f};
  // This flag is what turns "Ras" to YES; the plain transform above leaves it out.
  quad.convert = 1;
  ASSERT_EQ(m.RecordLayerXForm(-1, quad), kStatusOk);
  const auto lines = fx.RecordedEventLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kPrefix +
                          u"LayerXForm\tMode: 0 (Normal)\tIdx: 2\tScale: (2, 0.5)\tRot: 0.125"
                          u"\tOff: (10.25, -3)\tMirH: YES\tMirV: NO\tRas: NO");
  EXPECT_EQ(lines[1], kPrefix +
                          u"LayerXForm\tMode: 2 (Perspective)\tIdx: -1\tSrc: (1, 2, 101, 82)"
                          u"\tQuad: { (0, 0), (100, 5), (90.5, 80), (-4, 70) }\tOff: (0, 0)"
                          u"\tMirH: NO\tMirV: NO\tRas: YES");
}

TEST(ScriptLayerRecordsTest, LayerNameAndPaper) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // The name holds a quote, a tab and a percent sign, and each comes out behind a backslash inside
  // the quoted text.
  ASSERT_EQ(m.RecordLayerName(1, gCString(u"Sky \"high\"\t50%")), kStatusOk);
  PaperSettings paper;
  // The colour is written as "0x0" and eight hex digits, hence 0x0FF102030.
  paper.colour = 0xFF102030u;
  // Opacity goes from 0..255 to a share of one: 128 / 255 is written as 0.5019608, and the 255 set
  // later as 1.
  paper.opacity = 128;
  paper.scale = 0.5f;
  paper.depth = 0.25f;
  paper.shine = 0.3f;
  paper.reflect = 0.0f;
  ASSERT_EQ(m.RecordPaperChange(0, paper, 0), kStatusOk);
  // The last argument decides whether the grain is mentioned. With 0 the line says nothing of it;
  // with 1 and no image it ends in "NoGrain: YES"; with 1 and an image a data block follows.
  ASSERT_EQ(m.RecordPaperChange(-1, paper, 1), kStatusOk);
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  CImage8 grain;
  ASSERT_EQ(grain.Resize(4, 4), kStatusOk);
  paper.grainImage = &grain;
  paper.opacity = 255;
  ASSERT_EQ(m.RecordPaperChange(3, paper, 1), kStatusOk);
  const auto lines = fx.RecordedEventLines();
  // Three single lines, then the grain block with its head, at least one data line and its end.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], kPrefix + u"LayerName\tIdx: 1\tName: \"Sky \\\"high\\\"\\t50\\%\"");
  const std::u16string fields =
      u"\tColour: 0x0FF102030\tOpac: 0.5019608\tScale: 0.5\tDepth: 0.25\tShine: 0.3\tReflect: 0";
  EXPECT_EQ(lines[1], kPrefix + u"PaperChange\tIdx: 0" + fields);
  EXPECT_EQ(lines[2], kPrefix + u"PaperChange\tIdx: -1" + fields + u"\tNoGrain: YES");
  EXPECT_EQ(lines[3], kPrefix +
                          u"PaperChange\tIdx: 3\tColour: 0x0FF102030\tOpac: 1\tScale: 0.5"
                          u"\tDepth: 0.25\tShine: 0.3\tReflect: 0\tGrain Image: {");
  // The grain as a PNG file in data lines, then the block's end.
  ASSERT_EQ(lines[4].substr(0, 8), std::u16string(u"\t\t\t\t") + char16_t(0x2500 + 0x89) +
                                       char16_t(0x2500 + 'P') + char16_t(0x2500 + 'N') +
                                       char16_t(0x2500 + 'G'));
  EXPECT_EQ(lines.back(), u"    }    // End of paper texture image binary data.");
}

TEST(ScriptLayerRecordsTest, CanvasTransformNeedsACanvas) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // The fixture's engine offers no canvas, so the call is cancelled before anything reaches the
  // file.
  EXPECT_EQ(m.RecordCanvasXForm(), kStatusCancelled);
  EXPECT_TRUE(fx.RecordedEventLines().empty());
  CCanvas canvas;
  canvas.SetZoom(1.5f);
  canvas.SetRotation(0.25f);
  // Just the left and top of the view rectangle are recorded, as the offset (-12, 30).
  canvas.SetViewRect(IRect{-12, 30, 200, 300});
  CanvasEngine engine;
  engine.canvas = &canvas;
  SetEngineCommandTarget(&engine);
  // Through the hook, as the canvas's view functions call it.
  GetCanvasScriptRecorder()->RecordCanvasXForm(&canvas);
  // The fixture's engine is put back before the local one is destroyed, which happens ahead of the
  // fixture's own end.
  SetEngineCommandTarget(&fx.engine);
  const auto lines = fx.RecordedEventLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], kPrefix + u"CanvasXForm\tScale: 1.5\tRot: 0.25\tOff: (-12, 30)");
}

TEST(ScriptLayerRecordsTest, LayerHooksRecordOnlyWhileRecordingAndCutAPlacement) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  LayerScriptRecorder* recorder = GetLayerScriptRecorder();
  EXPECT_NE(recorder, DefaultLayerScriptRecorder());
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_EQ(recorder->GetScriptLength(), 0);
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  EXPECT_TRUE(recorder->IsRecording());
  recorder->RecordLayerName(0, gCString(u"kept"));
  // The script length after "kept" is the cut point: whatever is recorded from here on belongs to
  // the placement.
  const int64_t start = recorder->GetScriptLength();
  recorder->RecordLayerName(0, gCString(u"placed"));
  // The marks are handed over and read back through the hook, and the end must lie beyond the
  // start because "placed" was written in between.
  recorder->SetPlacementMarks(start, recorder->GetScriptLength());
  int64_t a = 0, b = 0;
  recorder->GetPlacementMarks(&a, &b);
  EXPECT_EQ(a, start);
  EXPECT_GT(b, start);
  // A cancelled placement takes its lines back; what follows comes after what stayed.
  recorder->CutScriptTo(start);
  recorder->RecordLayerName(0, gCString(u"after"));
  // Two lines prove both halves of the cut: "placed" is gone, and "after" was written directly
  // behind "kept", not at the old end.
  const auto lines = fx.RecordedEventLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(u"\"kept\""), std::u16string::npos);
  EXPECT_NE(lines[1].find(u"\"after\""), std::u16string::npos);
  // Paused, nothing is written.
  ASSERT_EQ(m.SetPaused(true), kStatusOk);
  recorder->RecordLayerName(0, gCString(u"paused"));
  ASSERT_EQ(m.SetPaused(false), kStatusOk);
  EXPECT_EQ(fx.RecordedEventLines().size(), 2u);
}

TEST(ScriptLayerRecordsTest, RecordersGoWithTheManager) {
  {
    // The inner scope ends the fixture, and its manager with it, before the hooks are looked at
    // again.
    RecordingFixture fx;
    EXPECT_NE(GetLayerScriptRecorder(), DefaultLayerScriptRecorder());
    EXPECT_NE(GetCanvasScriptRecorder(), DefaultCanvasScriptRecorder());
    EXPECT_NE(GetContentScriptRecorder(), DefaultContentScriptRecorder());
    // The sticker hook is told apart by its type, not by comparison with a default recorder.
    EXPECT_TRUE(dynamic_cast<ScriptStickerRecorder*>(GetStickerScriptRecorder()) != nullptr);
  }
  EXPECT_EQ(GetLayerScriptRecorder(), DefaultLayerScriptRecorder());
  EXPECT_EQ(GetCanvasScriptRecorder(), DefaultCanvasScriptRecorder());
  EXPECT_EQ(GetContentScriptRecorder(), DefaultContentScriptRecorder());
  EXPECT_TRUE(dynamic_cast<ScriptStickerRecorder*>(GetStickerScriptRecorder()) == nullptr);
  EXPECT_EQ(GetToolScriptSink(), DefaultToolScriptSink());
}

}  // namespace layerrecords
}  // namespace kvrec
