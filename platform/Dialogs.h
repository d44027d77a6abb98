#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"
#include "platform/Message.h"

namespace plat {

enum class FileDialogKind { Open, Save, Folder };

// One entry of a dialog's type menu: its name and its patterns ("*.psd"), matched without case.
struct FileDialogFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// What a file or folder dialog is asked to show. Texts are UTF-8.
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  WindowId owner = 0;  // the window the dialog stays above; 0 for none
  std::string title;   // empty: the system's own
  std::vector<FileDialogFilter> filters;
  uint32_t filterIndex = 0;  // one-based; 0 leaves the first entry selected
  std::string initialFolder;
  std::string initialName;       // a name, or a whole path to start on
  std::string defaultExtension;  // without the dot; given to a typed name without extension
  // Save: the extension to give a name typed without one when neither the chosen entry nor the
  // default extension names one, so that the name asked about is the name saved.
  std::string fallbackExtension;
  bool overwritePrompt = false;  // save: ask before replacing an existing file
  bool fileMustExist = false;    // open: only existing files
};

// What the user did. A dialog that could not be shown answers chosen false with the system's
// dialog error (the numbers of the system's common dialogs); a plain cancel has error 0.
struct FileDialogAnswer {
  bool chosen = false;
  uint32_t error = 0;
  std::string path;
  uint32_t filterIndex = 0;  // one-based entry in use when the dialog closed
};

// True when the last name of the path has an extension: a '.' that neither starts nor ends it.
bool PathHasExtension(std::string_view path);

// Where a dialog of w x h goes: centred over the owner's rectangle (over the screen without an
// owner), and on each axis moved back onto the screen, at 0 when it is larger than the screen.
void CentreDialog(int width, int height, const Rect* owner, int screenWidth, int screenHeight,
                  int& x, int& y);

// The rectangle a dialog that asks for w x h takes: no larger than the work area, centred over
// the owner's rectangle (over the work area without an owner), and moved onto the work area on
// each axis, so that its buttons are on the screen.
Rect FitDialog(int width, int height, const Rect* owner, const Rect& workArea);

// A message box: a text under a caption, with an OK button or Yes and No buttons.
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
struct MessageRequest {
  WindowId owner = 0;   // the window the box stays above; 0 for none
  std::string caption;  // UTF-8
  std::string text;
  MessageButtons buttons = MessageButtons::Ok;
};

// A colour chooser: the colour to start on and the custom colours to offer, 0x00RRGGBB each.
struct ColourRequest {
  WindowId owner = 0;  // the window the chooser stays above; 0 for none
  uint32_t initial = 0;
  std::array<uint32_t, 16> custom{};
};
// A cancelled or unshown chooser answers chosen false with the colour it started on.
struct ColourAnswer {
  bool chosen = false;
  uint32_t colour = 0;
  std::array<uint32_t, 16> custom{};  // as the user left them
};

// The system's open, save and folder dialogs, its message boxes and its colour chooser. Main
// thread only; each runs modally.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual FileDialogAnswer Run(const FileDialogRequest& request) = 0;
  // A box closed without a button answers OK, or No when it asked a question: closing is
  // never taken for consent.
  virtual MessageAnswer ShowMessage(const MessageRequest& request) = 0;
  // Dialogs without a chooser of their own answer as a cancelled one.
  virtual ColourAnswer ChooseColour(const ColourRequest& request);
};

// The dialogs of the active backend's kind (GTK's for the GTK backend, else the headless ones),
// or those installed; installing null goes back to the backend's.
Dialogs& ActiveDialogs();
void SetActiveDialogs(Dialogs* dialogs);

// How the GTK dialogs find the native window behind one of ours; the GTK backend installs it.
// Without it a dialog stays above the application's active window.
using NativeWindowLookup = void* (*)(WindowId window);
void SetNativeWindowLookup(NativeWindowLookup lookup);
NativeWindowLookup GetNativeWindowLookup();

// True when the path lies in one of the system's own folders (/usr, /etc, /bin and the like),
// by its text (ASCII case ignored, whole components only) or once its folder's links are
// followed. Files are never saved there.
bool IsInSystemFolder(std::string_view path);

}  // namespace plat
