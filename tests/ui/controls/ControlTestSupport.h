#pragma once
// The controls' test world: a headless main window whose backdrop tracks the pointer, a manual
// clock, an application whose ticks run the test's actions, a recording owner and UI host,
// string tables and pools of our own, and DejaVu Sans for captions and labels.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/TestPaths.h"
#include "tools/respack/StringSource.h"
#include "ui/controls/ToolTipTracker.h"

namespace controltest {

// Runs the test's action on every tick, as a command or script playback would during a press.
class TickingApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  uint32_t IsQuitting() override { return quitting ? 1u : 0u; }
  // Loops that do not tick (a slider's bar press) flush the mouse messages on every pass.
  void FlushMouseMessages() override {
    ++flushes;
    if (onFlush) onFlush(flushes);
    CApp::FlushMouseMessages();
  }
  std::function<void(int)> onFlush;
  int flushes = 0;
  std::function<void(int)> onTick;
  int ticks = 0;
  bool quitting = false;
  // A tablet manager the test owns, or none again.
  void UseTablet(CTabletManager* tablet) { tabletManager_ = tablet; }
};

// A control's owner that records what it hears and answers as the test says.
class RecordingOwner : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t a;
    IPoint point;  // for the press and click messages
    float value;   // for the value message
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    Heard h{id, a, {}, 0.0f};
    if (b != 0 && id >= 0xFF00103Bu && id <= 0xFF00103Eu) h.point = *reinterpret_cast<IPoint*>(b);
    if (b != 0 && id == 0xFF001041u) h.value = *reinterpret_cast<float*>(b);
    EXPECT_EQ(flag, 1);
    heard.push_back(h);
    if (onMessage) onMessage(id);
    return id == answerTo ? answer : 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Heard& h : heard) ids.push_back(h.id);
    return ids;
  }
  // The press and click messages only: heartbeats during a press add hover messages.
  std::vector<Heard> Presses() const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.id >= 0xFF00103Bu && h.id <= 0xFF00103Eu) out.push_back(h);
    return out;
  }
  std::vector<uint32_t> PressIds() const {
    std::vector<uint32_t> ids;
    for (const Heard& h : Presses()) ids.push_back(h.id);
    return ids;
  }
  std::vector<Heard> heard;
  uint32_t answerTo = 0;
  int64_t answer = 0;
  std::function<void(uint32_t)> onMessage;
};

// The UI host as the controls use it: commands, the tool tip and its delay.
class RecordingUiHost : public UiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void*, gCCmdTarget*) override {
    commands.push_back(id);
    return 0;
  }
  gCStatus ShowToolTip(const gCString& text) override {
    tips.push_back(std::u16string(text.Text()));
    return kStatusOk;
  }
  gCStatus HideToolTip() override {
    ++hides;
    return kStatusOk;
  }
  uint32_t GetToolTipDelay() const override { return delay; }
  uint32_t GetInterfaceTint() const override { return tint; }
  std::vector<uint32_t> commands;
  std::vector<std::u16string> tips;
  int hides = 0;
  uint32_t delay = 500;
  uint32_t tint = kDefaultInterfaceTint;
};

class ControlWorld : public ::testing::Test {
 public:
  static constexpr int32_t kWidth = 640;
  static constexpr int32_t kHeight = 400;

  void SetUp() override {
    plat::SetManualClock(true, 1'000'000);
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<TickingApp>();
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"controls"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetTrackPointer(1);
    app_->EnableIdleWork();
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    UseStrings("");
    SetUiHost(&host_);
    ResetToolTipTracker();
  }
  void TearDown() override {
    ResetToolTipTracker();
    CBackdrop::PopCaptureTo(0);
    SetUiHost(nullptr);
    // The widgets go first: they hold pooled skins and fonts.
    SetMainWindow(nullptr);
    window_->Destroy();
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
    plat::SetManualClock(false);
  }

  // The application's string table from entries in the source syntax ("<id> <name> <text>").
  void UseStrings(const std::string& source) {
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseStringSource("test", source, &entries, &error)) << error;
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    ASSERT_EQ(file.Rewind(), 0u);
    strings_.Clear();
    ASSERT_EQ(strings_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }

  // The pointer to a point of the root's frame, and the backdrop's tracking after it.
  void PointAt(int32_t x, int32_t y) {
    IPoint p{x, y};
    root_->LocalToWindow(p);
    backend_.InjectPointerMove(p.x, p.y);
    root_->TrackPointer();
    Drain();
  }
  // A press at the point, delivered as the window delivers it. With `releaseAfter` the button
  // goes up at that tick of the press's wait (0: before the press is delivered, as a press
  // that ends at once).
  void PressAt(int32_t x, int32_t y, int releaseAfter, bool right = false) {
    PointAt(x, y);
    const uint32_t button = right ? plat::vk::RButton : plat::vk::LButton;
    const int start = app_->ticks;
    auto previous = app_->onTick;
    app_->onTick = [=, this](int tick) {
      if (previous) previous(tick);
      if (tick - start == releaseAfter) backend_.InjectButton(button, false);
    };
    CWidget* handledBy = nullptr;
    IPoint local{x, y};
    backend_.InjectButton(button, true);
    Drain();
    if (releaseAfter == 0) backend_.InjectButton(button, false);
    if (right) {
      (void)root_->HandleRightButtonDown(handledBy, local);
    } else {
      (void)root_->HandleLeftButtonDown(handledBy, local);
    }
    backend_.InjectButton(button, false);
    Drain();
    app_->onTick = previous;
  }
  void Drain() {
    plat::Message m;
    while (backend_.PeekMessage(m)) {
    }
  }
  void Advance(uint32_t ms) { plat::AdvanceManualClock(uint64_t{ms} * 1000); }

  plat::HeadlessBackend backend_;
  std::unique_ptr<TickingApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  std::unique_ptr<SystemFontSource> fonts_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  RecordingUiHost host_;
  RecordingOwner owner_;
};

// A plain widget that takes presses, visible and added to the parent at the front.
template <typename W = CWidget>
W* AddWidget(CWidget* parent, uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* widget = new W();
  widget->SetId(id);
  EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
  EXPECT_EQ(widget->SetSize(w, h, 0), 0u);
  widget->SetVisible(1, 0);
  widget->SetClickThreshold(1);
  EXPECT_EQ(parent->AddChild(widget, 0), 0u);
  return widget;
}

}  // namespace controltest
