/*
 * Sets up an engine with a known painting and a tracing image over it, for tests to draw and
 * compare. MakePainting has to come first, since it starts the engine and makes the canvas that
 * Place, Show and RenderView work on. Place and Show then change the view and the tracing, and
 * RenderView draws the result into a new image. The overlay registered in SetUp stays in force
 * until TearDown.
 */
#include "TracingTestSupport.h"

#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/project/CProjectInfo.h"

namespace trace60test {

std::string LineScript::Text() {
  std::string text;
  const auto* units = reinterpret_cast<const char16_t*>(out.GetData());
  // Two bytes a unit, each unit cut down to one char, so only ASCII text comes through unchanged.
  const int64_t n = out.GetSize() / 2;
  for (int64_t i = 0; i < n; ++i) text.push_back(static_cast<char>(units[i]));
  return text;
}

void TracingStand::SetUp() {
  BackboneStand::SetUp();
  SetLayerTransformOverlay(&overlay);
}

void TracingStand::TearDown() {
  SetLayerTransformOverlay(nullptr);
  BackboneStand::TearDown();
}

void TracingStand::MakePainting(int32_t W, int32_t H, IPoint corner, IPoint viewSize) {
  StartEngine();
  if (viewSize.x > 0) (void)view.SetSize(viewSize.x, viewSize.y, 0);
  CProjectInfo painting(static_cast<uint32_t>(W), static_cast<uint32_t>(H), gCString(u"t"),
                        gCString(), nullptr);
  ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&painting)), 0);
  ASSERT_EQ(Canvas()->GetWidth(), W);
  CImNav nav(Canvas()->GetDisplayImage());
  ASSERT_TRUE(nav.IsLocked());
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // Opaque greys from 60 to 179 in diagonal stripes: x + y = 119 gives 179, and 120 starts
      // again at 60.
      const auto v = static_cast<uint32_t>(60 + (x + y) % 120);
      nav.Row(y)[x] = 0xFF000000u | v << 16 | v << 8 | v;
    }
  Place(1.0f, 0.0f, corner);
}

void TracingStand::Place(float zoom, float turns, IPoint corner, bool flipH, bool flipV) {
  CCanvas* canvas = Canvas();
  canvas->SetZoom(zoom);
  canvas->SetRotation(turns);
  canvas->SetFlipHorizontal(flipH ? 1 : 0);
  canvas->SetFlipVertical(flipV ? 1 : 0);
  // Read after the zoom and turn are set; only the corner moves, the size is kept.
  const IPoint size = RectSize(canvas->GetViewRect());
  canvas->SetViewRect(IRect{corner.x, corner.y, corner.x + size.x, corner.y + size.y});
  canvas->GetUpdater().SetShadowRebuild();
  canvas->GetUpdater().OnViewChanged(0);
}

void TracingStand::Show(CImage* image, int32_t mode, float opacity) {
  ASSERT_EQ(Send(tracingmsg::kSetImage, Ptr(image)), 0);
  ASSERT_EQ(Send(tracingmsg::kScaleMode, Ptr(&mode)), 0);
  ASSERT_EQ(Send(tracingmsg::kOpacity, Ptr(&opacity)), 0);
  ASSERT_EQ(Send(tracingmsg::kShown, 1), 0);
  ASSERT_TRUE(Tracing().IsDrawn());
}

std::unique_ptr<CImage> TracingStand::RenderView() {
  auto image = std::make_unique<CImage>(view.GetWidth(), view.GetHeight());
  const uint32_t fill = 0xFF102030u;
  CImNav(image.get()).Fill(&fill);
  EXPECT_EQ(Canvas()->GetUpdater().RenderDirty(IRect{0, 0, view.GetWidth(), view.GetHeight()},
                                               image.get()),
            kStatusOk);
  return image;
}

}  // namespace trace60test
