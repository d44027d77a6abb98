// The sticker creator in the real window: two layer images loaded through the slots' load
// buttons clicked at the X server, and Enter typed for create, write a sheet into the chosen
// category that holds both images' cells; a name typed into the name field after a click in it
// names the sheet and its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StickerSheetGuiWorld.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/StickerCreatorParts.h"
#include "ui/floating/stickers/StickerCreatorIds.h"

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

  // Waits for the creator to write `path`, then reads the sheet there.
  void ReadWritten(const fs::path& path, CStickerSheet& sheet) {
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(path); })) << path;
    gCFRef ref(Utf8Text(path.string()));
    gCFile file;
    ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(sheet.Read(&file), 0u);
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
  CStickerSheet sheet;
  ASSERT_NO_FATAL_FAILURE(ReadWritten(collection_->User("Leaves") / "Sticker Sheet.stk", sheet));
  ASSERT_EQ(sheet.GetStickerCount(), 1);
  EXPECT_NE(sheet.GetSticker(0)->GetImage(0), nullptr);
  EXPECT_NE(sheet.GetSticker(0)->GetImage(1), nullptr);
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{120, 80}));
}

TEST_F(StickerCreatorGui, TheNameTypedIntoTheFieldNamesTheSheetAndItsFile) {
  dialog_ = std::make_unique<stickcreate::TestCreator>();
  dialog_->destroyWhenClosed = 0;
  dialog_->answers.push_back(Picture("colour.png", stickcreate::ColourLayer(120, 80)));
  ASSERT_EQ(dialog_->Create(&engine_, root_, 0), 0u);
  ASSERT_EQ(dialog_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*dialog_));
  CKV2Control* load = dialog_->FindSlotControl(0, ids::kLoadButton);
  ASSERT_NE(load, nullptr);
  Click(ScreenPoint(*dialog_, load->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return dialog_->GetSlotImage(0) != nullptr; }));
  // A click in the field puts the caret there; the whole default text goes with Ctrl+A first.
  CKV2Control* name = dialog_->FindControl(ids::kName);
  ASSERT_NE(name, nullptr);
  Click(ScreenPoint(*dialog_, name->GetWidget()));
  (void)PumpUntil([] { return false; }, 200'000);
  x_.Key("Control_L", true);
  Press("a");
  x_.Key("Control_L", false);
  for (const char* key : {"m", "o", "s", "s"}) Press(key);
  (void)PumpUntil([] { return false; }, 200'000);
  {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    if (Gtk().CaptureClient(window_->GetHandle(), shot, w, h))
      widgetgui::SaveClientShot(shot, w, h, "sticker_creator_named.png");
  }
  Press("Return");
  CStickerSheet sheet;
  ASSERT_NO_FATAL_FAILURE(ReadWritten(collection_->User("Leaves") / "moss.stk", sheet));
  EXPECT_EQ(std::string(sheet.GetName().ToUtf8().CStr()), "moss");
  EXPECT_FALSE(fs::exists(collection_->User("Leaves") / "Sticker Sheet.stk"));
}

}  // namespace
}  // namespace stickcreategui
