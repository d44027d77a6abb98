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
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CaptionFit.h"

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
