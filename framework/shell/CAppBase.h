#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CMessageHub.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"

class CBackdropSurface;
class CImage;
class CShortcutManagerBase;
class CTabletManager;
class CWinWindow;
class gCModalStateHost;
class gCProgressHost;

// The application object's platform-neutral layer. Exactly one application object lives in
// the process; constructing it makes it the one every framework part reaches through GetApp.
class CAppBase : public gCCmdTarget {
 public:
  using JobFunction = void (*)(uint64_t a, uint64_t b);
  using SimpleJobFunction = void (*)(uint64_t a);

  CAppBase();
  ~CAppBase() override;
  CAppBase(const CAppBase&) = delete;
  CAppBase& operator=(const CAppBase&) = delete;

  // The run function: brings the program up, runs the loop and brings it down.
  virtual gCStatus Run(const gCString& commandLine, int32_t showCommand) = 0;

  virtual void OnMessageLoopEnd() = 0;
  virtual uint32_t IsQuitting() { return quit_; }
  // Takes the name and does nothing with it; the platform layer makes the lock.
  virtual void CreateInstanceMutex(gCString name);
  virtual void Quit() { quit_ = 1; }
  // 2 lets a window close.
  virtual uint32_t OnCloseRequest() { return 2; }
  // The main window has agreed to close and still stands: what lives in its widget tree goes
  // now, while the tree is whole.
  virtual void OnMainWindowClosing() {}
  virtual gCStatus SaveUIState() { return 0; }
  // Runs function(a, b) on the worker pool, or at once with threading off. kStatusNoMemory
  // (nothing run) when the job cannot be recorded. The caller is not told when it ends.
  virtual gCStatus RunJob(JobFunction function, uint64_t a, uint64_t b);
  virtual gCStatus RunJobSimple(SimpleJobFunction function, uint64_t a);
  virtual gCStatus MinimizeMainWindow() = 0;
  virtual gCStatus RestoreMainWindow() = 0;
  virtual uint32_t GetAppCode() { return appCode_; }
  virtual void SetAppCode(uint32_t code) { appCode_ = code; }
  // Buttons, keys and the pointer as the whole program asks for them (the system layer
  // answers). "Primary" follows swapped buttons; the "Down" forms without "Button" do not
  // count a press still queued.
  virtual uint32_t IsPrimaryButtonDown() = 0;
  virtual uint32_t IsSecondaryButtonDown() = 0;
  virtual uint32_t IsMiddleButtonDown() = 0;
  virtual uint32_t IsPrimaryDown() = 0;
  virtual uint32_t IsSecondaryDown() = 0;
  virtual uint32_t IsMiddleDown() = 0;
  virtual uint32_t IsAnyButtonDown() = 0;
  virtual uint32_t IsAnyButtonDownSettled() = 0;
  virtual uint32_t HasPendingButtonMessage() = 0;
  virtual uint32_t IsKeyDown(uint32_t virtualKey) = 0;
  virtual uint32_t IsShiftDown() = 0;
  virtual uint32_t IsControlDown() = 0;
  virtual uint32_t IsAltDown() = 0;
  virtual uint32_t IsAppsKeyDown() = 0;
  // Keys as they stood when the message being handled was sent: what a press or a key means is
  // decided by them, not by a key pressed after it that the system has already reported.
  virtual uint32_t IsKeyDownAtMessage(uint32_t virtualKey) { return IsKeyDown(virtualKey); }
  virtual uint32_t IsShiftDownAtMessage() { return IsShiftDown(); }
  virtual uint32_t IsControlDownAtMessage() { return IsControlDown(); }
  virtual uint32_t IsAltDownAtMessage() { return IsAltDown(); }
  virtual void GetPointerPosition(IPoint& out) = 0;
  // A modal section shows the system cursor and restores both cursors afterwards. Sections do
  // not nest: a second entry is ignored.
  virtual void EnterModal();
  virtual void LeaveModal();
  virtual void HideAllCursors();
  // The system cursor's display count ends at exactly -1 or 0.
  virtual void HideCursor() = 0;
  virtual void ShowCursor() = 0;
  virtual uint32_t IsCursorVisible() { return cursorHidden_ == 0 ? 1 : 0; }
  // The cursor the main window's root draws itself; nothing without a main window or root.
  virtual void HideDrawnCursor();
  virtual void ShowDrawnCursor();
  virtual uint32_t IsDrawnCursorVisible();
  virtual gCStatus SetCursorPosition(IPoint point) = 0;
  virtual uint32_t GetCursorShape() = 0;
  // Shapes 0 to 5 show a system cursor; any other value is only stored.
  virtual void SetCursorShape(uint32_t shape) = 0;
  virtual void ApplyCustomCursor() {}
  // The screen's colour at a point as 0xFFRRGGBB (white where the screen cannot be read).
  virtual void GetScreenColour(uint32_t& out, int32_t x, int32_t y);
  virtual void GetColourUnderPointer(uint32_t& out);
  // Moves the cursor image the main window's root draws, while that is enabled.
  virtual void UpdateDrawnCursor();
  // A tick for long operations: kStatusHandled (idle work off) counts as kStatusOk.
  virtual gCStatus TickOnce();
  virtual uint32_t IsIdleWorkEnabled() { return idleWork_; }
  virtual void EnableIdleWork() { idleWork_ = 1; }
  virtual void DisableIdleWork() { idleWork_ = 0; }
  virtual void DisableDrawnCursorUpdate() { drawnCursorUpdate_ = 0; }
  virtual void EnableDrawnCursorUpdate() { drawnCursorUpdate_ = 1; }
  virtual gCStatus PumpMessages() = 0;
  virtual void FlushMouseMessages() {}
  // One tick: kStatusOk, kStatusHandled while idle work is off, or the first non-zero result of
  // the idle work.
  virtual gCStatus Tick();
  // The clipboard: kStatusOk, kStatusHandled when there is nothing suitable (out values
  // untouched), kStatusCreateFailed when the clipboard cannot be used.
  virtual gCStatus SetClipboardImage(CImage* image) = 0;
  virtual gCStatus SetClipboardText(gCString text) = 0;
  virtual gCStatus GetClipboardImage(CImage* image) = 0;
  virtual gCStatus GetClipboardText(gCString& out) = 0;
  // Takes the list of paths.
  virtual gCStatus OpenFiles(gCArray<gCString> paths);
  // The application, then the hub's listeners, then the main window's widget tree; the first
  // non-zero answer ends it.
  virtual uint32_t BroadcastMessage(uint32_t id, uint64_t a, uint64_t b);
  virtual gCStatus AddListener(gCCmdTarget* listener) { return hub_.AddListener(listener); }
  virtual void RemoveListener(gCCmdTarget* listener) { hub_.RemoveListener(listener); }
  virtual uint32_t BroadcastToListeners(uint32_t id, uint64_t a, uint64_t b) {
    return hub_.Broadcast(id, a, b);
  }
  // Builds the codec tables, opens and indexes the resource files and loads the string file;
  // a missing file is no failure, a damaged one returns its reader's code.
  virtual gCStatus InitInstance();
  virtual void GetUserName(gCString& out) { out = gCString(); }
  // Preference values of the machine (read-only here) and of the user; every failure is
  // kStatusPreference.
  virtual gCStatus GetMachineRegString(const gCString& key, const gCString& name,
                                       gCString& out) = 0;
  virtual gCStatus GetMachineRegDword(const gCString& key, const gCString& name, uint32_t& out) = 0;
  virtual gCStatus SetMachineRegString(const gCString& key, const gCString& name,
                                       const gCString& text) = 0;
  virtual gCStatus SetMachineRegDword(const gCString& key, const gCString& name,
                                      uint32_t value) = 0;
  virtual gCStatus GetUserRegString(const gCString& key, const gCString& name, gCString& out) = 0;
  virtual gCStatus GetUserRegDword(const gCString& key, const gCString& name, uint32_t& out) = 0;
  virtual gCStatus SetUserRegString(const gCString& key, const gCString& name,
                                    const gCString& text) = 0;
  virtual gCStatus SetUserRegDword(const gCString& key, const gCString& name, uint32_t value) = 0;
  // The sound device: its voices and the system's audio output.
  virtual CSoundDevice* GetVoiceList() { return &soundDevice_; }
  virtual CTabletManager* GetTabletManager() { return tabletManager_; }
  virtual void FlushKeyMessages() {}
  virtual void OnPopupMenuClosed() {}
  virtual gCStatus ShowErrorMessage(gCStatus, gCString) { return 0; }
  virtual void OnStylusChanged(uint64_t) {}
  virtual void OnPenWheelValue(float) {}
  virtual gCStatus RunMessageLoop() = 0;
  virtual uint32_t GetProcessorCount() = 0;
  virtual gCStatus ProcessCommandLine(gCString) { return 0; }
  virtual gCStatus ExitInstance() { return 0; }
  virtual gCStatus OnIdle() { return 0; }
  // Non-zero while the idle work goes on from tick to tick by itself (playback, a transfer, a
  // stroke): the run loop keeps the tick's pace for it.
  virtual uint32_t IsIdleWorkDue() { return 0; }
  // Make, title, show and register the main window around a root widget. The root becomes the
  // window's only on success; on failure the caller keeps it and no main window is left.
  // kStatusOk, kStatusNoMemory, kStatusFailure (the window could not be made) or the root's or
  // Show's code.
  virtual gCStatus CreateMainWindowAt(CBackdropSurface* root, int32_t iconId, uint32_t flags,
                                      FPoint size, const FPoint* position, const gCString* title,
                                      uint32_t fullMonitor);
  virtual gCStatus CreateMainWindow(CBackdropSurface* root, int32_t iconId, int32_t width,
                                    int32_t height, const gCString* title, uint32_t fullMonitor);
  // Null when memory runs out.
  virtual CWinWindow* NewAppWindow();
  virtual uint32_t IsPaintPending() { return 0; }
  // The worker count, then the tablet manager when a maker is installed.
  virtual gCStatus InitPlatform();
  virtual gCStatus OnEndSession(uint32_t) { return 0; }
  // Lets the tick thread end; the main window's destruction calls it.
  virtual void ClearRunningFlag() {}

