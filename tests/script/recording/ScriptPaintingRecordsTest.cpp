/*
 * Records selections, gradients, painting changes and fill textures, then compares the written
 * event lines with exact text. WriteScriptHeader(0) starts the recording, and two tests also call
 * a recorder before it to show that nothing is written then. RecordedEventLines hands back the
 * lines in the order of the calls, so the tests index them by position. Records that open a brace
 * spread over several lines and end with a closing line of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/tools/base/TextureFillDef.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace paintingrecords {

// The start of an expected command line. The follow-on lines of a block do not carry it. Its wait
// is 0.000s, so it fits only records written with no measurable time between them.
const std::u16string kCommand = u"Wait: 0.000s\tEvType: Command\tCommandID: ";

// Builds one expected line of points, where point i is (i, 2i). PolygonLine(10, 1, false) gives
// two tabs and "(10, 20)"; with lastHasComma a comma follows. The digits are widened character by
// character, which works because they are plain ASCII.
std::u16string PolygonLine(int first, int count, bool lastHasComma) {
  std::u16string line = u"\t";
  for (int i = 0; i < count; ++i) {
    const std::string xy = std::to_string(first + i) + ", " + std::to_string(2 * (first + i));
    line += u"\t(" + std::u16string(xy.begin(), xy.end()) + u")";
    if (i < count - 1 || lastHasComma) line += u",";
  }
  return line;
}

TEST(ScriptPaintingRecordsTest, PolygonPointsTenToALine) {
  const struct {
    int points;
    std::vector<std::pair<int, int>> lines;  // first point and count of each point line
  } cases[] = {{0, {}}, {10, {{0, 10}}}, {11, {{0, 10}, {10, 1}}}, {20, {{0, 10}, {10, 10}}}};
  for (const auto& c : cases) {
    RecordingFixture fx;
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    gCArray<FPoint> points;
    for (int i = 0; i < c.points; ++i)
      ASSERT_EQ(points.Add(FPoint{static_cast<float>(i), static_cast<float>(2 * i)}), kStatusOk);
    GetContentScriptRecorder()->RecordSelectionPolygon(points, 1);
    const auto lines = fx.RecordedEventLines();
    // The two extra lines are the command and the closing brace, which are written even for an
    // empty polygon. Eleven points give 2 + 2 = 4 lines.
    ASSERT_EQ(lines.size(), c.lines.size() + 2) << c.points;
    const std::string n = std::to_string(c.points);
    EXPECT_EQ(lines[0], kCommand + u"SelectionPolygon\tMode: 1 ()\tPointCount: " +
                            std::u16string(n.begin(), n.end()) + u"\tPoints: {");
    for (size_t k = 0; k < c.lines.size(); ++k) {
      // The tenth point keeps its comma when another line follows; the block's last point has
      // none.
      const bool last = k + 1 == c.lines.size();
      EXPECT_EQ(lines[1 + k], PolygonLine(c.lines[k].first, c.lines[k].second, !last))
          << c.points << " line " << k;
    }
    EXPECT_EQ(lines.back(), u"    }    // End of Polygon selection point list.");
  }
}

TEST(ScriptPaintingRecordsTest, SelectionShapesThroughTheHook) {
  RecordingFixture fx;
  ContentScriptRecorder* recorder = GetContentScriptRecorder();
  EXPECT_EQ(recorder->State(), 0u);
  const FPoint quad[4] = {{1, 2}, {3.5f, 2}, {3.5f, 8}, {1, 8}};
  // Not recording: nothing.
  recorder->RecordSelectionQuad(quad, 0);
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  EXPECT_EQ(recorder->State(), 1u);
  // The same call as before the header now leaves a line, so five recording calls give four lines.
  recorder->RecordSelectionQuad(quad, 0);
  recorder->RecordSelectionEllipse(FPoint{10, 20}, 5.5f, 2.0f, 0.125f, 2);
  recorder->RecordSelectionMagicWand(FPoint{7.25f, 9}, 3);
  recorder->RecordSelectionPan(FPoint{-4, 0.5f});
  const auto lines = fx.RecordedEventLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kCommand +
                          u"SelectionQuad\tMode: 0 ()\tPtA: (1, 2)\tPtB: (3.5, 2)"
                          u"\tPtC: (3.5, 8)\tPtD: (1, 8)");
  EXPECT_EQ(lines[1], kCommand +
                          u"SelectionEllipse\tMode: 2 ()\tLoc: (10, 20)\tLongRad: 5.5"
                          u"\tShortRad: 2\tRot: 0.125");
  EXPECT_EQ(lines[2], kCommand + u"SelectionMagicWand\tMode: 3 ()\tLoc: (7.25, 9)");
  EXPECT_EQ(lines[3], kCommand + u"SelectionPan\tOff: (-4, 0.5)");
}

// Colour points take a line each, alpha points share a line in pairs, so three of each give 3 + 2
// lines between the command and the closing line. The last colour point still ends in a comma,
// because the alpha points continue the same list.
TEST(ScriptPaintingRecordsTest, GradientColourAndAlphaPoints) {
  RecordingFixture fx;
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  CGradientDef gradient;
  ASSERT_EQ(gradient.SetName(gCString(u"Dusk \"late\"")), kStatusOk);
  gradient.SetSmoothness(0.5f);
  const float positions[3] = {0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    KVGradientPoint p;
    p.position = positions[i];
    p.midpoint = 0.5f;
    // The ids are set on both kinds of point but do not show in the expected lines.
    p.id = static_cast<uint32_t>(10 + i);
    p.colourSource = static_cast<uint32_t>(i);
    p.red = 1.0f;
    p.green = 0.25f * static_cast<float>(i);
    p.blue = 0.0f;
    ASSERT_EQ(gradient.ColourPoints().AddKey(p), kStatusOk);
    KVAlphaPoint q;
    q.position = positions[i];
    q.midpoint = 0.25f;
    q.id = static_cast<uint32_t>(20 + i);
    q.alpha = 1.0f - 0.5f * static_cast<float>(i);
    ASSERT_EQ(gradient.AlphaPoints().AddKey(q), kStatusOk);
  }
  ASSERT_EQ(fx.manager->RecordCurrentGradient(gradient), kStatusOk);
  const std::vector<std::u16string> expected = {
      kCommand +
          u"CurrentGradient\tName: \"Dusk \"late\"\"\tSmooth: 0.5\tColourPointCount: 3"
          u"\tAlphaPointCount: 3\tPoints: {",
      u"\t\t(Type: 0 (User)\tRGB: (1, 0, 0)\tPos: 0\tMid: 0.5),",
      u"\t\t(Type: 1 (Fore)\tRGB: (1, 0.25, 0)\tPos: 0.5\tMid: 0.5),",
      u"\t\t(Type: 2 (Back)\tRGB: (1, 0.5, 0)\tPos: 1\tMid: 0.5),",
      u"\t\t(Alpha: 1\tPos: 0\tMid: 0.25),\t(Alpha: 0.5\tPos: 0.5\tMid: 0.25),",
      u"\t\t(Alpha: 0\tPos: 1\tMid: 0.25)",
      u"    }    // End of Gradient point list.",
  };
  EXPECT_EQ(fx.RecordedEventLines(), expected);
}

TEST(ScriptPaintingRecordsTest, PaintingChangesAndFillTexture) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  CanvasResizeRequest resize;
  resize.width = 640;
  resize.height = 480;
  resize.resolution = 150.0f;
  resize.unit = 1;
  resize.mode = 1;
  resize.offset = IPoint{-3, 7};
  resize.linear = 1;
  // Outside recording the engine's calls write nothing.
  m.RecordPaintingResize(resize);
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  m.RecordPaintingResize(resize);
  // The argument and the written word run opposite ways: 0 is recorded as Clockwise: YES and 1 as
  // Clockwise: NO.
  m.RecordPaintingRotate90(0);
  m.RecordPaintingRotate90(1);
  m.RecordPaintingRotate180();
  TextureFillDef texture;
  ASSERT_EQ(texture.name.Assign(u"Canvas \"fine\""), kStatusOk);
  ASSERT_EQ(m.RecordCurrentFillTexture(texture), kStatusOk);
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  auto image = std::make_unique<CImage>();
  ASSERT_EQ(image->Resize(3, 2), kStatusOk);
  texture.image = std::move(image);
  ASSERT_EQ(m.RecordCurrentFillTexture(texture), kStatusOk);
  // A null tool is answered with kStatusOk but leaves no line. The one ToolSettingEffect expected
  // at the end comes from the direct call below.
  ASSERT_EQ(GetToolScriptSink()->RecordToolSettingEffect(nullptr, 0, 1, 0.5f), kStatusOk);
  ASSERT_EQ(m.RecordToolSettingEffect(1, 4902, 0xB2D05E10u, 0.75f), kStatusOk);
  const auto lines = fx.RecordedEventLines();
  // Six command lines, at least one line of image data, the closing line and the tool effect make
  // nine. This guards the fixed indices used below.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], kCommand +
                          u"PaintingResize\tWidth: 640\tHeight: 480\tDPI: 150\tUnits: 1"
                          u"\tStretch: YES\tStretchType: 1\tOff: (-3, 7)");
  EXPECT_EQ(lines[1], kCommand + u"PaintingRotate90\tClockwise: YES");
  EXPECT_EQ(lines[2], kCommand + u"PaintingRotate90\tClockwise: NO");
  EXPECT_EQ(lines[3], kCommand + u"PaintingRotate180");
  EXPECT_EQ(lines[4], kCommand + u"CurrentFillTexture\tName: \"Canvas \"fine\"\"");
  EXPECT_EQ(lines[5], kCommand + u"CurrentFillTexture\tName: \"Canvas \"fine\"\"\tImage: {");
  // The number of data lines depends on the encoded image, so they are skipped by their four
  // leading tabs, and the remaining lines are found relative to where they end.
  size_t at = 6;
  while (at < lines.size() && lines[at].substr(0, 4) == u"\t\t\t\t") ++at;
  EXPECT_GT(at, 6u);
  ASSERT_EQ(lines.size(), at + 2);
  EXPECT_EQ(lines[at], u"    }    // End of fill texture image binary data.");
  EXPECT_EQ(lines[at + 1], kCommand +
                               u"ToolSettingEffect\tInput: 1 (Finger Wheel)\tToolID: 4902 ()"
                               u"\tToolProp: 0x0B2D05E10 ()\tEffect: 0.75");
}

}  // namespace paintingrecords
}  // namespace kvrec
