// The Photoshop brush import pane over the packed trees and brush files of our own writer: its
// rows, the picking rules, the keys, and the presets OK makes of the picked brushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PackedFloatingWorld.h"
#include "StickerCreatorSupport.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/PSBrushWriter.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/BrushImportIds.h"
#include "ui/floating/stickers/CKV3PSBrushImportPane.h"
#include "ui/floating/stickers/StickerPaneMakers.h"
#include "ui/panes/PaneRegistry.h"

namespace brushpanetest {
namespace {

namespace bw = psbrushwriter;
namespace fs = std::filesystem;
namespace bii = brush_import_ids;

// A tip of side * side pixels that all hold one value: Square(8, 200) gives 64 bytes of 200. The
// writer gets its size from width and height, so both must agree with the length of the pixel
// array.
bw::Tip Square(int32_t side, uint8_t value) {
  bw::Tip tip;
  tip.width = tip.height = side;
  tip.pixels.assign(static_cast<size_t>(side * side), value);
  return tip;
}

// The defaults give an 8 by 8 tip, which is large enough to become a preset; the tests pass a side
// of 2 for one that is not. An empty name is allowed and makes the import name the brush after its
// file.
bw::Brush Named(const char16_t* name, int32_t side = 8, uint8_t value = 200) {
  bw::Brush brush;
  brush.name = name;
  brush.tip = Square(side, value);
  return brush;
}

// Each test writes a brush file into folder_, opens it with Open() and then reads the pane back as
// short strings: Names() for the labels, Picked() and PickOnly() for the selection as one 'x' or
// '.' per row. Message boxes land in boxes_, while errors shown through the host are counted in
// host_.errors.
class BrushImportPaneTest : public floatingpacked::PackedFloatingWorld {
 protected:
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    // The host is installed as a bare pointer to a member of this fixture, so TearDown must take
    // it out again before boxes_ is destroyed.
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(RegisterStickerPaneMakers(), 0u);
  }
  // The order matters. The pane was created under root_ and owner_, so it has to go while the
  // packed world still stands; left to the member destructors, it would outlive the base class's
  // TearDown.
  void TearDown() override {
    pane_.reset();
    SetMessageBoxHost(nullptr);
    PackedFloatingWorld::TearDown();
  }
  // Writes the bytes in binary mode, so no line ending is translated, and replaces a file of the
  // same name. The stream closes on return, so the pane that opens the path finds the whole file.
  std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder_.Path(name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Replaces the pane of an earlier call, takes a new one from the registered maker, creates it
  // and opens it on the file. The result belongs to pane_ and is good until the next Open() or
  // reset; null means that there was no maker or that it made another type. The path travels as
  // the address of a local, so it is valid only during the pane's own Open().
  CKV3PSBrushImportPane* Open(const std::string& path) {
    pane_.reset();
    PaneMaker maker = FindPaneMaker(static_cast<PaneId>(bii::kPane));
    EXPECT_NE(maker, nullptr);
    if (maker == nullptr) return nullptr;
    pane_.reset(dynamic_cast<CKV3PSBrushImportPane*>(maker(static_cast<PaneId>(bii::kPane))));
    if (pane_ == nullptr) return nullptr;
    // The unique_ptr owns the pane and the tests still question it after Dismiss(), so closing
    // must not delete it.
    pane_->destroyWhenClosed = 0;
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    gCFPath file(stickcreate::Utf8Text(path));
    EXPECT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(&file), &owner_), 0u);
    return pane_.get();
  }
  // Joins the row labels in list order with commas, such as "Leaf,Soft002,Twig". A row without a
  // label adds an empty entry, so the commas still show how many rows there are.
  std::string Names() {
    std::string names;
    for (int32_t i = 0; pane_ != nullptr && i < pane_->GetListWidget()->GetChildCount(); ++i) {
      gCString text;
      if (auto* label = dynamic_cast<CTxWidget*>(
              pane_->GetListWidget()->GetChild(i)->FindChildById(bii::kName)))
        label->GetText(text);
      names += (i > 0 ? "," : "") + std::string(text.ToUtf8().CStr());
    }
    return names;
  }
  std::string Picked() {
    std::string marks;
    for (int32_t i = 0; i < pane_->RowButtons().Count(); ++i)
      marks += pane_->IsSelected(i) ? 'x' : '.';
    return marks;
  }
  // Sets just the rows the string covers, clearing those marked '.'. Rows past its end keep their
  // state, so the string should be as long as the list.
  void PickOnly(const std::string& marks) {
    for (size_t i = 0; i < marks.size(); ++i)
      pane_->SetSelected(static_cast<int32_t>(i), marks[i] == 'x');
  }
  // OnKeyDown gets only the key code, so Ctrl has to be down in the application's own key state
  // first. Drain() lets the injected press arrive before the call, and the release after it, so
  // that later clicks don't see Ctrl held. The answer is 2 for a key the pane handled and 0 for
  // one it did not.
  gCStatus CtrlKey(uint32_t key) {
    backend_.InjectKey(plat::vk::Control, true);
    Drain();
    CWidget* handled = nullptr;
    const gCStatus answer = pane_->OnKeyDown(nullptr, handled, key);
    backend_.InjectKey(plat::vk::Control, false);
    Drain();
    return answer;
  }
  // Sorted because a directory iterator promises no order. The comparison is by character, so
  // "Leaf 1.kpr" comes before "Leaf.kpr": a space sorts before a dot. The folder must exist, or
  // the iterator throws.
  std::vector<std::string> PresetFiles(const fs::path& where) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  stickcreate::ScratchFolder folder_{"brushpane"};
  gCHeadlessMessageBoxes boxes_;
  std::unique_ptr<CKV3PSBrushImportPane> pane_;
};