  // The string table's text part for an id; the missing-entry text when there is none.
  void GetString(gCString& out, uint32_t id, uint32_t part) const {
    stringTable_.GetString(&out, id, part);
  }
  // The program folder and the support folder, each ending in '/'; relative paths of the
  // program resolve against them.
  void GetWorkingFolder(gCString& out) const { out = programFolder_; }
  void GetSupportFolder(gCString& out) const { out = supportFolder_; }
  // The folder part of a path, its last '/' included.
  static void GetPathFolder(const gCString& path, gCString& out);
  // Drops pending pen work: the quit flag while quitting, else the tablet manager's result.
  gCStatus ProcessPendingPen();
  // Closes and deletes the tablet manager, when there is one.
  void ReleaseTabletManager();
  uint32_t GetTickCounter() const { return tickCounter_; }
  CMessageHub& GetMessageHub() { return hub_; }
  // Whether InitInstance found the two resource files.
  bool HasSystemResourceFile() const { return systemResourceFile_.IsOpen(); }
  bool HasSecondResourceFile() const { return secondResourceFile_.IsOpen(); }
  ResourceIndex& GetSystemResourceIndex() { return systemResourceIndex_; }
  ResourceIndex& GetSecondResourceIndex() { return secondResourceIndex_; }
  gCStream* GetSecondResourceFile() { return &secondResourceFile_; }
  gCStringTable& GetStringTable() { return stringTable_; }
  // Started with the application; restarted when the program is activated and when a pop-up
  // menu closes.
  CTimer& GetAppTimer() { return appTimer_; }
  // The one keyboard-shortcut hook; null when none is registered.
  CShortcutManagerBase* GetShortcutManager() const { return shortcutManager_; }
  void SetShortcutManager(CShortcutManagerBase* manager) { shortcutManager_ = manager; }
  // Whether the last character came from a key of the extended block (the keypad's Enter).
  uint32_t GetLastCharExtended() const { return lastCharExtended_; }
  void SetLastCharExtended(uint32_t extended) { lastCharExtended_ = extended; }
  // Whether the last key down was the key repeating while held; its character comes after it.
  // A held Enter must not answer the question its first press opened.
  uint32_t GetLastKeyRepeated() const { return lastKeyRepeated_; }
  void SetLastKeyRepeated(uint32_t repeated) { lastKeyRepeated_ = repeated; }
  uint32_t IsModal() const { return modal_; }
  // When a push button last acted, on the millisecond clock: a canvas press that follows it
  // within 100 ms belongs to the button's click and is ignored.
  uint32_t GetPushButtonTimeStamp() const { return pushButtonTimeStamp_; }
  void SetPushButtonTimeStamp(uint32_t milliseconds) { pushButtonTimeStamp_ = milliseconds; }
  gCString& ResourceFolderName() { return resourceFolderName_; }
  gCString& SystemResourceFileName() { return systemResourceFileName_; }
  gCString& SecondResourceFileName() { return secondResourceFileName_; }
  // A full path that the string file is read from instead of the resource folder's file of
  // SystemStringFileName (a language's file may live in the user's data); empty: that file.
  gCString& SystemStringFileName() { return systemStringFileName_; }
  gCString& SystemStringFilePath() { return systemStringFilePath_; }
  // The program's arguments as the entry received them, its own name left out: file names are
  // kept byte for byte, blanks, quotes and line ends included.
  const gCArray<gCString>& GetArguments() const { return arguments_; }
  gCStatus SetArguments(const gCArray<gCString>& arguments) { return arguments_.Copy(arguments); }

