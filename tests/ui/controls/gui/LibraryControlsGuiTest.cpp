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

#include "PackedGuiWorld.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFolderRef.h"
#include "framework/widgets/CImWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV3StickerSheetListControl.h"
#include "ui/controls/CKV4GradientControl.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/controls/StickerSheetSource.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace librarycontrolsgui {
namespace {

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

class Sheets : public StickerSheetSource {
 public:
  CKV3ResourceCollection* GetSheetCollection() override { return collection; }
  int32_t GetSheetCount() override { return static_cast<int32_t>(sheets.size()); }
  CStickerSheet* GetSheet(int32_t index) override {
    return index >= 0 && index < GetSheetCount() ? sheets[static_cast<size_t>(index)].get()
                                                 : nullptr;
  }
  int32_t FindSheetByName(const gCString& name) override {
    for (size_t i = 0; i < sheets.size(); ++i)
      if (sheets[i]->GetName() == name) return static_cast<int32_t>(i);
    return -1;
  }
  CKV3ResourceCollection* collection = nullptr;
  std::vector<std::unique_ptr<CStickerSheet>> sheets;
};

class Engine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == CKV3StickerSheetListControl::kAskSheets && b != 0) {
      *reinterpret_cast<StickerSheetSource**>(b) = sheets;
    }
    return 0;
  }
  StickerSheetSource* sheets = nullptr;
};

class LibraryControlsGui : public controlgui::PackedGuiWorld {
 protected:
  void SetUp() override {
    controlgui::PackedGuiWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetUiHost(&commands_);
    SetControlMenuShower(&menus_);
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&uiTarget_);
  }
  void DropControls() override {
    gradient_.reset();
    pattern_.reset();
    sheetList_.reset();
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetControlMenuShower(nullptr);
    SetUiHost(nullptr);
  }
  template <class W = CWidget>
  CWidget* Place(uint32_t id, int32_t x, int32_t y) {
    CWidget* widget = W::Create(id, nullptr, nullptr);
    EXPECT_NE(widget, nullptr);
    if (widget == nullptr) return nullptr;
    EXPECT_EQ(root_->AddChild(widget, 0), 0u);
    EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
    return widget;
  }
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
  EXPECT_EQ(commands_.sent[0].first, CKV4GradientControl::kShowEditor);
  EXPECT_EQ(commands_.sent[0].second, nullptr);
  menus_.answer = {CKV4GradientControl::kMenuId, CKV4GradientControl::kLibraryEntry};
  ClickAt(widget->FindChildById(CKV4GradientControl::kMenuButtonId), {12, 12});
  ASSERT_TRUE(PumpUntil([&] { return commands_.sent.size() == 2; })) << "no menu";
  EXPECT_EQ(menus_.shown, (std::vector<uint32_t>{CKV4GradientControl::kMenuId}));
  EXPECT_EQ(commands_.sent[1].first, CKV4GradientControl::kShowLibrary);
  EXPECT_EQ(commands_.sent[1].second, static_cast<gCCmdTarget*>(gradient_.get()));
}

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
  ClickAt(widget, {120, 25}, 3);
  ASSERT_TRUE(PumpUntil([&] { return owner_.Count(CKV4PatternPicker::kClicked) == 2; }))
      << "the right press never arrived";
  EXPECT_TRUE(menus_.shown.empty());
}

TEST_F(LibraryControlsGui, TheSheetListOffersTheLibraryAndTellsTheChoice) {
  ScopedTempFolder temp;
  const std::string root = temp.Path();
  std::filesystem::create_directories(root + "/program/Nature");
  std::filesystem::create_directories(root + "/user");
  std::ofstream(root + "/program/Nature/Leaves.kst") << "sheet";
  gCString p, u;
  ASSERT_EQ(p.AssignUtf8((root + "/program/").c_str()), 0u);
  ASSERT_EQ(u.AssignUtf8((root + "/user/").c_str()), 0u);
  const gCFolderRef program(p), user(u);
  CKV3ResourceCollection collection;
  collection.SetFileFilterCallback([](gCStream*, CKV3ResourceCategory*) -> uint32_t { return 1; });
  ASSERT_EQ(collection.Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
  Sheets sheets;
  sheets.collection = &collection;
  for (const char16_t* name : {u"Shells", u"Leaves"}) {
    auto sheet = std::make_unique<CStickerSheet>();
    const gCString text(name);
    sheet->SetName(&text);
    sheets.sheets.push_back(std::move(sheet));
  }
  engine_.sheets = &sheets;
  CWidget* widget = Place<CImWidget>(130570, 20, 20);
  ASSERT_NE(widget, nullptr);
  sheetList_ = std::make_unique<CKV3StickerSheetListControl>();
  Own(*sheetList_, widget, 130570);
  ASSERT_EQ(sheetList_->Attach(0), 0u);
  const uint32_t nature = collection.FindCategory(gCString(u"Nature"));
  menus_.answer = {nature + 100u, 100u};
  ShowWindow();
  ClickAt(widget, {150, 15});
  ASSERT_TRUE(PumpUntil([&] { return owner_.value >= 0.0f; })) << "no choice arrived";
  EXPECT_EQ(menus_.shown, (std::vector<uint32_t>{0xFFFFFFFFu}));
  EXPECT_EQ(owner_.value, 1.0f);
  EXPECT_EQ(owner_.Count(control_msg::kPress), 1u);
  sheetList_.reset();  // before the collection and sheets it asks for
}

}  // namespace
}  // namespace librarycontrolsgui
