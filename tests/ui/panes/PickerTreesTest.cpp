// The colour panes over the program's packed trees and skins: the field and the strip take the
// rounded shape of skin 130045 under their colours, the 8-bit twin 130037 holds the same shape,
// the mode button shows the menu mark, and each slider row is a whole slider whose press on its
// bar moves the working colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PickerPackedWorld.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace pickertrees {
namespace {

namespace ids = precise_ids;

class PickerTrees : public pickerworld::PackedPickers {
 protected:
  static uint32_t Alpha(CImWidget* widget, int32_t x, int32_t y) {
    CImage* image = widget->GetImage();
    const auto* row = reinterpret_cast<const uint32_t*>(
        image->GetPixels() + static_cast<int64_t>(y) * image->GetStride());
    return row[x] >> 24;
  }
};

TEST_F(PickerTrees, TheFieldAndStripAreShapedByTheSkinUnderTheirColours) {
  CImage* skin = CImage::Get(ids::kFieldSkin, nullptr, nullptr);
  ASSERT_NE(skin, nullptr);
  CImage8* mask = CImage8::Get(ids::kFieldMask, nullptr, nullptr);
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->GetWidth(), skin->GetWidth());
  ASSERT_EQ(mask->GetHeight(), skin->GetHeight());
  // The 8-bit image is the skin's alpha, pixel for pixel.
  CImNav8 m(mask);
  for (int32_t y = 0; y < skin->GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        skin->GetPixels() + static_cast<int64_t>(y) * skin->GetStride());
    for (int32_t x = 0; x < skin->GetWidth(); ++x) EXPECT_EQ(row[x] >> 24, m.Row(y)[x]);
  }
  CKV3PreciseColourPane pane;
  pane.destroyWhenClosed = 0;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
  for (uint32_t mode : {0u, 3u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(pane.SetMode(mode), 0u);
    for (uint32_t id : {ids::kField, ids::kStrip}) {
      SCOPED_TRACE(id);
      auto* widget = dynamic_cast<CImWidget*>(pane.GetContentWidget()->FindChildById(id));
      ASSERT_NE(widget, nullptr);
      ASSERT_NE(widget->GetImage(), nullptr);
      const int32_t w = widget->GetWidth(), h = widget->GetHeight();
      // The corners are cut away, the edges' middles and the inside are whole, and the colours
      // painted into it kept that.
      for (const IPoint corner :
           {IPoint{0, 0}, IPoint{w - 1, 0}, IPoint{0, h - 1}, IPoint{w - 1, h - 1}})
        EXPECT_EQ(Alpha(widget, corner.x, corner.y), 0u) << corner.x << "," << corner.y;
      EXPECT_EQ(Alpha(widget, w / 2, 0), 255u);
      EXPECT_EQ(Alpha(widget, 0, h / 2), 255u);
      EXPECT_EQ(Alpha(widget, w / 2, h / 2), 255u);
      EXPECT_GT(Alpha(widget, 2, 2), 0u);  // soft, not square
      EXPECT_LT(Alpha(widget, 1, 1), 255u);
    }
  }
  (void)pane.Close(0, 0, 0);
}

TEST_F(PickerTrees, TheModeButtonShowsTheMenuMark) {
  CKV3PreciseColourPane pane;
  pane.destroyWhenClosed = 0;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  CWidget* button = pane.GetContentWidget()->FindChildById(ids::kModeButton);
  ASSERT_NE(button, nullptr);
  CWidget* mark = button->FindChildById(CKV3PushButton::kIconId);
  ASSERT_NE(mark, nullptr);
  EXPECT_NE(mark->IsVisible(), 0u);
  EXPECT_NE(dynamic_cast<CKV3PushButton*>(pane.FindControl(ids::kModeButton)), nullptr);
  (void)pane.Close(0, 0, 0);
}

TEST_F(PickerTrees, EverySliderRowIsAWholeSliderThatMovesTheColour) {
  struct Case {
    uint32_t id;
    const char16_t* label;
  };
  const Case cases[] = {
      {ids::kHue, u"Hue:"}, {ids::kLightness, u"Lightness:"}, {ids::kSaturation, u"Saturation:"},
      {ids::kRed, u"Red:"}, {ids::kGreen, u"Green:"},         {ids::kBlue, u"Blue:"}};
  CKV3PreciseColourPane pane;
  pane.destroyWhenClosed = 0;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
  // Placed whole inside the window, so every bar can be pressed.
  CXFormWidget* t = pane.GetTransformWidget();
  ASSERT_EQ(t->SetCentre({static_cast<float>(kWidth / 2), static_cast<float>(kHeight / 2)}, 1, 0),
            0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* slider = dynamic_cast<CKV4Slider*>(pane.FindControl(c.id));
    ASSERT_NE(slider, nullptr);
    CWidget* row = slider->GetWidget();
    for (uint32_t part :
         {CKV4Slider::kLabelId, CKV4Slider::kBarId, CKV4Slider::kTrackId, CKV4Slider::kFillId,
          CKV4Slider::kThumbId, CKV4Slider::kValueFieldId, CKV4Slider::kValuePressId})
      EXPECT_NE(row->FindChildById(part), nullptr) << part;
    auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(CKV4Slider::kLabelId));
    ASSERT_NE(label, nullptr);
    gCString text;
    label->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), c.label);
    EXPECT_GT(slider->GetTrackEnd(), slider->GetTrackStart());
  }
  // A press a quarter along the hue bar takes the hue there; the colour follows at once.
  auto* hue = dynamic_cast<CKV4Slider*>(pane.FindControl(ids::kHue));
  ASSERT_NE(hue, nullptr);
  CWidget* track = hue->GetWidget()->FindChildById(CKV4Slider::kTrackId);
  ASSERT_NE(track, nullptr);
  const int32_t span = hue->GetTrackEnd() - hue->GetTrackStart();
  const int32_t halfThumb = hue->GetWidget()->FindChildById(CKV4Slider::kThumbId)->GetWidth() / 2;
  IPoint at{halfThumb + span / 4, track->GetHeight() / 2};
  track->LocalToWindow(at);
  root_->WindowToLocal(at);
  // The bar's press loop reads the button without ticking: the button goes up at its second
  // flush of the mouse messages.
  app_->onFlush = [this](int n) {
    if (n >= 2) backend_.InjectButton(plat::vk::LButton, false);
  };
  app_->flushes = 0;
  PressAt(at.x, at.y, 1000);
  app_->onFlush = nullptr;
  EXPECT_NEAR(hue->GetPosition(), 0.25f, 0.02f);
  EXPECT_NEAR(pane.GetWorkingColour().hue, hue->GetPosition(), 1e-4f);
  (void)pane.Close(0, 0, 0);
}

TEST_F(PickerTrees, TheFloatingFormsMetallicRowIsASliderToo) {
  CKV3FloatingPreciseColourPane pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
  auto* metallic = dynamic_cast<CKV4Slider*>(pane.FindControl(floating_precise_ids::kMetallic));
  ASSERT_NE(metallic, nullptr);
  EXPECT_NE(metallic->GetWidget()->FindChildById(CKV4Slider::kThumbId), nullptr);
  EXPECT_NE(metallic->GetWidget()->FindChildById(CKV4Slider::kValueFieldId), nullptr);
  // The six colour rows come from the precise pane's tree and are sliders here as well.
  for (uint32_t id = ids::kHue; id <= ids::kBlue; ++id)
    EXPECT_NE(dynamic_cast<CKV4Slider*>(pane.FindControl(id)), nullptr) << id;
  (void)pane.Close(0, 0, 0);
}

}  // namespace
}  // namespace pickertrees
