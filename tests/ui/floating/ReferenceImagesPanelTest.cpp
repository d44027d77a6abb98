// The reference images panel over the real reference manager and its picture panes, the
// panes' answers installed as the program installs them: rows follow what the manager makes and
// lets go, thumbnails show the pictures, and the row's show button hides the pane's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ReferenceWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/ReferencePaneRows.h"
#include "ui/panels/ReferenceImagesHook.h"
#include "ui/panels/ReferenceImagesPane.h"

namespace refimagespaneltest {
namespace {

namespace rp = refs_pane_ids;
namespace rm = reference_manager_messages;

// The UI as the UI manager is to these two: every message goes to the manager and the panel.
class PanelUi : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    if (manager != nullptr) (void)manager->HandleMessage(id, a, b, flag);
    if (panel != nullptr) (void)panel->HandleMessage(id, a, b, flag);
    return 0;
  }
  CKV3ReferenceManager* manager = nullptr;
  CKV3RefsPane* panel = nullptr;
  std::vector<uint32_t> heard;
};

class ReferenceImagesPanel : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    InstallReferencePaneRows();
    ui_target_.manager = manager_.get();
    SetUICommandTarget(&ui_target_);
  }
  void TearDown() override {
    ui_target_.panel = nullptr;
    panel_.reset();
    ui_target_.manager = nullptr;
    manager_.reset();
    SetUICommandTarget(nullptr);
    SetReferenceImagesHook(nullptr);
    ReferenceWorld::TearDown();
  }
  CKV2Reference* Load(int32_t w, int32_t h) {
    return refworld::LoadThroughManager(*manager_, w, h);
  }
  void OpenPanel() {
    panel_ = std::make_unique<CKV3RefsPane>();
    ASSERT_EQ(panel_->Create(&owner_, root_, 0), 0u);
    ASSERT_EQ(panel_->Open(0, 0, 0, nullptr), 0u);
    ui_target_.panel = panel_.get();
  }
  CImage* Thumbnail(const CKV2Reference* reference) {
    CWidget* row = panel_->FindRow(reference);
    auto* thumb =
        row != nullptr ? dynamic_cast<CImWidget*>(row->FindChildById(rp::kThumbnail)) : nullptr;
    return thumb != nullptr ? thumb->GetImage() : nullptr;
  }

  std::unique_ptr<CKV3ReferenceManager> manager_ = std::make_unique<CKV3ReferenceManager>();
  PanelUi ui_target_;
  std::unique_ptr<CKV3RefsPane> panel_;
};

TEST_F(ReferenceImagesPanel, RowsShowTheManagersPicturesAndFollowWhatItMakesAndLetsGo) {
  CKV2Reference* wide = Load(400, 200);
  CKV2Reference* tall = Load(100, 300);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(tall, nullptr);
  OpenPanel();
  ASSERT_EQ(panel_->RowButtons().Count(), 2);
  EXPECT_EQ(panel_->RowButtons()[0]->GetWidget(), panel_->FindRow(wide));
  // The wide picture fills its thumbnail's width about the middle row, leaving the corners.
  CImage* thumb = Thumbnail(wide);
  ASSERT_NE(thumb, nullptr);
  const auto* p = reinterpret_cast<const uint32_t*>(thumb->GetPixels());
  const int32_t stride = thumb->GetPixelsPerRow();
  const int32_t side = thumb->GetWidth();
  EXPECT_EQ(p[(side / 2) * stride + side / 2] >> 24, 0xFFu);
  EXPECT_EQ(p[1 * stride + side / 2] >> 24, 0u) << "above a 2:1 picture the square stays clear";
  // The column shows in the red channel: it grows from left to right across the thumbnail.
  const uint32_t left = p[(side / 2) * stride + 2] >> 16 & 0xFFu;
  const uint32_t right = p[(side / 2) * stride + side - 3] >> 16 & 0xFFu;
  EXPECT_LT(left, right);
  // A picture the manager makes later gets its row from the manager's notice.
  CKV2Reference* third = Load(64, 64);
  ASSERT_NE(panel_->FindRow(third), nullptr);
  EXPECT_EQ(panel_->RowButtons().Count(), 3);
  // Deleted, the pane's notice takes its row away and the row below moves up.
  const int32_t h = panel_->FindRow(wide)->GetHeight();
  ASSERT_EQ(manager_->DeleteReference(tall), kStatusOk);
  (void)panel_->HandleMessage(rp::kMsgRemoved, reinterpret_cast<uint64_t>(tall),
                              reinterpret_cast<uint64_t>(tall), 1);
  EXPECT_EQ(panel_->RowButtons().Count(), 2);
  EXPECT_EQ(static_cast<int32_t>(panel_->FindRow(third)->GetLayout()->y), h);
}

