// The sticker sheet list over the program's tree and a real sticker manager: its label, the
// sheet shown by index or as the sticker spray tool's current one, the menu of the sheet library
// built afresh at each opening (none for a press released elsewhere or taken over by the
// owner), and the choice told to the owner or refused with the load text when it names no known
// sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PackedWorld.h"
#include "RowFakes.h"
#include "StickerLibraryWorld.h"
#include "WindowShot.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV3StickerSheetListControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace controltest {
namespace sticker_sheet_test {
namespace {

using S = CKV3StickerSheetListControl;
namespace fs = std::filesystem;

class SheetWorld : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    SetControlMenuShower(&menus_);
    SetEngineCommandTarget(&library_.engine);
    SetUICommandTarget(&uiTarget_);
    SetMessageBoxHost(&boxes_);
    library_.Build(
        temp_.Path(),
        {{"Nature", "Leaves"}, {"Nature", "Shells"}, {"Night", "stars"}, {"Night", "Moons"}},
        {{"Night", "Comets"}});
    ASSERT_EQ(library_.manager.LibrarySheets().Count(), 4);
    widget_ = CImWidget::Create(130570, nullptr, nullptr);
    ASSERT_NE(widget_, nullptr);
    ASSERT_EQ(root_->AddChild(widget_, 0), 0u);
    ASSERT_EQ(widget_->SetPosition(10, 10, 0), 0u);
    control_ = std::make_unique<S>();
    control_->SetWidget(widget_);
    control_->SetOwner(&owner_);
    control_->SetControlId(130570);
    ASSERT_EQ(control_->Attach(0), 0u);
  }
  void TearDown() override {
    control_.reset();
    SetMessageBoxHost(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetControlMenuShower(nullptr);
    PackedControlResources::TearDown();
  }
  std::u16string Shown() {
    gCString text;
    dynamic_cast<CTxWidget*>(widget_->FindChildById(S::kSheetNameId))->GetText(text);
    return text.Text();
  }
  void Show(float index) {
    (void)control_->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&index), 1);
  }
  std::vector<float> Chosen() const {
    std::vector<float> out;
    for (const auto& h : owner_.heard)
      if (h.id == control_msg::kValueChanged) out.push_back(h.value);
    return out;
  }
  // The top entries of the menu last shown: the category submenus.
  std::vector<uint32_t> MenuValues() {
    std::vector<uint32_t> out;
    if (menus_.requests.empty() || menus_.requests.back().list == nullptr) return out;
    const CTextList* list = menus_.requests.back().list;
    for (int32_t i = 0; i < list->Count(); ++i) out.push_back(list->GetValue(i));
    return out;
  }

  int32_t IndexOf(const char* category, const char* name) {
    return library_.IndexOf(temp_.Path(), category, name);
  }

  rowfake::RecordingMenus menus_;
  gCCmdTarget uiTarget_;
  gCHeadlessMessageBoxes boxes_;
  ScopedTempFolder temp_;
  stickerlibworld::StickerLibrary library_;
  CWidget* widget_ = nullptr;
  std::unique_ptr<S> control_;
};

TEST_F(SheetWorld, TheLabelAndTheNameSitAfterEachOther) {
  EXPECT_EQ(control_->GetKind(), ControlKind::kStickerSheetList);
  auto* caption = dynamic_cast<CTxWidget*>(widget_->FindChildById(S::kCaptionId));
  ASSERT_NE(caption, nullptr);
  gCString text;
  caption->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"Sheet:");
  EXPECT_EQ(caption->GetPosition().x, 5);
  EXPECT_EQ(caption->GetLayout()->centreX, 0u);
  EXPECT_EQ(widget_->FindChildById(S::kSheetNameId)->GetPosition().x,
            caption->GetContentBounds().right + 4);
  // Without the caption the control cannot be made.
  CImWidget* bare = CImWidget::Create(130570, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(root_->AddChild(bare, 0), 0u);
  CWidget* c = bare->FindChildById(S::kCaptionId);
  ASSERT_EQ(c->GetParent()->DeleteChild(c, 0), 0u);
  S other;
  other.SetWidget(bare);
  EXPECT_EQ(other.Attach(0), 24u);
}

