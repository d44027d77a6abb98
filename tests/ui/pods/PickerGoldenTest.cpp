// The colour pod's and the tool pod's pop-ups as they draw from the packed resources, compared
// with reviewed pictures.
#include "PickerWorld.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/image/CImNav.h"
#include "support/GoldenImage.h"
#include "ui/pods/CKV3PodColourPicker.h"
#include "ui/pods/CKV3PodToolPicker.h"

namespace {

using pickertest::PickerWorld;

constexpr uint32_t kSheetGrey = 0xFF262C38u;

// The painting side of the preview: a real watercolour brush as the current tool, in a blue.
class PreviewEngine : public LayerEngineHost {
 public:
  PreviewEngine() {
    RegisterBrushTools();
    CToolBase* made = nullptr;
    if (MakeTool(kToolWaterColour, &made) == kStatusOk) tool.reset(made);
  }
  void GetColour(uint32_t, CColourValue* colour) override {
    *colour = CColourValue{};
    colour->SetRGB(0.16f, 0.36f, 0.78f);
  }
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  CanvasTool* GetCurrentTool() override { return tool.get(); }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint*) override { return false; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  std::unique_ptr<CToolBase> tool;
};

class PickerGoldens : public PickerWorld {
 protected:
  // The window's rectangle at (x, y) of the pop-up's size, drawn now, into the tile of `sheet`.
  bool Grab(CImage& sheet, IRect from, IPoint to) {
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return false;
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return false;
    auto* out = reinterpret_cast<uint32_t*>(sheet.GetPixels());
    const int64_t stride = sheet.GetStride() / 4;
    for (int32_t y = from.top; y < from.bottom; ++y)
      for (int32_t x = from.left; x < from.right; ++x)
        out[(to.y + y - from.top) * stride + to.x + x - from.left] =
            view.pixels[y * view.stride + x];
    return true;
  }
  void Place(CKV3Pane& pane, IPoint at) {
    CXFormWidget* t = pane.GetTransformWidget();
    ASSERT_EQ(t->SetCentre({static_cast<float>(at.x + t->GetWidth() / 2),
                            static_cast<float>(at.y + t->GetHeight() / 2)},
                           1, 0),
              0u);
  }
};

TEST_F(PickerGoldens, TheColourPickerInEveryModeWithAPictureAndInTheAutoState) {
  PoolMetallicFont();
  root_->SetBackgroundColour(0xFF8A93A4u);  // light enough to show the frame's edge
  engine_.state.first.SetHLS(0.58f, 0.45f, 0.7f);
  engine_.state.metallic = 0.35f;
  CImage tracing(8, 8);
  CImage sheet(3 * 290, 3 * 290);
  CImNav(&sheet).Fill(&kSheetGrey);
  for (int tile = 0; tile < 9; ++tile) {
    SCOPED_TRACE(tile);
    ui_.mode = tile < 7 ? static_cast<uint32_t>(tile) : 1u;
    engine_.autoTrace = tile == 8 ? 1u : 0u;
    engine_.tracing = tile == 8 ? &tracing : nullptr;
    CKV3PodColourPicker picker;
    ASSERT_EQ(picker.Create(nullptr, container_, 0), 0u);
    ASSERT_EQ(picker.Open(0, 1, 0, nullptr), 0u);
    Place(picker, {40, 40});
    engine_.listener = &picker;
    if (tile == 7) {
      // A picture of our own: four coloured quarters, the lower right half transparent.
      CImage picture(64, 64);
      CImNav nav(&picture);
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
          nav.Row(y)[x] =
              y < 32 ? (x < 32 ? 0xFFD04030u : 0xFF30A050u) : (x < 32 ? 0xFF3050C0u : 0x80E0C020u);
      ASSERT_EQ(picker.SetCustomImage(&picture), 0u);
    }
    ASSERT_TRUE(Grab(sheet, {40, 40, 320, 320}, {(tile % 3) * 290 + 5, (tile / 3) * 290 + 5}));
    engine_.listener = nullptr;
    (void)picker.Close(0, 0, 0);
  }
  EXPECT_TRUE(
      golden::MatchesGolden(sheet, std::string(testpaths::kGoldenDir) + "/colour-picker.png"));
}

TEST_F(PickerGoldens, TheToolPickerWithItsButtonsAndSize) {
  engine_.toolId = 4916;
  engine_.toolSize = 0.42f;
  root_->SetBackgroundColour(0xFF8A93A4u);
  PreviewEngine painting;
  ASSERT_NE(painting.tool, nullptr);
  CKV3Renderer renderer;  // the engine's, which the preview shares
  (void)renderer.InstallDefaultLights();
  // Both are taken off again on every way out of the test.
  struct Installed {
    Installed(LayerEngineHost* host, CanvasRenderer* r) {
      SetLayerEngineHost(host);
      SetCanvasRenderer(r);
    }
    ~Installed() {
      SetCanvasRenderer(nullptr);
      SetLayerEngineHost(nullptr);
    }
  } installed(&painting, &renderer);
  CKV3PodToolPicker picker;
  ASSERT_EQ(picker.Create(nullptr, container_, 0), 0u);
  ASSERT_EQ(picker.Open(0, 1, 0, nullptr), 0u);
  Place(picker, {40, 40});
  // The stroke is on the preview: pixels unlike the paper in its top-left corner.
  CImage* display = picker.GetPreviewCanvas()->GetDisplayImage();
  ASSERT_NE(display, nullptr);
  CImNav preview(display);
  const uint32_t paper = preview.Row(2)[2];
  int ink = 0;
  for (int32_t y = 0; y < preview.GetHeight(); ++y)
    for (int32_t x = 0; x < preview.GetWidth(); ++x) ink += preview.Row(y)[x] != paper ? 1 : 0;
  EXPECT_GT(ink, 200);
  CImage sheet(384, 196);
  CImNav(&sheet).Fill(&kSheetGrey);
  ASSERT_TRUE(Grab(sheet, {40, 40, 404, 216}, {10, 10}));
  EXPECT_TRUE(
      golden::MatchesGolden(sheet, std::string(testpaths::kGoldenDir) + "/tool-picker.png"));
  (void)picker.Close(0, 0, 0);
}

// The cells' light through the window's heartbeat: the current tool lit, then another tool
// picked (the old cell faded out), then a third cell under the pointer lit by its hover.
TEST_F(PickerGoldens, TheToolPickersCellsFollowTheCurrentToolAndThePointer) {
  engine_.toolId = 4916;  // watercolour
  root_->SetBackgroundColour(0xFF8A93A4u);
  CKV3PodToolPicker picker;
  ASSERT_EQ(picker.Create(nullptr, container_, 0), 0u);
  ASSERT_EQ(picker.Open(0, 1, 0, nullptr), 0u);
  Place(picker, {40, 40});
  const auto beats = [&] {
    for (int i = 0; i < 60; ++i) {
      Advance(20);
      ASSERT_EQ(window_->OnIdle(), 0u);
    }
  };
  CImage sheet(384, 3 * 186 + 10);
  CImNav(&sheet).Fill(&kSheetGrey);
  PointAt(1500, 900);
  beats();
  ASSERT_TRUE(Grab(sheet, {40, 40, 404, 216}, {10, 10}));
  (void)picker.HandleMessage(0xFF000034u, 0, 4901, 1);  // the pencil, picked elsewhere
  beats();
  ASSERT_TRUE(Grab(sheet, {40, 40, 404, 216}, {10, 196}));
  CWidget* oil = picker.GetRootWidget()->FindChildById(109261u);
  ASSERT_NE(oil, nullptr);
  IPoint over = InWindow(oil, {oil->GetWidth() / 2, oil->GetHeight() / 2});
  root_->WindowToLocal(over);
  PointAt(over.x, over.y);
  beats();
  ASSERT_TRUE(Grab(sheet, {40, 40, 404, 216}, {10, 382}));
  EXPECT_TRUE(
      golden::MatchesGolden(sheet, std::string(testpaths::kGoldenDir) + "/tool-picker-cells.png"));
  (void)picker.Close(0, 0, 0);
}

}  // namespace
