#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CWindowBase;
class gCFPath;
class gCFTypeList;
class gCFolderRef;

// The open and save dialogs. While one is up the application is in its modal state and every
// window but the main one is disabled; both are undone on every way out. Main thread only.
//
// Statuses: kStatusOk; kStatusHandled when the user cancels (nothing is changed). A dialog that
// cannot be shown gives, for the open dialog, kStatusCreateFailed (it could not start or ran out
// of memory) or kStatusFileNotFound; for the save dialog kStatusCreateFailed,
// kStatusBadParameter, kStatusResourceNotFound, kStatusNoMemory or kStatusFailure as the
// failure's kind.
class gCFileDlg : public gCBaseObject {
 public:
  gCFileDlg() = default;
  virtual ~gCFileDlg() = default;

  // Starts on the file the path names, or in the folder when it names one; on success the path
  // becomes the chosen file and the list's selection the chosen type.
  static gCStatus DoOpenDialog(gCString& path, gCFTypeList* list);
  // As the open dialog, on the path's full text. A name chosen without extension gets the
  // chosen entry's first extension (the list's first entry's when the chosen one has none);
  // the path takes the chosen type's four-character code. A name inside one of the system's
  // own folders is refused as if the user had cancelled (kStatusHandled), so nothing is saved over
  // there.
  gCStatus DoSaveDialog(gCFPath& path, gCFTypeList* list);
};

// The open dialog on the path's full text; kStatusBadParameter when no path results.
gCStatus AskOpenFileName(gCFPath& path, gCFTypeList* list);
// The save dialog; kStatusBadParameter when no path results.
gCStatus AskSaveFileName(gCFPath& path, gCFTypeList* list);
// Asks with the open (save) dialog only while the path is not set, then opens the file.
gCStatus OpenOrAsk(gCFile& file, gCFPath& path, gCFTypeList* list, FileAccessMode mode);
gCStatus OpenOrAskSave(gCFile& file, gCFPath& path, gCFTypeList* list, FileAccessMode mode);
// The folder chooser, starting at the folder when it is set: kStatusOk with the folder set to
// the choice, kStatusHandled when no folder came back (cancelled, or the chooser could not be
// shown), kStatusCreateFailed when the choice is no folder of the file system.
gCStatus BrowseForFolder(gCFolderRef& folder);

// How a window is disabled while a dialog is up and enabled again; the window layer installs
// it. Without it no window is disabled.
using DialogWindowEnabler = void (*)(CWindowBase* window, bool enable);
void SetDialogWindowEnabler(DialogWindowEnabler enabler);
DialogWindowEnabler GetDialogWindowEnabler();