TEST_F(SheetWorld, TheShownSheetByIndexOrTheToolsCurrentOne) {
  // The library's sheets hold no names of their own until loaded: each shows its file title.
  // The tool's current sheet is a loaded one with a name, or one whose name is empty.
  CStickerSheet named, unnamed;
  const gCString name(u"Sea Shells"), title(u"shells");
  named.SetName(&name);
  unnamed.SetFileTitle(&title);
  struct Case {
    const char* name;
    float index;
    CStickerSheet* current;
    std::u16string before;
    std::u16string shown;
  };
  const float leaves = static_cast<float>(IndexOf("Nature", "Leaves"));
  const float moons = static_cast<float>(IndexOf("Night", "Moons"));
  ASSERT_GE(leaves, 0.0f);
  ASSERT_GE(moons, 0.0f);
  const Case cases[] = {
      {"an index of the manager's list", leaves, nullptr, u"x", u"Leaves"},
      {"another", moons, nullptr, u"x", u"Moons"},
      {"rounded half away from zero", moons - 0.5f, nullptr, u"x", u"Moons"},
      {"-1 shows the tool's current sheet by its name", -1.0f, &named, u"x", u"Sea Shells"},
      {"or by its file title without one", -1.0f, &unnamed, u"x", u"shells"},
      {"-1 without one shows nothing", -1.0f, nullptr, u"Leaves", u""},
      {"an index past the list changes nothing", 4.0f, nullptr, u"Leaves", u"Leaves"},
      {"nor does a negative one", -3.0f, nullptr, u"Leaves", u"Leaves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library_.engine.current = c.current;
    EXPECT_EQ(control_->SetSheetText(0, 0, gCString(c.before.c_str())), 0u);
    Show(c.index);
    EXPECT_EQ(Shown(), c.shown);
  }
  // A read writes nothing.
  float read = 42.0f;
  (void)control_->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&read), 0);
  EXPECT_EQ(read, 42.0f);
  // Without the sticker manager nothing is shown.
  library_.engine.withManager = false;
  const std::u16string before = Shown();
  Show(leaves);
  EXPECT_EQ(Shown(), before);
}

TEST_F(SheetWorld, TheMenuIsBuiltAfreshAndOnlyForAReleaseOverTheControl) {
  // Released elsewhere: no menu.
  app_->onTick = [this](int) { PointAt(500, 300); };
  PressAt(100, 25, 2);
  app_->onTick = nullptr;
  EXPECT_TRUE(menus_.requests.empty());
  // Taken over by the owner: no menu.
  owner_.answerTo = control_msg::kPress;
  owner_.answer = 2;
  PressAt(100, 25, 1);
  EXPECT_TRUE(menus_.requests.empty());
  owner_.answerTo = 0;
  PressAt(100, 25, 1);
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(menus_.requests[0].menuId, 0xFFFFFFFFu);
  EXPECT_EQ(menus_.requests[0].owner, static_cast<gCCmdTarget*>(control_.get()));
  const std::vector<uint32_t> first = MenuValues();
  EXPECT_EQ(first.size(), 2u);  // the two categories
  // A category added to the library shows at the next opening, and nothing twice.
  std::filesystem::create_directories(temp_.Path() + "/program/Sea");
  stickerlibworld::WriteSheetFile(temp_.Path() + "/program/Sea/Waves.kst", 9, 1);
  ASSERT_EQ(library_.host.collection.Rescan(), 0u);
  PressAt(100, 25, 1);
  EXPECT_EQ(MenuValues().size(), 3u);
  // No collection bound by the interface's host: no menu.
  library_.host.bound = false;
  menus_.requests.clear();
  PressAt(100, 25, 1);
  EXPECT_TRUE(menus_.requests.empty());
  // No manager: no menu.
  library_.host.bound = true;
  library_.engine.withManager = false;
  PressAt(100, 25, 1);
  EXPECT_TRUE(menus_.requests.empty());
}

