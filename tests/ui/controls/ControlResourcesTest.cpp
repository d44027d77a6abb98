// The controls' resources as the program packs them: the skins, the check marks as an 8-bit
// image list read from the resource file itself, the texture, the decoration child and the
// strings the captions read.
#include <gtest/gtest.h>

#include <string>

#include "PackedWorld.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace {

TEST_F(PackedControlResources, SkinsMarksTextureAndFrameAreThere) {
  const struct {
    uint32_t id;
    int32_t height;
  } skins[] = {{130001, 24}, {130003, 30}, {130004, 90}, {130005, 40}, {130006, 40},
               {130007, 50}, {130009, 60}, {130504, 24}, {130503, 30}};
  for (const auto& s : skins) {
    CImage* skin = CImage::Get(s.id, nullptr, nullptr);
    ASSERT_NE(skin, nullptr) << s.id;
    EXPECT_EQ(skin->GetHeight(), s.height) << s.id;
    // Wide enough to keep both ends when resampled: a third each side.
    EXPECT_GE(skin->GetWidth(), 30) << s.id;
  }
  gCImageList8* marks = gCImageList8::GetFromRes(150305, nullptr, nullptr);
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->Count(), 2);
  EXPECT_EQ(marks->Images()[1]->GetWidth(), 16);
  EXPECT_NE(CImage8::Get(130043, nullptr, nullptr), nullptr);
  EXPECT_NE(CImage::Get(130049, nullptr, nullptr), nullptr);
  CImWidget* frame = CImWidget::Create(130048, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  delete frame;
  EXPECT_EQ(CaptionLanguageOffset(), 0);
  gCString units;
  GetAppString(&units, 3000000272u, 0);
  EXPECT_EQ(units, gCString(u"%"));
  // The decoration over a widget, from the packed widget and image.
  auto* parent = AddWidget<CImWidget>(root_, 3, 10, 10, 60, 40);
  ASSERT_EQ(CKV3PushButton::AttachIconWidget(parent), 0u);
  EXPECT_NE(parent->FindChildById(130048), nullptr);
}

}  // namespace
}  // namespace controltest

namespace controltest {
namespace {

// The decoration frame lies over the whole button; a press held and let go over it is a click
// of the button, not a press that wandered off onto the frame.
TEST_F(PackedControlResources, AFramedButtonClicksUnderARealPress) {
  auto* widget = AddWidget<CImWidget>(root_, 3, 20, 20, 60, 40);
  widget->SetEventMask(widget_event::kLeftButton, 1);
  ASSERT_EQ(CKV3PushButton::AttachIconWidget(widget), 0u);
  ASSERT_NE(widget->FindChildById(130048), nullptr);
  CKV2Button button;
  button.SetWidget(widget);
  button.SetOwner(&owner_);
  button.SetControlId(3);
  ASSERT_EQ(button.Attach(0), 0u);
  PressAt(50, 40, 3);
  EXPECT_EQ(owner_.PressIds(), (std::vector<uint32_t>{control_msg::kPress, control_msg::kClick}));
  EXPECT_EQ(root_->GetHoverWidget(), widget) << "the pointer is over the button itself";
}

}  // namespace
}  // namespace controltest
