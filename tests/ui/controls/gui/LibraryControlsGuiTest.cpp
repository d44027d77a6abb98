// The gradient setting, the pattern tile and the sticker sheet list over the program's packed
// trees in a real window, pressed through the X test extension: the swatch opens the editor and
// the menu button the gradient menu; the tile tells its owner of a click and a right press; the
// sheet list opens the library's menu and its choice reaches the owner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../StickerLibraryWorld.h"
#include "PackedGuiWorld.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CImWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV3StickerSheetListControl.h"
#include "ui/controls/CKV4GradientControl.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace librarycontrolsgui {
namespace {

// Notes every message id in order. The value starts at -1, which no list index can be, so a test
// can wait for it to reach zero or more.
class Owner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    heard.push_back(id);
    if (id == control_msg::kValueChanged && b != 0) value = *reinterpret_cast<float*>(b);
    return 0;
  }
  size_t Count(uint32_t id) const {
    size_t n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  std::vector<uint32_t> heard;
  float value = -1.0f;
};

// Records each command with its sender. The tests compare the sender's address and never call
// through it.
class Commands : public UiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void*, gCCmdTarget* sender) override {
    sent.push_back({id, sender});
    return 0;
  }
  std::vector<std::pair<uint32_t, gCCmdTarget*>> sent;
};

// Answers each menu with a value, as the user's pick would.
class Menus : public ControlMenuShower {
 public:
  // The answer is sent from inside this call, so a control gets its pick before ShowMenu returns.
  // A first number of 0 means the user picked nothing and only the request is recorded.
  gCStatus ShowMenu(const ControlMenuRequest& request) override {
    shown.push_back(request.menuId);
    if (answer.first != 0 && request.owner != nullptr) {
      (void)request.owner->HandleMessage(control_msg::kPopupCommand, answer.first, answer.second,
                                         1);
    }
    return kStatusOk;
  }
  std::vector<uint32_t> shown;
  std::pair<uint64_t, uint64_t> answer{0, 0};
};

// SetUp registers this target before any sticker library exists. Until a test sets the pointer
// each message gets 0; after that they go to the library's own engine.
class Engine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    return library != nullptr ? library->engine.HandleMessage(id, a, b, flag) : 0;
  }
  stickerlibworld::StickerLibrary* library = nullptr;
};

class LibraryControlsGui : public controlgui::PackedGuiWorld {
 protected:
  void SetUp() override {
    controlgui::PackedGuiWorld::SetUp();
    // A skip or fatal failure in the base returns only from the base's SetUp. Without this check
    // the targets below would be set while active_ is false, and TearDown would never reach
    // DropControls to clear them.
    if (IsSkipped() || HasFatalFailure()) return;
    SetUiHost(&commands_);
    SetControlMenuShower(&menus_);
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&uiTarget_);
  }
  // Runs from the base's TearDown while the window still stands. The controls go first, with all
  // hosts and targets still in place, and then the registrations are undone in the reverse order
  // of SetUp.
  void DropControls() override {
    gradient_.reset();
    pattern_.reset();
    sheetList_.reset();
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetControlMenuShower(nullptr);
    SetUiHost(nullptr);
  }
  // W chooses whose Create builds the tree. A function that returns a value can't use ASSERT, so
  // failures are noted with EXPECT and the caller asserts on the returned pointer.
  template <class W = CWidget>
  CWidget* Place(uint32_t id, int32_t x, int32_t y) {
    CWidget* widget = W::Create(id, nullptr, nullptr);
    EXPECT_NE(widget, nullptr);
    if (widget == nullptr) return nullptr;
    EXPECT_EQ(root_->AddChild(widget, 0), 0u);
    EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
    return widget;
  }
  // Gives a control its widget, owner and id. The tests call it before Attach, so that attaching
  // finds all three set.
  template <class C>
  void Own(C& control, CWidget* widget, uint32_t id) {
    control.SetWidget(widget);
    control.SetOwner(&owner_);
    control.SetControlId(id);
  }

  Commands commands_;
  Menus menus_;
  Engine engine_;
  gCCmdTarget uiTarget_;
  Owner owner_;
  std::unique_ptr<CKV4GradientControl> gradient_;
  std::unique_ptr<CKV4PatternPicker> pattern_;
  std::unique_ptr<CKV3StickerSheetListControl> sheetList_;
};