TEST_F(SheetWorld, AChoiceNamesItsSheetOrIsRefused) {
  CKV3ResourceCollection& collection = library_.host.collection;
  const uint32_t nature = collection.FindCategory(gCString(u"Nature"));
  const uint32_t night = collection.FindCategory(gCString(u"Night"));
  ASSERT_NE(collection.GetCategoryById(nature), nullptr);
  auto itemOf = [&](uint32_t category, const char16_t* name) {
    CKV3ResourceCategory* c = collection.GetCategoryById(category);
    for (int32_t i = 0; i < c->GetItemCount(); ++i) {
      gCString n;
      c->GetItem(i)->GetName(&n);
      if (n == gCString(name)) return static_cast<uint64_t>(i) + 100u;
    }
    return uint64_t{999};
  };
  auto at = [&](const char* category, const char* name) {
    return static_cast<float>(IndexOf(category, name));
  };
  struct Case {
    const char* name;
    uint64_t a;
    uint64_t b;
    std::vector<float> told;
    std::u16string shown;
    size_t boxes;
  };
  const Case cases[] = {
      {"a sheet of the list",
       nature + 100u,
       itemOf(nature, u"Shells"),
       {at("Nature", "Shells")},
       u"Shells",
       0},
      {"the list's index, not the menu's place",
       night + 100u,
       itemOf(night, u"stars"),
       {at("Night", "stars")},
       u"stars",
       0},
      {"a file the manager made no sheet of", night + 100u, itemOf(night, u"Comets"), {}, u"", 1},
      {"an item past the category", nature + 100u, 150u, {}, u"", 1},
      {"a category that does not exist", 190u, 100u, {}, u"", 1},
      {"below the menu's base", 5u, 5u, {}, u"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_.heard.clear();
    boxes_.Clear();
    EXPECT_EQ(control_->SetSheetText(0, 0, gCString(u"before")), 0u);
    EXPECT_EQ(control_->HandleControlMessage(control_msg::kPopupCommand, c.a, c.b, 1), 2);
    EXPECT_EQ(Chosen(), c.told);
    EXPECT_EQ(Shown(), c.shown.empty() ? u"before" : c.shown);
    ASSERT_EQ(boxes_.Shown().size(), c.boxes);
    if (c.boxes != 0) {
      EXPECT_NE(boxes_.Shown()[0].text.find(u"The chosen item could not be loaded."),
                std::u16string::npos);
    }
  }
  // A sheet removed from the library since the menu was built is refused the same way.
  gCString path;
  ASSERT_EQ(path.AssignUtf8((temp_.Path() + "/program/Nature/Shells.kst").c_str()), 0u);
  library_.manager.RemoveLibrarySheet(gCFRef(path));
  owner_.heard.clear();
  boxes_.Clear();
  EXPECT_EQ(control_->HandleControlMessage(control_msg::kPopupCommand, nature + 100u,
                                           itemOf(nature, u"Shells"), 1),
            2);
  EXPECT_TRUE(Chosen().empty());
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

// The engine's answer to 0xFF0010F9 is the sticker manager itself, as the manager gives it; the
// list reads its sheets through that pointer. A list that took the answer for another type
// would read the manager's memory as that type: asan and ubsan see it at once.
TEST_F(SheetWorld, TheManagersOwnAnswerIsWhatTheListReads) {
  CStickerManager* answered = nullptr;
  EXPECT_EQ(
      library_.manager.HandleMessage(S::kAskSheets, 0, reinterpret_cast<uintptr_t>(&answered), 0),
      0);
  ASSERT_EQ(answered, &library_.manager);
  EXPECT_EQ(answered->GetSheetCollection(), &library_.host.collection);
  // A choice through the menu the list built over the manager's collection.
  menus_.requests.clear();
  PressAt(100, 25, 1);
  ASSERT_EQ(menus_.requests.size(), 1u);
  const uint32_t night = library_.host.collection.FindCategory(gCString(u"Night"));
  CKV3ResourceCategory* category = library_.host.collection.GetCategoryById(night);
  int32_t moons = -1;
  for (int32_t i = 0; i < category->GetItemCount(); ++i) {
    gCString n;
    category->GetItem(i)->GetName(&n);
    if (n == gCString(u"Moons")) moons = i;
  }
  ASSERT_GE(moons, 0);
  EXPECT_EQ(control_->HandleControlMessage(control_msg::kPopupCommand, night + 100u,
                                           static_cast<uint64_t>(moons) + 100u, 1),
            2);
  EXPECT_EQ(Chosen(), std::vector<float>{static_cast<float>(IndexOf("Night", "Moons"))});
  EXPECT_EQ(Shown(), u"Moons");
  // The manager is the engine's: the sheet the list told is the one the manager lends out.
  StickerSheetRequest request;
  request.index = IndexOf("Night", "Moons");
  EXPECT_EQ(library_.manager.HandleMessage(stickermsg::kSheetRequest, 0,
                                           reinterpret_cast<uintptr_t>(&request), 0),
            0);
  EXPECT_EQ(request.sheet, library_.manager.FindSheetByFileName(*category->GetItem(moons)));
}

TEST_F(SheetWorld, GoldenSheetList) {
  root_->SetBackgroundColour(0xFFD8DCE2u);
  root_->SetReady();
  Show(0.0f);
  EXPECT_TRUE(shot::WindowMatches(root_, "sticker-sheet-list.png", 0, 0, 240, 50));
}

}  // namespace
}  // namespace sticker_sheet_test
}  // namespace controltest