TEST_F(BrushImportPaneTest, RowsShowEveryBrushWithItsNameAndItsTipDarkOnLight) {
  const std::string path =
      WriteFile("Soft.abr", bw::WriteV1(2, {Named(u"Leaf"), Named(u""), Named(u"Twig", 6, 255)}));
  ASSERT_NE(Open(path), nullptr);
  ASSERT_EQ(pane_->Brushes().size(), 3u);
  // The nameless brush takes the file's name without its extension and its own place in the list
  // in three digits. It is second, hence Soft002, though it is the first one without a name.
  EXPECT_EQ(Names(), "Leaf,Soft002,Twig");
  EXPECT_EQ(pane_->RowButtons().Count(), 3);
  EXPECT_EQ(Picked(), "...");
  // Child 2 is Twig, whose tip is filled with 255, the value that must turn into opaque black in
  // the row's picture.
  auto* tip =
      dynamic_cast<CImWidget*>(pane_->GetListWidget()->GetChild(2)->FindChildById(bii::kTip));
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->GetImage(), nullptr);
  CImNav nav(tip->GetImage());
  ASSERT_TRUE(nav.IsLocked());
  EXPECT_EQ(nav.Row(2)[2], 0xFF000000u);  // a full tip pixel shows black
  // Rows follow each other a pixel apart.
  CWidget* first = pane_->GetListWidget()->GetChild(0);
  EXPECT_EQ(pane_->GetListWidget()->GetChild(1)->GetPosition().y, first->GetHeight() + 1);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(BrushImportPaneTest, BadAndMissingFilesGiveAnEmptyListAndOnlyBadOnesAreReported) {
  // The first two bytes are the version, high byte first: {0, 5} is version 5 and {0, 0} is
  // version 0, and the reader takes neither.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t reports;
  } cases[] = {{"Five.abr", {0, 5, 0, 1}, 1}, {"Zero.abr", {0, 0}, 1}};
  // boxes_ keeps its boxes from one Open() to the next, so this is a running total: 1 after
  // Five.abr, 2 after Zero.abr and still 2 after the missing file.
  size_t reported = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(WriteFile(c.name, c.bytes)), nullptr);
    EXPECT_EQ(pane_->RowButtons().Count(), 0);
    reported += c.reports;
    EXPECT_EQ(boxes_.Shown().size(), reported);
  }
  ASSERT_NE(Open(folder_.Path("Missing.abr").string()), nullptr);
  EXPECT_EQ(pane_->RowButtons().Count(), 0);
  EXPECT_EQ(boxes_.Shown().size(), reported);  // a missing file is just an empty list
  EXPECT_EQ(CtrlKey('a'), 2);                  // handled on an empty list too
}

