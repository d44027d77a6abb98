/*
 * Places dialogs on the screen, tests paths for an extension or a system folder, and chooses which
 * dialogs the program uses. An installed object wins over the active backend's, and the headless
 * ones answer when the backend has none. The installed pointer and the window lookup are plain
 * globals without a lock, so they rely on the main-thread rule.
 */
#include "platform/Dialogs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/BackendServices.h"

namespace plat {
namespace {

Dialogs* gInstalledDialogs = nullptr;
NativeWindowLookup gLookup = nullptr;

// The operating system's own files; a user's document never belongs there.
constexpr std::string_view kSystemFolders[] = {"/bin",  "/boot",  "/dev",   "/etc",
                                               "/lib",  "/lib32", "/lib64", "/libx32",
                                               "/proc", "/sbin",  "/sys",   "/usr"};

// Only the path is folded to lower case, so the folder must already be lower case and have no
// closing slash. "/USR/lib" matches "/usr", while "/usrdata" does not, since a slash or the end
// must follow.
bool StartsWithFolder(std::string_view path, std::string_view folder) {
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    char c = path[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != folder[i]) return false;
  }
  return path.size() == folder.size() || path[folder.size()] == '/';
}

bool TextInSystemFolder(std::string_view path) {
  // Runs of slashes name the same folder as one.
  std::string clean;
  for (char c : path) {
    if (c == '/' && !clean.empty() && clean.back() == '/') continue;
    clean += c;
  }
  for (std::string_view folder : kSystemFolders) {
    if (StartsWithFolder(clean, folder)) return true;
  }
  return false;
}

}  // namespace

bool PathHasExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

void CentreDialog(int width, int height, const Rect* owner, int screenWidth, int screenHeight,
                  int& x, int& y) {
  const Rect area = owner ? *owner : Rect{0, 0, screenWidth, screenHeight};
  x = area.x + (area.width - width) / 2;
  if (x < 0) {
    x = 0;
  } else if (x + width > screenWidth) {
    x = screenWidth - width;
  }
  y = area.y + (area.height - height) / 2;
  if (y < 0) {
    y = 0;
  } else if (y + height > screenHeight) {
    y = screenHeight - height;
  }
}

// With a work area 1920 wide at x 0, a dialog 500 wide over an owner at x 1800, 400 wide, centres
// at 1750 and is pulled back to 1420.
Rect FitDialog(int width, int height, const Rect* owner, const Rect& workArea) {
  Rect r;
  r.width = std::max(1, std::min(width, workArea.width));
  r.height = std::max(1, std::min(height, workArea.height));
  const Rect& over = owner != nullptr ? *owner : workArea;
  // The far edge first, then the near one: a work area of nothing leaves the dialog at its
  // corner.
  r.x = std::max(workArea.x, std::min(over.x + (over.width - r.width) / 2,
                                      workArea.x + workArea.width - r.width));
  r.y = std::max(workArea.y, std::min(over.y + (over.height - r.height) / 2,
                                      workArea.y + workArea.height - r.height));
  return r;
}

// The base class shows nothing and hands the request's own colours back, so the answer holds
// usable values even when chosen is false.
ColourAnswer Dialogs::ChooseColour(const ColourRequest& request) {
  return ColourAnswer{false, request.initial, request.custom};
}

Dialogs& ActiveDialogs() {
  if (gInstalledDialogs) return *gInstalledDialogs;
  Dialogs* own = ActiveServices().TheDialogs();
  return own != nullptr ? *own : *HeadlessServices().TheDialogs();
}

void SetActiveDialogs(Dialogs* dialogs) { gInstalledDialogs = dialogs; }
void SetNativeWindowLookup(NativeWindowLookup lookup) { gLookup = lookup; }
NativeWindowLookup GetNativeWindowLookup() { return gLookup; }

bool IsInSystemFolder(std::string_view path) {
  if (TextInSystemFolder(path)) return true;
  // A link elsewhere may lead into a system folder: follow the links of the folder part.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  // For "/file" the slash is at 0 and one character is kept, because realpath fails on an empty
  // path.
  const std::string folder(path.substr(0, slash == 0 ? 1 : slash));
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) != nullptr && TextInSystemFolder(resolved);
}

}  // namespace plat
