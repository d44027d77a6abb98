#pragma once
// The panes' test world: a headless main window whose backdrop holds the panes, two monitors
// the test can change, a manual clock, an application whose ticks run the test's actions, a
// recording UI host, engine and owner, a real panel state manager, and a pane subclass that
// builds its trees in code and records every hook it is asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"

namespace panetest {

class PaneApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

// The UI host: panes handed back are deleted at the next Drain, as the UI manager's heartbeat
// does; objects that leave are forgotten by the panes, as the UI manager tells them.
class PaneHost : public UiHost {
 public:
  gCStatus AddObject(CKV3UIBaseObject*) override { return kStatusOk; }
  gCStatus RemoveObject(CKV3UIBaseObject* object) override {
    ForgetPaneOwner(object);
    return kStatusOk;
  }
  gCStatus ReleasePane(CKV3UIBaseObject* pane) override {
    released.push_back(pane);
    return kStatusOk;
  }
  void ShowErrorMessage(gCStatus code, const gCString&) override { errors.push_back(code); }
  uint32_t GetTransitions() const override { return transitions; }
  gCStatus AddHideData(CKV3PanelHideData* record) override {
    hideAreas.push_back(record->area);
    delete record;
    return kStatusOk;
  }
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget*, uint32_t, CWidget*) override {
    return id == 109100 ? dock : nullptr;
  }
  void DeleteReleased() {
    for (CKV3UIBaseObject* pane : released) delete pane;
    released.clear();
  }
  std::vector<CKV3UIBaseObject*> released;
  std::vector<uint32_t> errors;
  std::vector<IRect> hideAreas;
  uint32_t transitions = 1;
  CKV3UIBaseObject* dock = nullptr;
};

// The engine and any owner: every message with its first two values.
class Recorder : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t a;
    uint64_t b;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    heard.push_back({id, a, b});
    // A value a message points to lives only as long as the call: read it now.
    if (id == readsWordOf && a != 0) wordsRead.push_back(*reinterpret_cast<const uint32_t*>(a));
    return id == answerTo ? answer : 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Heard& h : heard) n += h.id == id ? 1 : 0;
    return n;
  }
  std::vector<Heard> heard;
  uint32_t answerTo = 0;
  int64_t answer = 0;
  uint32_t readsWordOf = 0;
  std::vector<uint32_t> wordsRead;
};

// A pane whose trees are made here: a 200 x 120 content tree (pane id 5000), a frame with a
// title bar holding a title text and a close button.
class RecordingPane : public CKV3Pane {
 public:
  explicit RecordingPane(std::vector<std::string>* log = nullptr) : log_(log) {
    paneId = 5000;
    Live().push_back(this);
  }
  ~RecordingPane() override {
    std::erase(Live(), this);
    if (onDestroyed) onDestroyed();
  }
  // Every recording pane alive, so the world can run their windows' heartbeats.
  static std::vector<RecordingPane*>& Live() {
    static std::vector<RecordingPane*> panes;
    return panes;
  }

