#pragma once
// The world of the preset, category, grid, font and shadow panes: the pane world with a UI
// host that records commands (and answers the ones a test scripts), an engine that keeps the
// properties these panes read, control-pane trees built in code around a content tree the test
// gives, and string tables from the packer's string-source reader.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PaneTestSupport.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Input.h"
#include "tools/respack/StringSource.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3ControlPane.h"

namespace smallpanes {

using panetest::PaneWorld;

// The UI manager's share: each command with its sender and, for the value commands, the value.
class CommandHost : public panetest::PaneHost {
 public:
  struct Command {
    uint32_t id;
    gCCmdTarget* sender;
    uint32_t word;
    float real;
    CColourValue colour;
  };
  uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget* sender) override {
    Command c{id, sender, 0xFFFFFFFFu, -1.0f, {}};
    // A value-form command carries its value in the parameter itself.
    if (CommandParameterForm(id) == CommandParamForm::kValue) {
      c.word = CommandValueOf(p);
    } else if (p != nullptr) {
      if (readsColour(id)) {
        c.colour = *static_cast<CColourValue*>(p);
      } else if (readsReal(id)) {
        c.real = *static_cast<float*>(p);
      } else if (readsWord(id)) {
        c.word = *static_cast<uint32_t*>(p);
      }
    }
    commands.push_back(c);
    if (auto it = answers.find(id); it != answers.end()) it->second(p, sender);
    return 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> out;
    for (const Command& c : commands) out.push_back(c.id);
    return out;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Command& c : commands) n += c.id == id ? 1 : 0;
    return n;
  }
  const Command* Last(uint32_t id) const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  std::function<bool(uint32_t)> readsColour = [](uint32_t id) {
    return id == 0xB2DFA1A0u || id == 0xB2DFA1B0u;
  };
  std::function<bool(uint32_t)> readsReal = [](uint32_t id) { return id == 0xB2DFA1D3u; };
  std::function<bool(uint32_t)> readsWord = [](uint32_t) { return false; };
  std::map<uint32_t, std::function<void(void*, gCCmdTarget*)>> answers;
  std::vector<Command> commands;
  std::vector<std::u16string> errorTexts;
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back(code);
    errorTexts.push_back(text.Text());
  }
};

inline CCoWidget* Box(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  auto* widget = new CCoWidget();
  widget->SetId(id);
  (void)widget->SetPosition(x, y, 0);
  (void)widget->SetSize(w, h, 0);
  (void)widget->SetColour(colour, 0);
  widget->SetVisible(1, 0);
  widget->SetEventMask(0x50, 0);
  return widget;
}

inline CImWidget* Picture(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t fill = 0xFF000000u) {
  auto* widget = new CImWidget();
  widget->SetId(id);
  (void)widget->SetPosition(x, y, 0);
  (void)widget->SetSize(w, h, 0);
  widget->SetVisible(1, 0);
  widget->SetClickThreshold(1);
  auto* image = new CImage(w, h);
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  for (int32_t i = 0; i < w * h; ++i) p[i] = fill;
  EXPECT_EQ(widget->SetImage(image, 0, 0), 0u);
  return widget;
}

// A control pane whose frame, bar and content tree are made here; `content` builds the tree of
// the pane's content id.
template <typename Base>
class CodeTreePane : public Base {
 public:
  std::function<CWidget*(uint32_t id)> content;
  int32_t width = 300;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    switch (id) {
      case kControlPaneFrameId: {
        CCoWidget* frame = Box(id, 0, 0, width, 40, 0xFFD8D8D8u);
        CCoWidget* handle = Box(kControlPaneHandleId, 0, 0, width, 20, 0xFF506070u);
        handle->SetVisible(0, 0);
        (void)handle->AddChild(Box(kControlPaneCloseId, width - 20, 2, 16, 16, 0xFFC04040u), 0);
        (void)frame->AddChild(handle, 0);
        return frame;
      }
      case kPaneTitleBarId:
        return nullptr;
      case kControlPaneBarId: {
        CCoWidget* bar = Box(id, 0, 0, width, 30, 0xFFB0B0B0u);
        (void)bar->AddChild(Box(kControlPaneOkId, 0, 0, 80, 24, 0xFF40A040u), 0);
        (void)bar->AddChild(Box(kControlPaneCancelId, 120, 0, 80, 24, 0xFFA04040u), 0);
        return bar;
      }
      default:
        return content ? content(id) : nullptr;
    }
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

class SmallPaneWorld : public PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    commands_.transitions = 0;
    SetUiHost(&commands_);
    InstallAppResourceHosts();
  }
  void TearDown() override {
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    commands_.DeleteReleased();
    SetUiHost(&host_);
    PaneWorld::TearDown();
  }
  // The string table from entries in the source syntax ("<id> <name> <text>").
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
  // Presses the control with the primary button and runs `onTick` on every tick of the held
  // loop (the tick number from 1); the button is let go after `releaseAfter` ticks.
  int64_t PressControl(CKV3Pane& pane, CKV2Control* control, IPoint local, IPoint screen,
                       int releaseAfter, std::function<void(int)> onTick = nullptr) {
    backend_.InjectPointerMove(screen.x, screen.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) {
      const int n = tick - start;
      if (onTick) onTick(n);
      if (n >= releaseAfter) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    const int64_t answer =
        pane.HandleMessage(control_msg::kPress, reinterpret_cast<uint64_t>(control),
                           reinterpret_cast<uint64_t>(&local), 1);
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return answer;
  }
  IPoint OnScreen(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }

  CommandHost commands_;
  gCStringTable strings_;
  CResourcePool pools_[kResourcePoolCount];
};

}  // namespace smallpanes
