// The sticker creator in the real window: two layer images loaded through the slots' load
// buttons clicked at the X server, and Enter typed for create, write a sheet into the chosen
// category that holds both images' cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "StickerSheetGuiWorld.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/StickerCreatorParts.h"

namespace stickcreategui {
namespace {

namespace fs = std::filesystem;
namespace ids = sticker_creator_ids;
using stickcreate::Utf8Text;

class StickerCreatorGui : public stickersheetgui::StickerSheetGuiWorld {
 protected:
  void RemoveTargets() override {
    dialog_.reset();
    StickerSheetGuiWorld::RemoveTargets();
  }
  // A picture file written by our own PNG writer.
  std::string Picture(const char* name, CImageBase* image) {
    const fs::path path = collection_->Dir() / name;
    gCFRef ref(Utf8Text(path.string()));
    gCFile file;
    EXPECT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
    EXPECT_EQ(SaveImageAs(&file, image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
    (void)file.Close();
    delete image;
    return path.string();
  }

  std::unique_ptr<stickcreate::TestCreator> dialog_;
};

TEST_F(StickerCreatorGui, TwoLoadedSlotsMakeASheetWhenCreateIsClicked) {
  dialog_ = std::make_unique<stickcreate::TestCreator>();
  dialog_->destroyWhenClosed = 0;
  dialog_->answers.push_back(Picture("colour.png", stickcreate::ColourLayer(120, 80)));
  dialog_->answers.push_back(Picture("relief.png", stickcreate::GreyLayer(120, 80)));
  ASSERT_EQ(dialog_->Create(&engine_, root_, 0), 0u);
  ASSERT_EQ(dialog_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*dialog_));
  for (const int32_t slot : {0, 1}) {
    CKV2Control* load = dialog_->FindSlotControl(slot, ids::kLoadButton);
    ASSERT_NE(load, nullptr);
    Click(ScreenPoint(*dialog_, load->GetWidget()));
    ASSERT_TRUE(PumpUntil([&] { return dialog_->GetSlotImage(slot) != nullptr; })) << slot;
  }
  EXPECT_EQ(dialog_->GetSlotImage(1)->GetBytesPerPixel(), 1u);
  // Enter in the name field is create (the dialog is taller than the test's window, whose
  // bottom hides the button).
  Press("Return");
  const fs::path written = collection_->User("Leaves") / "Sticker Sheet.stk";
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(written); }));
  gCFRef ref(Utf8Text(written.string()));
  gCFile file;
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  CStickerSheet sheet;
  ASSERT_EQ(sheet.Read(&file), 0u);
  ASSERT_EQ(sheet.GetStickerCount(), 1);
  EXPECT_NE(sheet.GetSticker(0)->GetImage(0), nullptr);
  EXPECT_NE(sheet.GetSticker(0)->GetImage(1), nullptr);
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{120, 80}));
}

}  // namespace
}  // namespace stickcreategui