TEST_F(ReferenceImagesPanel, TheRowsShowButtonHidesThePanesWindowAndShowsItAgain) {
  CKV2Reference* pane = Load(120, 80);
  OpenPanel();
  CKV3PushButton* show = nullptr;
  for (CKV3PushButton* control : panel_->RowControls())
    if (control->GetControlId() == rp::kShowButton) show = control;
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);
  EXPECT_EQ(show->GetWidget()->GetUserData(5), 0u);
  for (uint32_t expectShown : {0u, 1u}) {
    SCOPED_TRACE(expectShown);
    ui_target_.heard.clear();
    EXPECT_EQ(panel_->HandleMessage(0xFF00103Cu, reinterpret_cast<uint64_t>(show), 0, 1), 2);
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), expectShown);
    // The panel says so, and hears itself: the button's frame follows.
    EXPECT_NE(std::find(ui_target_.heard.begin(), ui_target_.heard.end(), rp::kMsgShown),
              ui_target_.heard.end());
    EXPECT_EQ(show->GetWidget()->GetUserData(5), expectShown == 0 ? 1u : 0u);
  }
  // A pointer that is no live pane reads as hidden and unknown.
  int unrelated = 0;
  EXPECT_FALSE(GetReferenceImagesHook().IsShown(&unrelated));
  EXPECT_EQ(GetReferenceImagesHook().GetKind(&unrelated), -1);
  EXPECT_EQ(GetReferenceImagesHook().GetKind(pane), 0);
}

class QuietPanelEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus, const gCString&) override {}
};

// The real engine between the panes and the UI: a pane's notices travel through it as in the
// program, and the panel follows them.
class ReferenceImagesPanelOnTheEngine : public ReferenceImagesPanel {
 protected:
  void SetUp() override {
    ReferenceImagesPanel::SetUp();
    RegisterBrushTools();
    SetEngineHost(&quiet_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
  }
  void TearDown() override {
    ui_target_.panel = nullptr;
    panel_.reset();
    ui_target_.manager = nullptr;
    manager_.reset();
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    ReferenceImagesPanel::TearDown();
  }
  QuietPanelEngineHost quiet_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
};

TEST_F(ReferenceImagesPanelOnTheEngine, APanesOwnDeleteTravelsThroughTheEngineAndTakesItsRow) {
  CKV2Reference* kept = Load(120, 90);
  CKV2Reference* gone = Load(90, 120);
  ASSERT_NE(gone, nullptr);
  OpenPanel();
  ASSERT_EQ(panel_->RowButtons().Count(), 2);
  // The pane's menu entry asks the engine to delete it; the engine hands the notice to the UI,
  // where the manager lets the pane go and the panel drops its row.
  ASSERT_EQ(
      gone->DoMenuCommand(static_cast<uint32_t>(gone->GetKindId()), reference_commands::kDelete),
      kStatusOk);
  EXPECT_EQ(manager_->Count(), 1);
  EXPECT_EQ(panel_->RowButtons().Count(), 1);
  EXPECT_NE(panel_->FindRow(kept), nullptr);
  // A view reset redraws the pane's picture and says so through the engine: the row stays.
  ASSERT_EQ(
      kept->DoMenuCommand(static_cast<uint32_t>(kept->GetKindId()), reference_commands::kResetView),
      kStatusOk);
  EXPECT_EQ(panel_->RowButtons().Count(), 1);
  CImage* thumb = Thumbnail(kept);
  ASSERT_NE(thumb, nullptr);
  const int32_t side = thumb->GetWidth();
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(
                thumb->GetPixels())[(side / 2) * thumb->GetPixelsPerRow() + side / 2] >>
                24,
            0xFFu);
}

}  // namespace
}  // namespace refimagespaneltest
