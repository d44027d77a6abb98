// The program's entry: builds the one application object and hands it the command line.
// Until the program's own application class takes over, the application opens its main window
// on the backdrop the resource file describes and quits when the window closes.
#include <cstdint>

#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/shell/AppEntry.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CTabletManager.h"
#include "framework/widgets/CBackdrop.h"

namespace {

// The interface text that names the program in its main window's title.
constexpr uint32_t kWindowTitleString = 3000000000u;

class CStartApp final : public CApp {
 public:
  CStartApp() { CreateInstanceMutex(gCString(u"Kolvane")); }

  gCStatus ProcessCommandLine(gCString) override {
    // A resource file without the tree has been reported; the window still opens, on a plain
    // backdrop.
    CBackdrop* root = CBackdrop::CreateByName(gCString(u"main backdrop"), nullptr, nullptr);
    if (root == nullptr) root = new CBackdrop();
    if (root == nullptr) return kStatusNoMemory;
    gCString title;
    GetString(title, kWindowTitleString, 0);
    // A missing string file leaves the table's missing-entry text, which starts with "%%".
    if (title.IsEmpty() || title.Left(2) == u"%%") title = gCString(u"Kolvane");
    const gCStatus status = CreateMainWindow(root, -1, 960, 640, &title, 0);
    if (status != 0) {
      delete root;
      return status;
    }
    root->SetReady();
    root->InvalidateRect({0, 0, root->GetWidth(), root->GetHeight()}, 1);
    EnableIdleWork();
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  SetTabletManagerFactory(NewTabletManager);
  InstallWidgetBackdrops();
  // No engine or script manager yet: the tools answer for themselves (one copy, nothing
  // recorded) until those install their own.
  SetToolEngineHost(DefaultToolEngineHost());
  SetToolScriptSink(DefaultToolScriptSink());
  CStartApp app;
  return AppMain(argc, argv);
}
