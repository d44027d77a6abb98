// The library kinds over the test's collection: their buttons in the recent view, what a click
// on a cell does, the gradient chooser saving gradients handed to it, the swatch file chooser's
// chips and the custom picker library's toolbox entry and create button.
#include <algorithm>
#include <filesystem>

#include "LibraryPaneWorld.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/CCoWidget.h"
#include "tools/respack/StringSource.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/LibraryChooserPanes.h"
#include "ui/panels/LibraryImagePanes.h"
#include "ui/panels/LibraryToolbox.h"

namespace librarypanetest {
namespace {

namespace rp = resource_pane_ids;
namespace li = library_ids;
namespace fs = std::filesystem;

uint32_t LibraryGradientTest(gCStream* file, CKV3ResourceCategory*) { return IsGradientFile(file); }

// Writes a gradient file of that name with our own writer.
void LibraryGradientFile(const std::string& path, const char16_t* name) {
  // Makes the category folder too, so a test can name a path in a folder that does not exist yet.
  fs::create_directories(fs::path(path).parent_path());
  CGradientDef gradient;
  ASSERT_EQ(gradient.SetName(gCString(name)), kStatusOk);
  gCString target;
  (void)target.AssignUtf8(path.c_str());
  ASSERT_EQ(SaveFileAtomically(target,
                               [&](gCStream& out) {
                                 return WriteGradientFile(gradient, &out, GradientColours{});
                               }),
            kStatusOk);
}

// Opens a pane of the kind and returns the enabled state of the given buttons as one flat list:
// all of them in the first category's view, then all again in the recent view. Two buttons
// therefore give four values.
template <typename Kind>
struct EnabledInRecent {
  static std::vector<bool> Of(LibraryWorld& world, std::vector<uint32_t> buttons) {
    OverCollection<Kind>* pane = world.template Open<Kind>();
    std::vector<bool> out;
    // An empty list cannot equal what a caller expects, so a pane that fails to open fails the
    // comparison too.
    if (pane == nullptr) return out;
    // The world must hold at least one category, since the first is used without a check. The cast
    // gives both entries the same type, which a braced list in a range for needs.
    for (int32_t view :
         {static_cast<int32_t>(world.Collection().GetCategoryAt(0)->GetId()), rp::kViewRecent}) {
      EXPECT_EQ(pane->SelectView(view, 0), kStatusOk);
      for (uint32_t id : buttons) {
        CKV2Control* control = pane->FindControl(id);
        EXPECT_NE(control, nullptr) << id;
        // A missing button counts as off, which keeps the later values in their places in the
        // list.
        out.push_back(control != nullptr && control->IsEnabled() != 0);
      }
    }
    return out;
  }
};

TEST_F(LibraryWorld, EveryKindsImportButtonIsOffInTheRecentViewAndItsMenuButtonStaysOn) {
  // One image is enough to give the collection the category that the helper looks up.
  Png(user_ + "Set/a.png", 30, 30, 0xFF808080u);
  // Per kind: the buttons in a category view, then in the recent view.
  EXPECT_EQ(EnabledInRecent<CKV3GrainPane>::Of(*this, {li::kGrainImport, li::kGrainMenuButton}),
            (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(
      EnabledInRecent<CKV4PatternPane>::Of(*this, {li::kPatternImport, li::kPatternMenuButton}),
      (std::vector<bool>{true, true, false, true}));
  // The picker library has a third button: create goes off together with import, and only the menu
  // button stays on.
  EXPECT_EQ(EnabledInRecent<CKV3CustomPickerPane>::Of(
                *this, {li::kPickerImport, li::kPickerCreate, li::kPickerMenuButton}),
            (std::vector<bool>{true, true, true, false, false, true}));
  EXPECT_EQ(EnabledInRecent<CKV4GradientCollectionPane>::Of(
                *this, {li::kGradientLoad, li::kGradientMenuButton}),
            (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(EnabledInRecent<CKV4SampleCollectionPane>::Of(
                *this, {li::kSampleImport, li::kSampleMenuButton}),
            (std::vector<bool>{true, true, false, true}));
}

// Two clicks on the same cell, 100 ms apart, make the double click, and the owner must be told
// exactly once.
TEST_F(LibraryWorld, ThePatternChooserHandsTheDoubleClickedFileToItsOwner) {
  Png(user_ + "Tiles/brick.png", 30, 30, 0xFF804020u);
  Png(user_ + "Tiles/weave.png", 30, 30, 0xFF204080u);
  auto* pane = Open<CKV4PatternPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  EXPECT_EQ(pane->columns, 2);
  EXPECT_EQ(Click(*pane, pane->ItemControls()[1]), 2);
  Advance(100);
  EXPECT_EQ(Click(*pane, pane->ItemControls()[1]), 2);
  const auto told = owner_.Of(rp::kMsgChosen);
  ASSERT_EQ(told.size(), 1u);
  // The message's second argument carries a pointer to the file reference, from which the full
  // path is read back.
  gCString path;
  reinterpret_cast<const gCFRef*>(told[0].b)->GetPath(&path);
  EXPECT_EQ(LibUtf8(path), user_ + "Tiles/weave.png");
}

TEST_F(LibraryWorld, AnImageThatCannotBeReadLeavesItsCellOutOrEmpty) {
  Png(user_ + "Set/good.png", 30, 30, 0xFF808080u);
  Png(user_ + "Set/bad.png", 30, 30, 0xFF808080u);
  // A PNG signature is 8 bytes, so 12 keep it and the first chunk's length field. The file still
  // passes as a PNG by its start but has no image data.
  fs::resize_file(user_ + "Set/bad.png", 12);  // the signature stays, the image goes
  auto* grains = Open<CKV3GrainPane>();
  ASSERT_NE(grains, nullptr);
  // The unreadable file remains among the items while it has no control, so item counts and
  // control counts may differ.
  EXPECT_EQ(ItemNames(*grains), (std::vector<std::string>{"bad", "good"}));
  EXPECT_EQ(grains->ItemControls().Count(), 1) << "a grain that cannot load gives no cell";
}

// Hands over five gradients whose names cover a file that exists, a temporary name, an empty name,
// a repeat and a name that cannot be a file name.
TEST_F(LibraryWorld, TheGradientChooserShowsOneGradientARowAndSavesWhatItIsHanded) {
  LibraryGradientFile(user_ + "Warm/Dawn.kgr", u"Dawn");
  UseCollection(LibraryGradientTest);
  auto* pane = Open<CKV4GradientCollectionPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 1);
  EXPECT_EQ(pane->columns, 1);
  CWidget* preview = pane->ItemControls()[0]->GetWidget()->FindChildById(li::kGradientPreview);
  ASSERT_NE(dynamic_cast<CImWidget*>(preview), nullptr);
  EXPECT_NE(dynamic_cast<CImWidget*>(preview)->GetImage(), nullptr) << "the preview was drawn";

  // This vector owns the gradients and the array below only borrows them, so it has to outlive the
  // message.
  std::vector<std::unique_ptr<CGradientDef>> made;
  gCArray<CGradientDef*> handed;
  const std::u16string unwritable = std::u16string(u"a/b");
  for (const char16_t* name : {u"Dawn", u"$$$temp", u"", u"Dawn", u"a/b"}) {
    made.push_back(std::make_unique<CGradientDef>());
    ASSERT_EQ(made.back()->SetName(gCString(name)), kStatusOk);
    ASSERT_EQ(handed.Add(made.back().get()), kStatusOk);
  }
  host_.errors.clear();
  EXPECT_EQ(pane->HandleMessage(li::kMsgGradientsReceived, 0, LP(&handed), 1), 2);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(user_ + "Warm"))
    files.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order. After sorting, "Dawn 2.kgr" stands before
  // "Dawn.kgr" because a space sorts before a dot.
  std::sort(files.begin(), files.end());
  // Numbering starts at 2 beside the file already there, so the two new Dawns become 2 and 3. The
  // temporary and the empty name both fall back to Gradients, and the second of these gets a
  // number.
  EXPECT_EQ(files, (std::vector<std::string>{"Dawn 2.kgr", "Dawn 3.kgr", "Dawn.kgr",
                                             "Gradients 2.kgr", "Gradients.kgr"}));
  ASSERT_EQ(host_.errors.size(), 1u) << "one error lists every name that failed";
  EXPECT_EQ(host_.errors[0].first, 16u);
  EXPECT_EQ(host_.errors[0].second, u"These gradients could not be saved, a/b");
  // One file was there and four of the five were saved; the name with the slash adds none.
  EXPECT_EQ(Collection().GetCategoryAt(0)->CountNow(), 5) << "the category was scanned again";
}

// The swatch chip of the swatch panel's tree, built in code.
class ChipSamples : public CKV4SampleCollectionPane {
 protected:
  // Only the chip is replaced, by a plain 40 by 20 widget whose size decides the places checked
  // below; other ids still load from the base class.
  CWidget* LoadWidget(uint32_t id) override {
    if (id != li::kSwatchChip) return CKV4SampleCollectionPane::LoadWidget(id);
    auto* chip = new CCoWidget();
    (void)chip->SetSize(40, 20, 0);
    return chip;
  }
};

TEST_F(LibraryWorld, TheSwatchChooserListsTheChosenFilesSwatchesInRowsOfChips) {
  {
    // The swatch writer reads its header texts from the program's own table.
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseStringSource("swatch texts",
                                  "281 \"SwatchFileHeader\" \"Kolvane Swatches\"\n"
                                  "266 \"SwatchVersionPrefix\" \"Kolvane Swatch Version \"\n",
                                  &entries, &error))
        << error;
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    // Writing leaves the position at the end, so the file is rewound before the table reads it.
    ASSERT_EQ(file.Rewind(), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&file, 1), 0u);
  }
  CKV3SwatchManager swatches;
  // The registered manager is a local, so the registration is cleared at the end of the test
  // before it goes out of scope.
  GetUiDataManagers().SetSwatches(&swatches);
  SwatchList list;
  // Seven is one more than a row holds, which forces a second row. The colours differ only in the
  // last byte, from 0x30 to 0x36, so each chip can be told apart.
  for (uint32_t i = 0; i < 7; ++i) {
    list.push_back(std::make_unique<CKV3SwatchInfo>(0));
    list.back()->colour = 0x102030u + i;
  }
  fs::create_directories(user_ + "Sets");
  gCString target;
  (void)target.AssignUtf8((user_ + "Sets/seven.swatches").c_str());
  ASSERT_EQ(SaveFileAtomically(
                target, [&](gCStream& out) { return swatches.WriteSwatches(0, &out, &list); }),
            kStatusOk);
  UseCollection(
      [](gCStream* s, CKV3ResourceCategory*) { return CKV3SwatchManager::IsSwatchStream(s); });
  auto* pane = Open<ChipSamples>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 1);
  EXPECT_EQ(Click(*pane, pane->ItemControls()[0]), 2);
  CWidget* chips = pane->GetSwatchContent();
  ASSERT_EQ(chips->GetChildCount(), 7);
  // 278 wide: chips of 40 with 5 between fit six to a row (the sixth ends at 270 + 5 <= 278,
  // a seventh would end at 315).
  std::vector<IPoint> places;
  // A widget added last stands first among its parent's children.
  for (int32_t i = 6; i >= 0; --i) places.push_back(chips->GetChild(i)->GetPosition());
  // Each step right is 40 + 5 = 45, so the sixth chip starts at 5 + 5 * 45 = 230. The second row
  // starts at 5 + 20 + 5 = 30.
  EXPECT_EQ(places,
            (std::vector<IPoint>{{5, 5}, {50, 5}, {95, 5}, {140, 5}, {185, 5}, {230, 5}, {5, 30}}));
  uint32_t colour = 0;
  // Child 0 is the chip added last, for i = 6: 0x102030 + 6 = 0x102036, shown with full alpha
  // although the swatch was given none.
  EXPECT_EQ(dynamic_cast<CCoWidget*>(chips->GetChild(0))->GetColour(colour), 0xFF102036u);
  // The second row's top, a chip's height and the bottom gap make 55, so the content is exactly as
  // tall as its rows need.
  EXPECT_EQ(chips->GetHeight(), 30 + 20 + 5);
  // A file that went leaves the chips empty and says why.
  fs::remove(user_ + "Sets/seven.swatches");
  host_.errors.clear();
  // The target still names the removed file, so the load fails after chips were already on show;
  // the old ones must not stay.
  pane->ShowSwatches(target);
  EXPECT_EQ(chips->GetChildCount(), 0);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].second, u"The file or folder could not be found.");
  GetUiDataManagers().SetSwatches(nullptr);
}

