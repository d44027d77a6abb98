/*
 * Lets shell code run without a display, on a headless backend, with a fake application and a root
 * widget that log what is asked of them. ShellTest installs a new backend for each test and
 * redirects the runtime folder, then checks for leftover windows and puts the global state back.
 * FakeApp and RecordingRoot answer from public fields or callbacks, which a test sets before the
 * step that reads them. OwnResourceFolderTest adds an application with a private resource folder,
 * and takes both down before the base fixture does its checks.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gCMessageBox.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "platform/headless/HeadlessBackend.h"

namespace shelltest {

// An application that records which of its steps ran and answers what the test set.
class FakeApp : public CApp {
 public:
  gCStatus InitInstance() override {
    calls.push_back("InitInstance");
    return initInstanceResult;
  }
  gCStatus ProcessCommandLine(gCString text) override {
    calls.push_back("ProcessCommandLine");
    commandLine = text;
    // A callback, when set, decides the status alone and processResult is not looked at.
    if (onProcessCommandLine) return onProcessCommandLine(*this);
    return processResult;
  }
  gCStatus InitPlatform() override {
    calls.push_back("InitPlatform");
    // The base step runs even when a failure is asked for, so the platform is set up as usual. A
    // nonzero initPlatformResult then replaces its status, while 0 lets the base's own status
    // through.
    const gCStatus r = CApp::InitPlatform();
    return initPlatformResult != 0 ? initPlatformResult : r;
  }
  gCStatus ExitInstance() override {
    calls.push_back("ExitInstance");
    return exitResult;
  }
  void OnMessageLoopEnd() override { calls.push_back("OnMessageLoopEnd"); }
  gCStatus OnIdle() override {
    // Counted before the callback, so a callback reads 1 during the first call.
    ++idleCalls;
    return onIdle ? onIdle(*this) : kStatusOk;
  }
  gCStatus OnMessage(const plat::Message& m) override {
    seen.push_back(m.id);
    return onMessage ? onMessage(m) : kStatusOk;
  }
  uint32_t OnCloseRequest() override {
    calls.push_back("OnCloseRequest");
    return closeAnswer;
  }
  void OnMainWindowClosing() override {
    // Whether the main window's tree still stands when the application hears of the close.
    calls.push_back(GetMainWindow() != nullptr && GetMainWindow()->GetRootWidget() != nullptr
                        ? "OnMainWindowClosing"
                        : "OnMainWindowClosing without its tree");
  }
  gCStatus OnEndSession(uint32_t flag) override {
    calls.push_back("OnEndSession " + std::to_string(flag));
    return 0;
  }
  uint32_t OnBroadcast(uint32_t, uint64_t, uint64_t) override { return broadcastAnswer; }
  uint32_t GetProcessorCount() override { return processors; }

  // Test access to the tick thread.
  bool StartTicks() { return StartTickThread(); }
  void StopTicks() { StopTickThread(); }

  std::vector<std::string> calls;
  gCString commandLine;
  std::vector<uint32_t> seen;
  int idleCalls = 0;
  gCStatus initInstanceResult = 0;
  gCStatus processResult = 0;
  gCStatus initPlatformResult = 0;
  gCStatus exitResult = 0;
  // With 2 the close goes through; the run tests rely on this default to end.
  uint32_t closeAnswer = 2;
  uint32_t broadcastAnswer = 0;
  // A fixed count keeps the result the same on every machine.
  uint32_t processors = 4;
  std::function<gCStatus(FakeApp&)> onProcessCommandLine;
  std::function<gCStatus(FakeApp&)> onIdle;
  std::function<gCStatus(const plat::Message&)> onMessage;
};

// A root that records what the window asks of it.
class RecordingRoot : public CPlainBackdrop {
 public:
  // Neither the log nor the name is copied, so both must outlive the root. Without a log the calls
  // are still answered but not recorded.
  explicit RecordingRoot(std::vector<std::string>* log = nullptr, const char* name = "root")
      : log_(log), name_(name) {}
  // The flag is written as the root dies, so it must live longer than the root; null means nobody
  // wants to know.
  ~RecordingRoot() override {
    if (deleted) *deleted = true;
  }
  gCStatus HandleHeartbeat() override {
    Log("heartbeat");
    ++heartbeats;
    // The callback wins over heartbeatAnswer and already sees the raised count.
    return onHeartbeat ? onHeartbeat(*this) : heartbeatAnswer;
  }
  void UpdatePointerWidget() override { Log("pointer"); }
  void ClearPointerWidgets() override { Log("clear-pointer"); }
  void OnWindowClosing() override { Log("closing"); }
  gCStatus IsSurfaceReady() override { return readyAnswer; }
  void SetInWindow() override {
    Log("in-window");
    CPlainBackdrop::SetInWindow();
  }
  uint32_t BroadcastMessage(uint32_t, uint64_t, uint64_t) override {
    Log("broadcast");
    return broadcastAnswer;
  }
  void MoveDrawnCursor() override { ++cursorMoves; }

  bool* deleted = nullptr;
  int heartbeats = 0;
  int cursorMoves = 0;
  gCStatus heartbeatAnswer = 0;
  gCStatus readyAnswer = 0;
  uint32_t broadcastAnswer = 0;
  std::function<gCStatus(RecordingRoot&)> onHeartbeat;

 private:
  // Entries read like "root:heartbeat", so several roots can share a log and still be told apart
  // by name.
  void Log(const char* what) {
    if (log_) log_->push_back(std::string(name_) + ":" + what);
  }
  std::vector<std::string>* log_;
  const char* name_;
};

// The application's main window on a recording root of 320 x 200; null (the root deleted) when
// it cannot be made.
inline CWinWindow* MakeMainWindow(CAppBase& app) {
  auto* root = new RecordingRoot();
  const gCString title(u"Main");
  // After a failure the root still belongs to this function; after success the window deletes it.
  if (app.CreateMainWindow(root, -1, 320, 200, &title, 0) != 0) {
    delete root;
    return nullptr;
  }
  return dynamic_cast<CWinWindow*>(GetMainWindow());
}

// Every shell test runs on a headless backend of its own, with its own runtime folder for the
// instance lock, and must leave no window behind.
class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    backend_ = std::make_unique<plat::HeadlessBackend>();
    plat::SetActiveBackend(backend_.get());
    HeadlessMessageBoxes().Clear();
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a literal.
    char tmpl[] = "/tmp/kv-shell-XXXXXX";
    runtimeDir_ = mkdtemp(tmpl);
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // flag tells a variable that was unset from one that was set but empty.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old, hadRuntime_ = true;
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(WindowCount(), 0) << "a window object outlived its test";
    while (WindowCount() > 0) delete WindowAt(0);
    SetMainWindow(nullptr);
    SetApplicationActive(0);
    plat::SetActiveBackend(nullptr);
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtimeDir_);
  }

  plat::HeadlessBackend& Backend() { return *backend_; }
  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : HeadlessMessageBoxes().Shown()) texts.push_back(box.text);
    return texts;
  }
  static std::u16string StatusText(gCStatus code) {
    std::u16string text;
    // Widening char by char is correct only for ASCII text.
    for (const char* p = GetStatusText(code); *p; ++p) text += static_cast<char16_t>(*p);
    return text;
  }

  std::unique_ptr<plat::HeadlessBackend> backend_;

 private:
  std::string runtimeDir_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

// A fake application whose resource folder, beside the program, is this test's own: one per
// process, since the test runner runs cases side by side.
class OwnResourceFolderTest : public ShellTest {
 protected:
  void MakeAppWithOwnFolder(const std::string& prefix) {
    app_ = std::make_unique<FakeApp>();
    const std::string name = prefix + "-" + std::to_string(getpid());
    EXPECT_EQ(kStatusOk, app_->ResourceFolderName().AssignAnsi(name.c_str()));
    gCString folder;
    app_->GetWorkingFolder(folder);
    // The name is appended without a separator, so the working folder has to end in one.
    dir_ = std::string(folder.ToUtf8().CStr()) + name;
    // An earlier process with the same id may have left a folder behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The application goes first, before its folder is removed and before the base counts windows
    // and drops the backend.
    app_.reset();
    // Empty when the test never called MakeAppWithOwnFolder.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    ShellTest::TearDown();
  }

  std::unique_ptr<FakeApp> app_;
  std::string dir_;
};

}  // namespace shelltest
