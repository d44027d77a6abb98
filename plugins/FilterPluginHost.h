#pragma once
// What the filter plug-in registry asks of the layers above it: the plug-in folders of the file
// location for filters, the settings record of the user's folders, the skip-list file and the
// splash line. The application installs its own; the default has no folders, no record and no
// splash, and reads the skip list and texts of the running program.
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFile;
class gCFolderRef;
class gCMemFile;

// File location of filter plug-ins, the settings record of the user's plug-in folders, and the
// interface text shown while plug-ins are searched for.
inline constexpr uint32_t kFilterPluginLocation = 0xFF004110u;
inline constexpr uint32_t kFilterFolderRecord = 0xFF003F8Fu;
inline constexpr uint32_t kTextSearchingPlugins = 3000000205u;
inline constexpr uint32_t kSplashTextNone = 0xFFFFFFFFu;
// The detail shown when a filter's runner died or misbehaved, and when it gave no answer for
// the preferences' time.
inline constexpr uint32_t kTextFilterRunnerFailed = 3000000790u;
inline constexpr uint32_t kTextFilterNoAnswer = 3000000791u;

class FilterPluginHost {
 public:
  virtual ~FilterPluginHost() = default;
  // The location's folder and its default folder, the latter created when missing. A folder
  // left unset is not searched.
  virtual void GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder);
  // The payload of the persisted record of the user's folders; non-zero when there is none.
  virtual gCStatus ReadFolderRecord(gCMemFile* payload);
  // Opens the skip list IncompatibleFilterList.txt of the resource folder; non-zero when it cannot.
  virtual gCStatus OpenSkipList(gCFile* file);
  // The splash screen's line: an interface text by id, or kSplashTextNone for the empty line.
  virtual void SetSplashStatus(uint32_t textId) { (void)textId; }
  // An interface text by id; "" without a program.
  virtual gCString GetText(uint32_t id);
  // The main window's X11 window id, handed to running plug-ins: the backend's; 0 without a
  // main window, headless or on native Wayland.
  virtual uint32_t GetMainWindowId();
};

// The host that answers until the application installs its own.
FilterPluginHost* DefaultFilterPluginHost();
// Main thread only; null puts the default back.
void SetFilterPluginHost(FilterPluginHost* host);
// Never null.
FilterPluginHost* GetFilterPluginHost();