  gCStatus OnOpening(uint32_t, uint32_t, uint64_t parameter) override {
    Note("OnOpening");
    openParameter = parameter;
    return openingAnswer;
  }
  gCStatus OnCleanup(uint32_t, uint32_t, uint64_t) override {
    Note("OnCleanup");
    return cleanupAnswer;
  }
  gCStatus OnButton(uint64_t result) override {
    Note("OnButton");
    lastResult = result;
    return buttonAnswer;
  }
  gCStatus OnClose() override {
    Note("OnClose");
    return kStatusOk;
  }
  gCStatus OnOpened() override {
    Note("OnOpened");
    return kStatusOk;
  }
  gCStatus OnEnterPopup() override {
    Note("OnEnterPopup");
    return kStatusOk;
  }
  gCStatus OnLeavePopup() override {
    Note("OnLeavePopup");
    return kStatusOk;
  }
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& area) override {
    if (!placeAt) return kStatusOk;
    layout.x = static_cast<float>(placeAt->x);
    layout.y = static_cast<float>(placeAt->y);
    area = 0;
    return 2;
  }
  using CKV3Pane::ReleaseContents;

  std::vector<std::string> Hooks() const { return hooks; }

  gCStatus openingAnswer = 0;
  gCStatus cleanupAnswer = 0;
  gCStatus buttonAnswer = 0;
  uint64_t openParameter = 0;
  uint64_t lastResult = 0;
  std::vector<std::string> hooks;
  std::function<void()> onDestroyed;
  std::unique_ptr<IPoint> placeAt;
  int32_t width = 200;
  bool treeMissing = false;
  int32_t height = 120;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id == kPaneTitleBarId) {
      auto* bar = new CCoWidget();
      bar->SetId(id);
      (void)bar->SetSize(width, 20, 0);
      const uint32_t colour = 0xFF405070u;
      (void)bar->SetColour(colour, 0);
      bar->SetVisible(1, 0);
      auto* title = new CTxWidget();
      title->SetId(kPaneTitleTextId);
      (void)title->SetSize(120, 16, 0);
      title->SetVisible(0, 0);
      (void)bar->AddChild(title, 0);
      auto* close = new CImWidget();
      close->SetId(kPaneCloseButtonId);
      (void)close->SetPosition(width - 18, 2, 0);
      (void)close->SetSize(16, 16, 0);
      close->SetVisible(1, 0);
      close->SetEventMask(0x50, 0);
      (void)bar->AddChild(close, 0);
      return bar;
    }
    if (id != paneId || treeMissing) return nullptr;
    auto* tree = new CCoWidget();
    tree->SetId(id);
    (void)tree->SetSize(width, height, 0);
    const uint32_t colour = 0xFFE0D8C0u;
    (void)tree->SetColour(colour, 0);
    tree->SetVisible(1, 0);
    return tree;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }

 private:
  void Note(const char* hook) {
    hooks.emplace_back(hook);
    if (log_ != nullptr) log_->emplace_back(hook);
  }
  std::vector<std::string>* log_;
};

class PaneWorld : public ::testing::Test {
 public:
  static constexpr int32_t kWidth = 800;
  static constexpr int32_t kHeight = 600;

  void SetUp() override {
    plat::SetManualClock(true, 1'000'000);
    backend_.SetMonitors(
        {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}});
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<PaneApp>();
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"panes"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetTrackPointer(1);
    app_->EnableIdleWork();
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    states_ = std::make_unique<CKV3PanelStateManager>();
    GetUiDataManagers().SetPanelStates(states_.get());
  }
  void TearDown() override {
    host_.DeleteReleased();
    CBackdrop::PopCaptureTo(0);
    (void)ModalWidgets().RemoveAll();
    GetUiDataManagers().Clear();
    states_.reset();
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
    plat::SetManualClock(false);
  }

  // A pane made in the backdrop (or, with `floating`, in a palette window of its own).
  std::unique_ptr<RecordingPane> MakePane(bool floating = false, uint32_t modal = 0,
                                          std::vector<std::string>* log = nullptr) {
    auto pane = std::make_unique<RecordingPane>(log);
    pane->modal = modal;
    EXPECT_EQ(pane->Create(&owner_, floating ? nullptr : root_, 0), 0u);
    return pane;
  }

  // Runs the heartbeats for `ms` milliseconds of the manual clock in 10 ms steps.
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      plat::AdvanceManualClock(10'000);
      (void)root_->HandleHeartbeat();
      const std::vector<RecordingPane*> panes = RecordingPane::Live();
      for (RecordingPane* pane : panes)
        if (CPaletteWindow* w = pane->GetPaletteWindow())
          if (auto* r = dynamic_cast<CWidget*>(w->GetRootWidget())) (void)r->HandleHeartbeat();
    }
  }
  void Drain() {
    plat::Message m;
    while (backend_.PeekMessage(m)) {
    }
  }

  plat::HeadlessBackend backend_;
  std::unique_ptr<PaneApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  PaneHost host_;
  Recorder engine_;
  Recorder owner_;
  std::unique_ptr<CKV3PanelStateManager> states_;
};

}  // namespace panetest
