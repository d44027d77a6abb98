#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace plat {

// The GTK file chooser: modal and transient for the owner, centred over it, type patterns
// matched without case, and for saves a name typed without extension given one before the
// overwrite question is asked. GTK message dialogs, modal and transient for the owner, for the
// message boxes. Null when GTK has no display.
std::unique_ptr<Dialogs> CreateGtkDialogs();

// Test access: each dialog the GTK dialogs show (the chooser, or the question whether to replace
// a file) is handed to the observer soon after it is up; the observer answers it with the
// functions below. Null removes the observer.
enum class ShownDialog { Chooser, ReplaceQuestion, Message, ColourChooser };
using DialogObserver = void (*)(ShownDialog kind, void* dialog, void* context);
void SetGtkDialogObserver(DialogObserver observer, void* context);
// A colour chooser's colour (0x00RRGGBB), read and set as the user's picking would.
uint32_t ChooserColour(void* dialog);
void SetChooserColour(void* dialog, uint32_t rgb);
// Types a name into a chooser's name field.
void TypeChooserName(void* dialog, const char* name);
// Accepts (open, save, select, yes, OK) or declines (cancel, no) a shown dialog; an OK box
// declined is closed.
void AnswerDialog(void* dialog, bool accept);
// Closes a shown dialog as the window manager's close button does.
void CloseDialog(void* dialog);
// A message box's title, its text, and the responses its buttons give.
std::string MessageDialogTitle(void* dialog);
std::string MessageDialogText(void* dialog);
std::vector<int> MessageDialogResponses(void* dialog);
bool DialogIsModal(void* dialog);
// Whether the chooser's current type entry shows a file of that name.
bool ChooserFilterShows(void* dialog, const char* name);
// Whether the dialog is transient for the native window behind one of the backend's windows.
bool DialogStaysAbove(void* dialog, WindowId window);
// Where the dialog stands on the screen once it has taken its size, and the work area of the
// monitor it is fitted into.
Rect DialogScreenRect(void* dialog);
Rect DialogWorkAreaOf(void* dialog);

}  // namespace plat