TEST_F(LibraryControlsGui, TheGradientSwatchOpensTheEditorAndTheButtonItsMenu) {
  CWidget* widget = Place(150240, 20, 20);
  ASSERT_NE(widget, nullptr);
  gradient_ = std::make_unique<CKV4GradientControl>();
  Own(*gradient_, widget, 150240);
  ASSERT_EQ(gradient_->Attach(0), 0u);
  ShowWindow();
  ClickAt(widget->FindChildById(CKV4GradientControl::kSwatchId), {40, 12});
  ASSERT_TRUE(PumpUntil([&] { return !commands_.sent.empty(); })) << "the swatch took no click";
  // A click on the swatch sends the editor command without a sender, while the library command
  // further down names the control.
  EXPECT_EQ(commands_.sent[0].first, CKV4GradientControl::kShowEditor);
  EXPECT_EQ(commands_.sent[0].second, nullptr);
  // Must be set before the click, because Menus answers as soon as it is asked.
  menus_.answer = {CKV4GradientControl::kMenuId, CKV4GradientControl::kLibraryEntry};
  ClickAt(widget->FindChildById(CKV4GradientControl::kMenuButtonId), {12, 12});
  ASSERT_TRUE(PumpUntil([&] { return commands_.sent.size() == 2; })) << "no menu";
  EXPECT_EQ(menus_.shown, (std::vector<uint32_t>{CKV4GradientControl::kMenuId}));
  EXPECT_EQ(commands_.sent[1].first, CKV4GradientControl::kShowLibrary);
  EXPECT_EQ(commands_.sent[1].second, static_cast<gCCmdTarget*>(gradient_.get()));
}

// With hasMenu at 0 a right press is expected to count as a click too: the count goes from 1 to 2
// and no menu is requested.
TEST_F(LibraryControlsGui, APatternTileWithoutMenuTellsItsOwnerOfClicksAndRightPresses) {
  CWidget* widget = Place(150820, 20, 20);
  ASSERT_NE(widget, nullptr);
  pattern_ = std::make_unique<CKV4PatternPicker>();
  Own(*pattern_, widget, 150820);
  CKV4PatternPickerData data;
  data.hasMenu = 0;
  data.caption = gCString(u"Linen");
  ASSERT_EQ(pattern_->Attach(&data), 0u);
  ShowWindow();
  ClickAt(widget, {120, 25});
  ASSERT_TRUE(PumpUntil([&] { return owner_.Count(CKV4PatternPicker::kClicked) == 1; }))
      << "the click never arrived";
  // Button 3 is the right button in X.
  ClickAt(widget, {120, 25}, 3);
  ASSERT_TRUE(PumpUntil([&] { return owner_.Count(CKV4PatternPicker::kClicked) == 2; }))
      << "the right press never arrived";
  EXPECT_TRUE(menus_.shown.empty());
}

TEST_F(LibraryControlsGui, TheSheetListOffersTheLibraryAndTellsTheChoice) {
  // The sheet files carry the header text of the program's string table, and the manager finds
  // its library folder there.
  gCString stringPath;
  ASSERT_EQ(
      stringPath.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()), 0u);
  gCFile stringFile;
  const gCFRef stringRef(stringPath);
  ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
  gCStringTable strings;
  ASSERT_EQ(strings.Load(&stringFile, 1), 0u);
  // Only the string table is exchanged; the other resources set up by the base stay as they are.
  const AppResourceSet before = GetAppResources();
  AppResourceSet set = before;
  set.strings = &strings;
  SetAppResources(&set);
  // Puts the old resources back even when an assertion leaves the test early. It is declared after
  // the string table and so destroyed before it, which keeps the resource set from pointing at a
  // table that is gone.
  struct Restore {
    AppResourceSet set;
    ~Restore() { SetAppResources(&set); }
  } restore{before};
  ScopedTempFolder temp;
  stickerlibworld::StickerLibrary library;
  library.Build(temp.Path(), {{"Nature", "Shells"}, {"Nature", "Leaves"}});
  // Set before Attach, so that the control's questions to the engine already reach this library.
  engine_.library = &library;
  CKV3ResourceCollection& collection = library.host.collection;
  CWidget* widget = Place<CImWidget>(130570, 20, 20);
  ASSERT_NE(widget, nullptr);
  sheetList_ = std::make_unique<CKV3StickerSheetListControl>();
  Own(*sheetList_, widget, 130570);
  ASSERT_EQ(sheetList_->Attach(0), 0u);
  // The menu answer is built from the category's index: the first number is the index plus 100,
  // the second counts items from 100. Category 2 would give 102, with 100 for its first item.
  const uint32_t nature = collection.FindCategory(gCString(u"Nature"));
  // The first item of the category is Leaves (the items are sorted by name).
  menus_.answer = {nature + 100u, 100u};
  ShowWindow();
  ClickAt(widget, {150, 15});
  // The owner's value is still -1 here, so zero or more means that a choice has arrived.
  ASSERT_TRUE(PumpUntil([&] { return owner_.value >= 0.0f; })) << "no choice arrived";
  EXPECT_EQ(menus_.shown, (std::vector<uint32_t>{0xFFFFFFFFu}));
  // The expected number is looked up by folder and name, so the test doesn't depend on where
  // sorting places the sheet.
  EXPECT_EQ(owner_.value, static_cast<float>(library.IndexOf(temp.Path(), "Nature", "Leaves")));
  EXPECT_EQ(owner_.Count(control_msg::kPress), 1u);
  sheetList_.reset();  // before the manager it asks for
  // The library is a local and ends with this test, while the engine target stays registered until
  // DropControls.
  engine_.library = nullptr;
}

}  // namespace
}  // namespace librarycontrolsgui