 protected:
  // Runs what is still queued of this application's jobs here and waits for the rest.
  void DrainJobs();
  // InitInstance's two halves, for an application that fills its string table between them:
  // the codec tables, font engine and resource hooks (string table emptied), then the files.
  gCStatus PrepareResources();
  gCStatus OpenResources();
  // Undoes what InitInstance set up: pools, string table, indexes, files and codec tables.
  void CloseResourceFiles();
  void ReleasePools();
  // Takes the application's modal-state and progress hosts out, where they are still ours: the
  // system layer goes first and they reach its cursors.
  void ReleaseHosts();
  // The string table, the indexes and both files.
  void CloseStringsAndIndexes();
  // The steps both ways of making the main window share.
  CWinWindow* BeginMainWindow(CBackdropSurface* root, const gCString* title, uint32_t fullMonitor,
                              gCString& name);
  gCStatus AbandonMainWindow(CWinWindow* window);
  gCStatus FinishMainWindow(CWinWindow* window, CBackdropSurface* root);

  uint32_t quit_ = 0;
  CTabletManager* tabletManager_ = nullptr;
  uint32_t cursorVisibleBeforeModal_ = 1;
  uint32_t drawnCursorVisibleBeforeModal_ = 0;
  uint32_t cursorHidden_ = 0;
  uint32_t modal_ = 0;
  uint32_t cursorShape_ = 0;

