#pragma once
// Panes for the panel states: a root widget, optionally a window of their own, and what the
// manager did to them.
#include <string>
#include <vector>

#include "UiDataTestSupport.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "ui/data/PanelPane.h"

namespace uidatatest {

class FakePanelPane final : public PanelPane {
 public:
  // `window` makes a window of its own at the screen point.
  FakePanelPane(RecordingUiHost& host, PaneId id, bool window = false, IPoint at = {})
      : host_(host), id_(id), root_(new CWidget()) {
    root_->SetVisible(1, 0);
    if (window) {
      window_ = new CWinWindow();
      EXPECT_EQ(window_->Create(100, 80, gCString(u"pane"), -1), 1u);
      (void)window_->SetPosition(at.x, at.y, 0);
      (void)window_->Show(1);
    }
    host_.panes.push_back(this);
  }
  ~FakePanelPane() override {
    if (window_ != nullptr) window_->Destroy();
    delete root_;
  }

  CWidget* GetRootWidget() override { return root_; }
  PaneId GetPaneId() const override { return id_; }
  CWindowBase* GetPaneWindow() override { return window_; }
  void FadeTo(float value, uint32_t immediately) override {
    opacity = value;
    fadedAtOnce = immediately != 0;
  }
  gCStatus RefreshContents() override {
    ++refreshed;
    return kStatusOk;
  }
  gCStatus Open() override {
    ++opened;
    root_->SetVisible(1, 1);
    return kStatusOk;
  }
  bool Visible() const { return root_->IsVisible() != 0; }
  bool WindowShown() const { return window_ != nullptr && window_->IsVisible() != 0; }

  float opacity = 1.0f;
  bool fadedAtOnce = false;
  int refreshed = 0;
  int opened = 0;

 private:
  RecordingUiHost& host_;
  PaneId id_;
  CWidget* root_;
  CWinWindow* window_ = nullptr;
};

// Notes the panel scale and rotation messages the UI objects are told.
class ScaleListener final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    (void)flag;
    if (b != 0) told.emplace_back(id, *reinterpret_cast<const float*>(static_cast<uintptr_t>(b)));
    return 0;
  }
  std::vector<std::pair<uint32_t, float>> told;
};

// A main window 400 x 300 at the screen's corner whose root is the toolkit's backdrop.
class MainWindowOfTest {
 public:
  MainWindowOfTest() {
    window_ = new CWinWindow();
    EXPECT_EQ(window_->Create(400, 300, gCString(u"main"), -1), 1u);
    (void)window_->SetPosition(0, 0, 0);
    window_->SetRootWidget(new CBackdrop(), 1);
    SetMainWindow(window_);
  }
  ~MainWindowOfTest() {
    SetMainWindow(nullptr);
    window_->Destroy();
  }
  MainWindowOfTest(const MainWindowOfTest&) = delete;
  MainWindowOfTest& operator=(const MainWindowOfTest&) = delete;
  CWinWindow* Window() const { return window_; }

 private:
  CWinWindow* window_ = nullptr;
};

}  // namespace uidatatest
