/*
 * Turns window input into lines of text that a test can compare. A test builds a window on an
 * InputRoot, feeds it with Send or with injected keys followed by Pump, then reads the root's
 * lines with Take. The root's handlers share one list, so the order of events is kept, and those
 * that return a status return a value the test can set. InputApp and RecordingShortcuts do the
 * same for what reaches the application and the shortcut manager. Injected input waits in the
 * backend's queue, so a test must pump before it reads.
 */
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "framework/shell/CShortcutManagerBase.h"
#include "platform/Input.h"

namespace shelltest {

// A root that writes every input it is handed as one line: "key 0xffffff0c", "ldown 5,6" ...
class InputRoot : public RecordingRoot {
 public:
  // Typed characters arrive here as well as translated keys: 'a' reads "key 0x61" and F5 "key
  // 0xffffff0c".
  gCStatus HandleKeyDown(uint32_t key) override { return Note("key", key); }
  gCStatus HandleKeyUp(uint32_t key) override { return Note("up", key); }
  gCStatus HandleTimer(uint32_t id) override { return Note("timer", id); }
  gCStatus HandleMouseMove(IPoint p) override { return Note("move", p); }
  gCStatus HandleLeftButtonDown(IPoint p) override { return Note("ldown", p); }
  gCStatus HandleLeftButtonUp(IPoint p) override { return Note("lup", p); }
  gCStatus HandleMiddleButtonDown(IPoint p) override { return Note("mdown", p); }
  gCStatus HandleMiddleButtonUp(IPoint p) override { return Note("mup", p); }
  gCStatus HandleRightButtonDown(IPoint p) override { return Note("rdown", p); }
  gCStatus HandleRightButtonUp(IPoint p) override { return Note("rup", p); }
  gCStatus HandleMouseWheel(gCCmdTarget*& handledBy, IPoint delta, IPoint at) override {
    // Set on each call, so the caller learns who took the wheel from this turn alone. The event is
    // recorded whether or not the root takes it.
    handledBy = takesWheel ? this : nullptr;
    events.push_back("wheel " + std::to_string(delta.y) + " at " + std::to_string(at.x) + "," +
                     std::to_string(at.y));
    return answer;
  }
  gCStatus HandleHover(gCCmdTarget*& handledBy, IPoint anchor, const GestureRecord& record,
                       uint32_t phase) override {
    handledBy = nullptr;
    events.push_back("gesture " + std::to_string(phase) + " scale " + std::to_string(record.scale) +
                     " at " + std::to_string(anchor.x));
    return answer;
  }
  uint32_t IsPointerWidgetGuarded() const override { return guarded ? 1 : 0; }
  uint32_t HoldsTyping() override { return typing ? 1 : 0; }
  void OnMinMaxInfo() override { events.push_back("minmax"); }
  gCStatus UpdateSurface() override {
    events.push_back("update");
    return answer;
  }
  // A drawn cursor of its own.
  void HideHeldWidget() override { drawnVisible = false; }
  void ShowHeldWidget() override { drawnVisible = true; }
  uint32_t IsHeldWidgetVisible() override { return drawnVisible ? 1 : 0; }

  // The swap leaves the record empty, so a second call returns just what came in between.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::vector<std::string> events;
  gCStatus answer = 0;
  bool takesWheel = false;
  bool guarded = false;
  bool typing = false;
  bool drawnVisible = false;

 private:
  // Hex without leading zeros, so 13 becomes "0xd". The longest line, "timer" with eight digits,
  // needs 17 of the 32 bytes.
  gCStatus Note(const char* what, uint32_t key) {
    char text[32];
    std::snprintf(text, sizeof text, "%s 0x%x", what, key);
    events.push_back(text);
    return answer;
  }
  gCStatus Note(const char* what, IPoint p) {
    events.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return answer;
  }
};

// An application that also records what the windows hand it.
class InputApp : public FakeApp {
 public:
  gCStatus OpenFiles(gCArray<gCString> paths) override {
    for (const gCString& p : paths)
      opened.push_back(std::u16string(p.Text(), static_cast<size_t>(p.GetLength())));
    return 0;
  }
  void ApplyCustomCursor() override { ++customCursors; }
  void OnPopupMenuClosed() override { calls.push_back("OnPopupMenuClosed"); }
  // Goes into the same list as the base's own calls, such as "OnCloseRequest", which keeps their
  // order comparable.
  void OnSlateModeChanged(uint32_t slate) override {
    calls.push_back("OnSlateModeChanged " + std::to_string(slate));
  }

  std::vector<std::u16string> opened;
  int customCursors = 0;
};

// A shortcut handler that records what it is offered and answers as told.
class RecordingShortcuts : public CShortcutManagerBase {
 public:
  // The key is printed signed, so F5's 0xffffff0c reads "-244". Modifiers follow in the fixed
  // order shift, ctrl, alt, whatever order they were pressed in.
  uint32_t OnKey(int32_t key, uint32_t shift, uint32_t control, uint32_t alt) override {
    char text[48];
    std::snprintf(text, sizeof text, "%d%s%s%s", key, shift ? " shift" : "", control ? " ctrl" : "",
                  alt ? " alt" : "");
    offered.push_back(text);
    return answer;
  }
  std::vector<std::string> offered;
  uint32_t answer = 0;
};

class InputTest : public ShellTest {
 protected:
  // A shown, focused window on an input root, its client area at (x, y).
  CAppWindow* Make(int32_t w, int32_t h, InputRoot** root, int32_t x = 0, int32_t y = 0) {
    auto* window = new CAppWindow();
    auto* r = new InputRoot();
    window->SetRootWidget(r, 0);
    EXPECT_EQ(window->Create(w, h, gCString(u"t"), -1), 1u);
    EXPECT_EQ(kStatusOk, window->Show(1));
    // At the default (0, 0) the window stays where Create put it.
    if (x != 0 || y != 0) {
      EXPECT_EQ(window->SetBounds(x, y, w, h, 0), 0u);
    }
    *root = r;
    return window;
  }
  // Calls the window procedure directly, past the queue, and returns its result. No key becomes
  // held this way.
  int64_t Send(CWinWindow* window, uint32_t id, uint64_t w = 0, int64_t l = 0) {
    return window->WindowProc(plat::Message{window->GetHandle(), id, w, l, nullptr});
  }
  // Dispatches everything queued, as the pump would.
  void Pump() {
    // Runs until the queue is empty, so messages posted by a handler are dispatched in the same
    // call.
    plat::Message m;
    while (Backend().PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
  }
  // Queues the keys in list order without dispatching them.
  void Keys(std::initializer_list<uint32_t> keys, bool down) {
    for (uint32_t k : keys) Backend().InjectKey(k, down);
  }
};

}  // namespace shelltest