 private:
  friend struct AppJobRecord;
  void JobFinished();
  // Opens "<resource folder>/<name>" in the program folder for reading; kStatusFileNotFound when
  // there is no such file, kStatusBadParameter for a name that could leave the folder.
  gCStatus OpenResourceFile(const gCString& name, gCFile& file) const;

  uint32_t appCode_ = 0x3F3F3F3Fu;  // '????'
  // Far enough back that the first press is never taken for a button's click.
  uint32_t pushButtonTimeStamp_ = GetMilliseconds() - 1000u;
  uint32_t idleWork_ = 0;
  uint32_t drawnCursorUpdate_ = 1;
  gCString programFolder_;
  gCString supportFolder_;
  gCString resourceFolderName_;
  gCString systemResourceFileName_;
  gCString systemStringFileName_;
  gCString systemStringFilePath_;
  gCArray<gCString> arguments_;
  gCFile systemResourceFile_;
  gCStringTable stringTable_;
  ResourceIndex systemResourceIndex_;
  gCString secondResourceFileName_;
  gCFile secondResourceFile_;
  ResourceIndex secondResourceIndex_;
  CResourcePool pools_[kResourcePoolCount];
  CMessageHub hub_;
  CSoundDevice soundDevice_;
  uint32_t tickCounter_ = 0;
  gCModalStateHost* modalState_ = nullptr;
  gCProgressHost* progressHost_ = nullptr;
  CTimer appTimer_;
  CShortcutManagerBase* shortcutManager_ = nullptr;
  uint32_t lastCharExtended_ = 0;
  uint32_t lastKeyRepeated_ = 0;

  std::mutex jobsLock_;
  std::condition_variable jobsDone_;
  uint32_t jobsOutstanding_ = 0;
};

// The one application object; null when none exists.
CAppBase* GetApp();
