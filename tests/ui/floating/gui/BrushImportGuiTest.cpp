// The brush import pane in the real window: rows picked by clicks at the X server, Shift held
// for the second one, select the range between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/PSBrushWriter.h"
#include "ui/controls/CKV2Button.h"
#include "ui/floating/StickerCreatorSupport.h"
#include "ui/floating/stickers/BrushImportIds.h"
#include "ui/floating/stickers/CKV3PSBrushImportPane.h"
#include "ui/floating/stickers/StickerPaneMakers.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace brushimportgui {
namespace {

namespace bw = psbrushwriter;
namespace bii = brush_import_ids;

// OpenPane writes a real brush file into a scratch folder and opens the import pane on it;
// ClickRow then presses rows through the X server and Picked reads the selection back as text.
// Both use pane_, so OpenPane has to come first.
class BrushImportGui : public panegui::PackedPaneGui {
 protected:
  void RemoveTargets() override { pane_.reset(); }
  void OpenPane(int32_t brushes) {
    std::vector<bw::Brush> list(static_cast<size_t>(brushes));
    for (bw::Brush& brush : list) {
      brush.name = u"Dab";
      brush.tip.width = brush.tip.height = 8;
      // One value per pixel: 8 x 8 = 64.
      brush.tip.pixels.assign(64, 200);
    }
    const std::string path = folder_.Path("Dabs.abr").string();
    const std::vector<uint8_t> bytes = bw::WriteV1(2, list);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the pane opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(RegisterStickerPaneMakers(), 0u);
    PaneMaker maker = FindPaneMaker(static_cast<PaneId>(bii::kPane));
    ASSERT_NE(maker, nullptr);
    pane_.reset(dynamic_cast<CKV3PSBrushImportPane*>(maker(static_cast<PaneId>(bii::kPane))));
    ASSERT_NE(pane_, nullptr);
    // pane_ owns the object, so closing the pane must not destroy it too.
    pane_->destroyWhenClosed = 0;
    ASSERT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    gCFPath file(stickcreate::Utf8Text(path));
    ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(&file), &owner_), 0u);
    ASSERT_TRUE(Shown(*pane_));
  }
  // The wait's condition never holds, so it pumps for its whole period and the click is handled
  // before the caller goes on.
  void ClickRow(int32_t row) {
    Click(ScreenPoint(*pane_, pane_->RowButtons()[row]->GetWidget()));
    (void)PumpUntil([] { return false; }, 200'000);
  }
  std::string Picked() {
    std::string marks;
    for (int32_t i = 0; i < pane_->RowButtons().Count(); ++i)
      marks += pane_->IsSelected(i) ? 'x' : '.';
    return marks;
  }

  gCCmdTarget owner_;
  stickcreate::ScratchFolder folder_{"brushgui"};
  std::unique_ptr<CKV3PSBrushImportPane> pane_;
};

TEST_F(BrushImportGui, AShiftClickPicksTheRangeFromTheRowPickedBefore) {
  OpenPane(4);
  ClickRow(0);
  ASSERT_TRUE(PumpUntil([&] { return Picked() == "x..."; })) << Picked();
  // Shift is let go only after ClickRow has pumped, so it is still down when the click is handled.
  x_.Key("Shift_L", true);
  ClickRow(2);
  x_.Key("Shift_L", false);
  EXPECT_TRUE(PumpUntil([&] { return Picked() == "xxx."; })) << Picked();
}

}  // namespace
}  // namespace brushimportgui
