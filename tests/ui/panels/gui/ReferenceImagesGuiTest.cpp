// The reference images panel in a real window, driven at the X server: the pointer over a row
// fades its show button in, a click on it hides the reference, the kind button asks for the
// reference's menu and "Add Scrap" runs its command.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panels/ReferenceImagesHook.h"
#include "ui/panels/ReferenceImagesPane.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace refsgui {
namespace {

namespace rp = refs_pane_ids;

struct GuiReference {
  int32_t kind = 0;
  bool shown = true;
  int menus = 0;
};

class GuiReferences : public ReferenceImagesHook {
 public:
  int32_t GetKind(void* r) override { return static_cast<GuiReference*>(r)->kind; }
  bool IsShown(void* r) override { return static_cast<GuiReference*>(r)->shown; }
  gCStatus SetShown(void* r, uint32_t shown) override {
    static_cast<GuiReference*>(r)->shown = shown != 0;
    return kStatusOk;
  }
  gCStatus ShowPopupMenu(void* r) override {
    ++static_cast<GuiReference*>(r)->menus;
    return kStatusOk;
  }
};

// The UI: the manager's list, and what the panel announces handed back to it as the UI manager
// would.
class GuiReferenceUi : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == rp::kMsgCount && b != 0) *reinterpret_cast<uint32_t*>(b) = list.size();
    if (id == rp::kMsgAtIndex && b != 0) {
      auto* lookup = reinterpret_cast<ReferenceLookup*>(b);
      if (lookup->index >= 0 && static_cast<size_t>(lookup->index) < list.size())
        *lookup->result = list[static_cast<size_t>(lookup->index)];
    }
    if (id == rp::kMsgShown && panel != nullptr) (void)panel->HandleMessage(id, a, b, flag);
    return 0;
  }
  std::vector<GuiReference*> list;
  CKV3RefsPane* panel = nullptr;
};

class RefsGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  uint32_t HandleCommand(uint32_t id, void*, gCCmdTarget*) override {
    commands.push_back(id);
    return 0;
  }
  std::vector<uint32_t> commands;
};

class RefsGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetUICommandTarget(&ui_);
    SetReferenceImagesHook(&references_);
  }
  void RemoveTargets() override {
    ui_.panel = nullptr;
    pane_.reset();
    SetReferenceImagesHook(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
  }
  void OpenPanel() {
    pane_ = std::make_unique<CKV3RefsPane>();
    ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
    // It opens at the pointer; here it stands in the middle, wholly inside the window.
    WidgetLayout middle{};
    middle.centreX = middle.centreY = 1;
    ASSERT_EQ(pane_->GetTransformWidget()->SetPlacement(middle, 4, 0), 0u);
    ASSERT_EQ(pane_->GetTransformWidget()->ApplyPlacement(1), 0u);
    ui_.panel = pane_.get();
    ASSERT_TRUE(Shown(*pane_));
  }
  CKV3PushButton* RowControl(uint32_t id) {
    for (CKV3PushButton* control : pane_->RowControls())
      if (control->GetControlId() == id) return control;
    return nullptr;
  }

  RefsGuiHost host_;
  GuiReferenceUi ui_;
  GuiReferences references_;
  std::unique_ptr<CKV3RefsPane> pane_;
};

TEST_F(RefsGui, ThePointerOverARowFadesItsShowButtonInAndAClickHidesTheReference) {
  GuiReference picture;
  ui_.list = {&picture};
  OpenPanel();
  CKV3PushButton* show = RowControl(rp::kShowButton);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->GetWidget()->GetOpacity(), 0u);
  const IPoint at = ScreenPoint(*pane_, show->GetWidget());
  x_.MoveTo(at.x, at.y);
  EXPECT_TRUE(PumpUntil([&] { return show->GetWidget()->GetOpacity() == 255u; }))
      << "the show button never faded in";
  Click(at);
  ASSERT_TRUE(PumpUntil([&] { return !picture.shown; })) << "the click never hid the reference";
  EXPECT_TRUE(PumpUntil([&] { return show->GetWidget()->GetUserData(5) == 1u; }));
  // Away from the row, a hidden reference's button stays in view.
  x_.MoveTo(at.x - 300, at.y);
  (void)PumpUntil([] { return false; }, 500'000);
  EXPECT_EQ(show->GetWidget()->GetOpacity(), 255u);
}

TEST_F(RefsGui, TheKindButtonAsksForTheMenuAndAddScrapRunsItsCommand) {
  GuiReference scrap;
  scrap.kind = 1;
  ui_.list = {&scrap};
  OpenPanel();
  CKV3PushButton* kind = RowControl(rp::kKindButton);
  ASSERT_NE(kind, nullptr);
  Click(ScreenPoint(*pane_, kind->GetWidget()));
  EXPECT_TRUE(PumpUntil([&] { return scrap.menus == 1; })) << "no menu asked for";
  CKV2Control* add = pane_->FindControl(rp::kScrapButton);
  ASSERT_NE(add, nullptr);
  Click(ScreenPoint(*pane_, add->GetWidget()));
  EXPECT_TRUE(PumpUntil([&] {
    for (uint32_t id : host_.commands)
      if (id == rp::kCmdAddScrap) return true;
    return false;
  })) << "no Add Scrap command";
}

// The title bar's drawn close box closes the panel at a real click.
TEST_F(RefsGui, AClickOnTheCloseBoxClosesThePanel) {
  ui_.list = {};
  OpenPanel();
  CWidget* close = pane_->GetRootWidget()->FindChildById(kControlPaneCloseId);
  ASSERT_NE(close, nullptr);
  ASSERT_EQ(pane_->open, 1u);
  Click(ScreenPoint(*pane_, close));
  EXPECT_TRUE(PumpUntil([&] { return pane_->open == 0; })) << "the close box did not close it";
}

}  // namespace
}  // namespace refsgui
