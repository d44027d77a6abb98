#pragma once
// The start every window test of the running program makes: a GTK session on the display, a
// connection to the X test extension that drives it, settings and data folders of the test's
// own (a new user's), and the instance lock in a folder of its own while the program's app
// object is made. Where the test cannot run, SkipReason says why.
#include <memory>
#include <optional>
#include <string>

#include "OwnLockFolder.h"
#include "app/InstallHooks.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ScopedEnvironment.h"

namespace appgui {

class WindowTestStart {
 public:
  WindowTestStart() : session_(std::make_unique<widgetgui::GtkSession>()) {
    if (!session_->Ready()) {
      skip_ = "no display: " + session_->error;
      return;
    }
    if (!input_.Open()) {
      skip_ = "no X test extension";
      return;
    }
    config_.emplace("XDG_CONFIG_HOME", folder_.Path() + "/config");
    data_.emplace("XDG_DATA_HOME", folder_.Path() + "/data");
  }
  WindowTestStart(const WindowTestStart&) = delete;
  WindowTestStart& operator=(const WindowTestStart&) = delete;

  // Empty when the display and its test extension are there.
  const std::string& SkipReason() const { return skip_; }
  XTestInput& Input() { return input_; }
  // The test's own folder, which holds the settings ("config") and data ("data") folders.
  const std::string& Folder() const { return folder_.Path(); }

  // Just before the app object is made: the lock it takes goes into a folder of its own (any
  // other of our programs holds the usual one, and Run would return at once).
  void BeforeApp() { lock_.emplace(); }
  // Once it is made: the runtime folder back for everything else, and the program's hooks.
  void AppMade() {
    if (lock_) lock_->PutBack();
    InstallHooks();
  }
  // The display session ended, for checks made after the program has gone.
  void EndSession() { session_.reset(); }

 private:
  std::unique_ptr<widgetgui::GtkSession> session_;
  XTestInput input_;
  ScopedTempFolder folder_;
  std::optional<ScopedEnvVar> config_, data_;
  std::optional<OwnLockFolder> lock_;
  std::string skip_;
};

}  // namespace appgui