TEST_F(BrushImportPaneTest, AFileTheUserMayOnlyReadImports) {
  const std::string path = WriteFile("Locked.abr", bw::WriteV1(2, {Named(u"Leaf")}));
  // With write permission gone, a reader that asked for more than read access would fail to open
  // the file.
  fs::permissions(path, fs::perms::owner_read);
  ASSERT_NE(Open(path), nullptr);
  // Some platforms refuse to delete a read-only file, so the permission comes back once the pane
  // has read it.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(), "Leaf");
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(BrushImportPaneTest, ClicksPickRowsByCtrlShiftAndAlone) {
  std::vector<bw::Brush> ten(10, Named(u"Dab"));
  ASSERT_NE(Open(WriteFile("Ten.abr", bw::WriteV1(2, ten))), nullptr);
  ASSERT_EQ(pane_->RowButtons().Count(), 10);
  // With Shift the range runs from the clicked row to the nearest picked row above it, or else
  // below it, and drops picks outside. In the first case row 2 is the anchor for a click on 7, so
  // 2 to 7 are picked and row 9 is let go. Ctrl flips the one row and leaves the rest, and a plain
  // click leaves just its own row.
  const struct {
    const char* before;
    int32_t row;
    bool ctrl, shift;
    const char* after;
  } cases[] = {
      {"..x......x", 7, false, true, "..xxxxxx.."},  // the anchor above wins
      {".........x", 3, false, true, "...xxxxxxx"},  // else the one below
      {"..........", 4, false, true, "....x....."}, {"..x.x.....", 4, true, false, "..x......."},
      {"..x.......", 6, true, false, "..x...x..."}, {"..xx.x....", 8, false, false, "........x."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    PickOnly(c.before);
    pane_->ClickRow(c.row, c.ctrl, c.shift);
    EXPECT_EQ(Picked(), c.after);
  }
  // A real press with Shift held reads the keys from the application.
  PickOnly("..x.......");
  // ClickRow() was told the keys above; here the pane must find Shift by itself. With row 2 as
  // anchor, a press on row 5 picks 2 to 5.
  backend_.InjectKey(plat::vk::Shift, true);
  Drain();
  EXPECT_EQ(pane_->OnControlChanged(pane_->RowButtons()[5], 0), 0);  // not reported as handled
  backend_.InjectKey(plat::vk::Shift, false);
  Drain();
  EXPECT_EQ(Picked(), "..xxxx....");
  // The capital letter works like the small one used on the empty list.
  EXPECT_EQ(CtrlKey('A'), 2);
  EXPECT_EQ(Picked(), "xxxxxxxxxx");
  // Key 4 with Ctrl clears the whole selection and is answered as handled too.
  EXPECT_EQ(CtrlKey(4), 2);
  EXPECT_EQ(Picked(), "..........");
  EXPECT_EQ(CtrlKey('z'), 0);
  CWidget* handled = nullptr;
  EXPECT_EQ(pane_->OnKeyDown(nullptr, handled, 'a'), 0);  // without Ctrl
}

// Both Leaf brushes want the same file, so the second becomes "Leaf 1". The name "../../Soft"
// loses its dots and slashes, which keeps its preset inside the target folder. The unpicked brush
// leaves no file.
TEST_F(BrushImportPaneTest, PresetsAreNamedFromTheBrushesAndNumberedWhenTaken) {
  ASSERT_NE(Open(WriteFile("Set.abr", bw::WriteV1(2, {Named(u"Leaf"), Named(u"Leaf"),
                                                      Named(u"../../Soft"), Named(u"Skipped")}))),
            nullptr);
  PickOnly("xxx.");
  const fs::path out = folder_.Path("presets");
  fs::create_directories(out);
  // The closing slash marks the text as a folder path.
  gCFolderRef target(stickcreate::Utf8Text(out.string() + "/"));
  // The answer is the number of picked brushes that gave no preset.
  EXPECT_EQ(pane_->MakePresets(target), 0);
  EXPECT_EQ(PresetFiles(out), (std::vector<std::string>{"Leaf 1.kpr", "Leaf.kpr", "Soft.kpr"}));
  for (const std::string& name : PresetFiles(out)) {
    EXPECT_GT(fs::file_size(out / name), 0u);
  }
}

TEST_F(BrushImportPaneTest, ABrushWithoutAUsableTipMakesNoPresetAndCountsAsFailed) {
  // A 2 by 2 tip is too small for a preset, while the 8 by 8 and 12 by 12 tips around it are
  // accepted.
  bw::Brush tiny = Named(u"Tiny", 2);
  ASSERT_NE(
      Open(WriteFile("Mixed.abr", bw::WriteV1(2, {Named(u"Good"), tiny, Named(u"Also", 12)}))),
      nullptr);
  ASSERT_EQ(pane_->RowButtons().Count(), 3);
  PickOnly("xxx");
  const fs::path out = folder_.Path("mixed");
  fs::create_directories(out);
  // One failure is counted and the run goes on: Also comes after Tiny and still gets its file.
  EXPECT_EQ(pane_->MakePresets(gCFolderRef(stickcreate::Utf8Text(out.string() + "/"))), 1);
  // The tiny brush would otherwise carry the sheet of the brush before it.
  EXPECT_EQ(PresetFiles(out), (std::vector<std::string>{"Also.kpr", "Good.kpr"}));
}

TEST_F(BrushImportPaneTest, CancelAndOkWithoutPresetsJustClose) {
  ASSERT_NE(Open(WriteFile("One.abr", bw::WriteV1(2, {Named(u"Leaf")}))), nullptr);
  EXPECT_NE(pane_->GetTransformWidget()->IsVisible(), 0u);
  EXPECT_EQ(pane_->Dismiss(0), 0u);
  EXPECT_EQ(pane_->GetTransformWidget()->IsVisible(), 0u);
  // A dismissed pane is hidden, so the OK half starts again with a new pane.
  ASSERT_NE(Open(WriteFile("One.abr", bw::WriteV1(2, {Named(u"Leaf")}))), nullptr);
  PickOnly("x");
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);  // no preset manager: nothing is made
  EXPECT_EQ(pane_->GetTransformWidget()->IsVisible(), 0u);
  EXPECT_TRUE(boxes_.Shown().empty());
}

// OK with the preset manager of the program: the presets land in the sticker spray's own folder
// (no tool presets pane shows a category), the failures are reported once, and a list with
// nothing picked makes nothing.
TEST_F(BrushImportPaneTest, OkWritesThePickedPresetsIntoTheSprayFolderAndReportsFailuresOnce) {
  // The program folder is a global that other tests read too, so the old value is put back at the
  // end.
  const gCString oldProgram = CoreFolders().programFolder;
  fs::create_directories(folder_.Path("program"));
  CoreFolders().programFolder = stickcreate::Utf8Text(folder_.Path("program").string() + "/");
  CKV3FileLocationManager locations;
  ASSERT_EQ(locations.Init(), kStatusOk);
  // The global managers get the addresses of two locals, which is why both pointers must be
  // cleared before this test returns.
  GetUiDataManagers().SetFileLocations(&locations);
  CKV3PresetManager presets;
  GetUiDataManagers().SetPresets(&presets);
  CKV3ResourceCollection* spray = presets.GetToolCollection(bii::kStickerSprayCommand, 1);
  ASSERT_NE(spray, nullptr);
  ASSERT_NE(spray->GetUserRoot(), nullptr);
  gCString rootText;
  spray->GetUserRoot()->GetPath(&rootText);
  const fs::path root(rootText.ToUtf8().CStr());
  // PresetFiles() throws on a folder that does not exist, so the root is made before the first
  // listing.
  fs::create_directories(root);
  const std::vector<std::string> before = PresetFiles(root);
  ASSERT_NE(Open(WriteFile("Ok.abr",
                           bw::WriteV1(2, {Named(u"Spruce"), Named(u"Tiny", 2), Named(u"Fern")}))),
            nullptr);
  // Spruce succeeds, Tiny fails for its small tip and Fern is not picked: one new file and one
  // error.
  PickOnly("xx.");
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  std::vector<std::string> made = PresetFiles(root);
  // Counted against the earlier listing, because the folder may already hold presets.
  EXPECT_EQ(made.size(), before.size() + 1);
  EXPECT_TRUE(std::find(made.begin(), made.end(), "Spruce.kpr") != made.end());
  EXPECT_EQ(host_.errors, (std::vector<uint32_t>{kStatusCreateFailed}));
  ASSERT_NE(Open(WriteFile("Ok.abr", bw::WriteV1(2, {Named(u"Pine")}))), nullptr);
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);  // nothing picked
  EXPECT_EQ(PresetFiles(root).size(), made.size());
  EXPECT_EQ(host_.errors.size(), 1u);
  std::error_code ignored;
  // Nothing here ties the user root to the scratch folder, so the preset is removed by hand. The
  // error code overload does not throw if the file is already gone.
  fs::remove(root / "Spruce.kpr", ignored);
  // The pane goes first, while the managers it was opened with are still registered.
  pane_.reset();
  GetUiDataManagers().SetPresets(nullptr);
  GetUiDataManagers().SetFileLocations(nullptr);
  CoreFolders().programFolder = oldProgram;
}

