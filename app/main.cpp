// The program's entry: builds the one application object and hands it the command line.
// Until the program's own application class takes over, the application opens its main window
// on a plain backdrop showing a pattern and quits when the window closes.
#include <cstdint>

#include "app/InstallHooks.h"
#include "framework/shell/AppEntry.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"

namespace {

class CPatternBackdrop final : public CPlainBackdrop {
 public:
  void Render(uint32_t* px, int32_t w, int32_t h) override {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t r = static_cast<uint32_t>(x * 255 / (w > 1 ? w - 1 : 1));
        const uint32_t g = static_cast<uint32_t>(y * 255 / (h > 1 ? h - 1 : 1));
        const uint32_t b = ((x / 32) + (y / 32)) % 2 ? 0xC0 : 0x40;
        px[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
  }
};

// The interface text that names the program in its main window's title.
constexpr uint32_t kWindowTitleString = 3000000000u;

class CStartApp final : public CApp {
 public:
  CStartApp() { CreateInstanceMutex(gCString(u"Kolvane")); }

  gCStatus ProcessCommandLine(gCString) override {
    auto* root = new CPatternBackdrop();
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
    EnableIdleWork();
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CStartApp app;
  InstallHooks();
  return AppMain(argc, argv);
}