class LibraryFakeToolbox final : public LibraryToolbox {
 public:
  // Keeps each picker as "category/item" and refuses one it already holds, which lets the test
  // provoke the pane's error by adding twice.
  gCStatus AddPicker(const gCString& category, const gCString& item) override {
    const std::string key = LibUtf8(category) + "/" + LibUtf8(item);
    for (const std::string& held : added)
      if (held == key) return kStatusDuplicateKey;
    added.push_back(key);
    return kStatusOk;
  }
  std::vector<std::string> added;
};

TEST_F(LibraryWorld, ACustomPickerGoesIntoTheToolboxOnceAndTheCreateButtonNamesTheCategory) {
  Png(user_ + "Mine/ring.png", 30, 30, 0xFF808080u);
  LibraryFakeToolbox toolbox;
  SetLibraryToolbox(&toolbox);
  auto* pane = Open<CKV3CustomPickerPane>();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->menuVariant, 1u);
  ASSERT_EQ(pane->ShowItemMenu(0), kStatusOk);
  EXPECT_EQ(Shown().back().first, "Add to Toolbox");
  // The first round adds the picker. The second gets the duplicate status, so one entry and one
  // error remain after both.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(pane->HandleMessage(rp::kMsgMenuChoice, rp::kItemMenuAlternate, rp::kToolboxEntry, 1),
              2);
  EXPECT_EQ(toolbox.added, std::vector<std::string>{"Mine/ring"});
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, 24u);
  EXPECT_EQ(host_.errors[0].second, u"The preset could not be added to the toolbox.");
  // The toolbox is a local too, so it is withdrawn as soon as the part that needs it is done.
  SetLibraryToolbox(nullptr);

  host_.sent.clear();
  EXPECT_EQ(Click(*pane, pane->FindControl(li::kPickerCreate)), 2);
  ASSERT_EQ(host_.Ids(), std::vector<uint32_t>{li::kCmdCreatePickerForCategory});
  gCString folder;
  static_cast<gCFolderRef*>(host_.sent[0].parameters)->GetPath(&folder);
  // Searching backwards from position 0 can match only at the start, so this checks that the path
  // begins with the category's folder.
  EXPECT_EQ(LibUtf8(folder).rfind(user_ + "Mine", 0), 0u) << LibUtf8(folder);
  // The same from the library menu's entry, and nothing in the recent view.
  host_.sent.clear();
  EXPECT_EQ(pane->HandleMessage(rp::kMsgMenuChoice, li::kPickerMenu, li::kCreatePickerEntry, 1), 2);
  EXPECT_EQ(host_.Ids().size(), 1u);
  // The recent view is no category and has no folder to name, so the entry must not send the
  // command there.
  ASSERT_EQ(pane->SelectView(rp::kViewRecent, 0), kStatusOk);
  host_.sent.clear();
  (void)pane->HandleMessage(rp::kMsgMenuChoice, li::kPickerMenu, li::kCreatePickerEntry, 1);
  // Other commands may be sent; only the create command is ruled out.
  for (uint32_t id : host_.Ids()) EXPECT_NE(id, li::kCmdCreatePickerForCategory);
}

}  // namespace
}  // namespace librarypanetest
