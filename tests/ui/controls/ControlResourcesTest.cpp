// The controls' resources as the program packs them: the skins, the check marks as an 8-bit
// image list read from the resource file itself, the texture, the decoration child and the
// strings the captions read.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestSupport.h"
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

class PackedControlResources : public ControlWorld {
 protected:
  void SetUp() override {
    ControlWorld::SetUp();
    // The skins are PNG files inside the resource file.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()),
              0u);
    const gCFRef ref(path);
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    gCString strings;
    ASSERT_EQ(strings.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile stringFile;
    const gCFRef stringRef(strings);
    ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&stringFile, 1), 0u);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  void TearDown() override {
    ControlWorld::TearDown();
    (void)file_.Close();  // read only
  }
  gCFile file_;
  ResourceIndex index_;
};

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