TEST_F(BrushImportPaneTest, ADarkTintLightensTheRowButtonsAndALightOneColoursThem) {
  ASSERT_NE(Open(WriteFile("Tint.abr", bw::WriteV1(2, {Named(u"Leaf"), Named(u"Fern")}))), nullptr);
  // The two dark tints, 0xFF101018 and black, are replaced by the light button colour; the mid and
  // white tints reach the buttons unchanged.
  const struct {
    uint32_t tint, buttons;
  } cases[] = {{0xFF101018u, bii::kLightButtons},
               {0xFF8090A0u, 0xFF8090A0u},
               {0xFF000000u, bii::kLightButtons},
               {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tint);
    EXPECT_EQ(pane_->ApplyValueToControls(c.tint), 0u);
    for (CKV2Button* button : pane_->RowButtons()) {
      auto* widget = dynamic_cast<CCoWidget*>(button->GetWidget());
      ASSERT_NE(widget, nullptr);
      uint32_t colour = 0;
      EXPECT_EQ(widget->GetColour(colour), c.buttons);
    }
  }
}

TEST_F(BrushImportPaneTest, GoldenListWithTwoRowsPicked) {
  bw::Brush ring = Named(u"Ring", 40, 0);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // d is the squared distance from (20, 20), which avoids a square root. Values between 100
      // and 300 form a ring from radius 10 to about 17.3: (32, 20) gives 144 and is painted, while
      // the centre with 0 and (38, 20) with 324 stay empty.
      const int32_t dx = x - 20, dy = y - 20, d = dx * dx + dy * dy;
      ring.tip.pixels[static_cast<size_t>(y * 40 + x)] = d > 100 && d < 300 ? 255 : 0;
    }
  // Tips of 30, 40 and 20 pixels put three different sizes into one golden picture.
  ASSERT_NE(Open(WriteFile("Golden.abr", bw::WriteV1(2, {Named(u"Leaf", 30, 180), ring,
                                                         Named(u"Square", 20, 255)}))),
            nullptr);
  PickOnly("x.x");
  pane_->GetRootWidget()->Update();
  EXPECT_TRUE(Matches("brush_import_two_picked.png"));
}

}  // namespace
}  // namespace brushpanetest
