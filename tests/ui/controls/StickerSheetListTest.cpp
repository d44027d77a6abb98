// The sticker sheet list over the program's tree: its label, the sheet shown by index or as the
// sticker spray tool's current one, the menu of the sheet library built afresh at each opening
// (none for a press released elsewhere or taken over by the owner), and the choice told to the
// owner or refused with the load text when it names no known sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PackedWorld.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV3StickerSheetListControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/StickerSheetSource.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace controltest {
namespace sticker_sheet_test {
namespace {

using S = CKV3StickerSheetListControl;
namespace fs = std::filesystem;

class FakeSheets : public StickerSheetSource {
 public:
  CKV3ResourceCollection* GetSheetCollection() override { return collection; }
  int32_t GetSheetCount() override { return static_cast<int32_t>(sheets.size()); }
  CStickerSheet* GetSheet(int32_t index) override {
    return index >= 0 && index < GetSheetCount() ? sheets[static_cast<size_t>(index)].get()
                                                 : nullptr;
  }
  int32_t FindSheetByName(const gCString& name) override {
    for (size_t i = 0; i < sheets.size(); ++i) {
      gCString a = sheets[i]->GetName(), b = name;
      a.MakeLower();
      b.MakeLower();
      if (a == b) return static_cast<int32_t>(i);
    }
    return -1;
  }
  void Add(const char16_t* name, const char16_t* title) {
    auto sheet = std::make_unique<CStickerSheet>();
    const gCString n(name), t(title);
    sheet->SetName(&n);
    sheet->SetFileTitle(&t);
    sheets.push_back(std::move(sheet));
  }
  CKV3ResourceCollection* collection = nullptr;
  std::vector<std::unique_ptr<CStickerSheet>> sheets;
};

class StickerEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == S::kAskSheets && b != 0 && source != nullptr) {
      *reinterpret_cast<StickerSheetSource**>(b) = source;
    } else if (id == S::kAskCurrentSheet && b != 0) {
      *reinterpret_cast<CStickerSheet**>(b) = current;
    }
    return 0;
  }
  StickerSheetSource* source = nullptr;
  CStickerSheet* current = nullptr;
};

class SheetWorld : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    SetControlMenuShower(&menus_);
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&uiTarget_);
    SetMessageBoxHost(&boxes_);
    engine_.source = &sheets_;
    sheets_.Add(u"Leaves", u"leaves");
    sheets_.Add(u"", u"stars");
    sheets_.Add(u"Shells", u"shells");
    sheets_.Add(u"moons", u"moons");
    const std::string root = temp_.Path();
    for (const char* file :
         {"/program/Nature/Leaves.kst", "/program/Nature/Shells.kst", "/program/Night/stars.kst",
          "/program/Night/Moons.kst", "/program/Night/Comets.kst"}) {
      fs::create_directories(fs::path(root + file).parent_path());
      std::ofstream(root + file) << "sheet";
    }
    fs::create_directories(root + "/user");
    gCString p, u;
    ASSERT_EQ(p.AssignUtf8((root + "/program/").c_str()), 0u);
    ASSERT_EQ(u.AssignUtf8((root + "/user/").c_str()), 0u);
    const gCFolderRef program(p), user(u);
    collection_.SetFileFilterCallback(
        [](gCStream*, CKV3ResourceCategory*) -> uint32_t { return 1; });
    ASSERT_EQ(collection_.Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
    sheets_.collection = &collection_;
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

  rowfake::RecordingMenus menus_;
  StickerEngine engine_;
  gCCmdTarget uiTarget_;
  gCHeadlessMessageBoxes boxes_;
  FakeSheets sheets_;
  ScopedTempFolder temp_;
  CKV3ResourceCollection collection_;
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
  struct Case {
    const char* name;
    float index;
    CStickerSheet* current;
    std::u16string before;
    std::u16string shown;
  };
  CStickerSheet* shells = sheets_.sheets[2].get();
  const Case cases[] = {
      {"an index", 0.0f, nullptr, u"", u"Leaves"},
      {"a sheet without a name shows its file title", 1.0f, nullptr, u"", u"stars"},
      {"rounded half away from zero", 1.5f, nullptr, u"", u"Shells"},
      {"-1 shows the tool's current sheet", -1.0f, shells, u"Leaves", u"Shells"},
      {"-1 without one shows nothing", -1.0f, nullptr, u"Leaves", u""},
      {"an index past the list changes nothing", 7.0f, nullptr, u"Leaves", u"Leaves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.current = c.current;
    EXPECT_EQ(control_->SetSheetText(0, 0, gCString(c.before.c_str())), 0u);
    if (c.before.empty()) {
      EXPECT_EQ(control_->SetSheetText(0, 0, gCString(u"x")), 0u);
    }
    Show(c.index);
    EXPECT_EQ(Shown(), c.shown);
  }
  // A read writes nothing.
  float read = 42.0f;
  (void)control_->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&read), 0);
  EXPECT_EQ(read, 42.0f);
  // Without the sticker manager nothing is shown.
  engine_.source = nullptr;
  const std::u16string before = Shown();
  Show(2.0f);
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
  fs::create_directories(temp_.Path() + "/program/Sea");
  std::ofstream(temp_.Path() + "/program/Sea/Waves.kst") << "sheet";
  ASSERT_EQ(collection_.Rescan(), 0u);
  PressAt(100, 25, 1);
  EXPECT_EQ(MenuValues().size(), 3u);
  // No manager: no menu.
  engine_.source = nullptr;
  menus_.requests.clear();
  PressAt(100, 25, 1);
  EXPECT_TRUE(menus_.requests.empty());
}

TEST_F(SheetWorld, AChoiceNamesItsSheetOrIsRefused) {
  const uint32_t nature = collection_.FindCategory(gCString(u"Nature"));
  const uint32_t night = collection_.FindCategory(gCString(u"Night"));
  ASSERT_NE(collection_.GetCategoryById(nature), nullptr);
  auto indexOf = [&](uint32_t category, const char16_t* name) {
    CKV3ResourceCategory* c = collection_.GetCategoryById(category);
    for (int32_t i = 0; i < c->GetItemCount(); ++i) {
      gCString n;
      c->GetItem(i)->GetName(&n);
      if (n == gCString(name)) return static_cast<uint64_t>(i);
    }
    return uint64_t{999};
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
       indexOf(nature, u"Shells") + 100u,
       {2.0f},
       u"Shells",
       0},
      {"matched without regard to case",
       night + 100u,
       indexOf(night, u"Moons") + 100u,
       {3.0f},
       u"moons",
       0},
      {"a sheet without a name matches no file",
       night + 100u,
       indexOf(night, u"stars") + 100u,
       {},
       u"",
       1},
      {"a file no sheet is made of", night + 100u, indexOf(night, u"Comets") + 100u, {}, u"", 1},
      {"an item past the category", nature + 100u, 150u, {}, u"", 1},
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
