// What the rest of the program asks of the application object: the error box, scratch names,
// the settings backup around script playback, quitting and closing, and the per-message and
// platform hooks.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "app/AppMenuHosts.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"
#include "platform/PopupMenu.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3PersistencyManager.h"

namespace {

constexpr uint32_t kAppServicesFailureStrings = 1010000u;
constexpr uint32_t kSavePromptFailure = 3000000244u;
constexpr uint32_t kShowSavePrompt = 0xB2DFA198u;
constexpr uint32_t kMenuClosed = 0xFF001050u;
constexpr uint32_t kWindowsPenInput = 0xFF001078u;
constexpr uint32_t kWintabInput = 0xFF001079u;
constexpr uint32_t kPenDownEngine = 0xFF000017u;
constexpr uint32_t kStrokeSettingsChanged = 0xFF001056u;
constexpr uint32_t kMainWindowTimers = 32;
constexpr char16_t kTempLetters[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

template <class T>
uint64_t AppServicesPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

gCString TempFolder() {
  gCString folder;
  const char* tmp = ::getenv("TMPDIR");
  if (tmp == nullptr || tmp[0] != '/') tmp = "/tmp";
  (void)folder.AssignUtf8(tmp);  // on exhaustion no name below is free
  if (folder.CharAt(folder.GetLength() - 1) != u'/') folder = folder.Concat(gCString(u"/"));
  return folder;
}

// A name is taken by anything there, a dangling link included: the caller's exclusive creation
// would fail on it.
bool Taken(const gCFRef& path) {
  gCString text;
  path.GetPath(&text);
  const gCByteString name = text.ToFileName();
  struct stat info {};
  return ::lstat(name.CStr(), &info) == 0 || errno != ENOENT;
}

char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

}  // namespace

gCString TempNameLetters(uint32_t counter) {
  char16_t letters[8] = {u'_'};
  for (int32_t k = 0; k < 6; ++k) letters[1 + k] = kTempLetters[(counter >> (5 * k)) & 31u];
  return gCString(letters);
}

gCStatus CDWXApp::ShowErrorMessage(gCStatus code, gCString text) {
  gCString caption;
  GetString(caption, kAppServicesFailureStrings + static_cast<uint32_t>(code), 0);
  if (caption.Left(2) == u"%%") {
    // A code the framework has a text of is still shown, in that text (before the string files
    // are read, or from a file without it): a failure is never lost without a word. Any other
    // code without a failure text shows nothing.
    if (code < kStatusTextCount) ReportError(code, text);
    return kStatusOk;
  }
  AppStateRecord state;
  CursorScopeRecord cursor;
  IdleScopeRecord idle;
  SuspendAppState(state);
  ShowCursorForModal(cursor);
  SuspendIdleWork(idle);
  if (GetMainWindow() != nullptr)
    for (uint32_t id = 0; id < kMainWindowTimers; ++id)
      (void)GetModalStateHost().KillMainWindowTimer(id);
  (void)GetMessageBoxHost().ShowMessage(
      std::u16string_view(caption.Text(), static_cast<size_t>(caption.GetLength())),
      std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
      gCMessageBoxKind::kOk);  // OK only
  ResumeIdleWork(idle);
  RestoreCursorAfterModal(cursor);
  ResumeAppState(state);
  return kStatusOk;
}

gCStatus CDWXApp::MakeTempFileName(gCFRef* out, const gCString& prefix) {
  if (out == nullptr) return kStatusBadParameter;
  if (!tempCounterSeeded_) {
    tempCounter_ = GetMilliseconds() * 97u;
    tempCounterSeeded_ = true;
  }
  const gCString folder = TempFolder();
  for (uint32_t attempt = 0; attempt < kTempNameTries; ++attempt) {
    const gCString name = TempNameLetters(tempCounter_++);
    const gCFRef candidate(folder.Concat(prefix).Concat(name).Concat(gCString(u".tmp")));
    if (!Taken(candidate)) {
      *out = candidate;
      return kStatusOk;
    }
  }
  return kStatusReadWrite;
}

gCString CDWXApp::SettingsBackupPath() {
  gCFolderRef folder;
  gCFRef path;
  if (CKV3FileLocationManager::GetSettingsFolder(&folder) != 0 ||
      folder.Append(gCString(u"Kolvane099.prs"), &path) != 0)
    return gCString();
  gCString text;
  path.GetPath(&text);
  return text;
}

gCStatus CDWXApp::BackUpSettings() {
  if (!ui_) return kStatusInvalidObject;
  const gCString path = SettingsBackupPath();
  if (path.IsEmpty()) return kStatusCreateFailed;
  return ui_->SavePreferences(path, 0);
}

gCStatus CDWXApp::RestoreBackedUpSettings() {
  if (!ui_) return kStatusInvalidObject;
  const gCStatus loaded = ui_->LoadPreferences(gCString(u"Kolvane099.prs"));
  if (loaded != 0) return loaded;
  const int64_t tool = ForwardToEngine(engine_msg::kSelectTool, 0, ui_->GetCurrentTool());
  if (tool != 0) return static_cast<uint32_t>(tool);
  (void)ForwardToEngine(kStrokeSettingsChanged, 0, 0);  // a notice: its answer is no failure
  return kStatusOk;
}

int32_t ComparePathsNoCase(const gCFPath* a, const gCFPath* b) {
  if (a == nullptr || b == nullptr) return (a != nullptr ? 1 : 0) - (b != nullptr ? 1 : 0);
  gCString x, y;
  a->GetPath(&x);
  b->GetPath(&y);
  if (x.IsEmpty() || y.IsEmpty()) return (x.IsEmpty() ? 0 : 1) - (y.IsEmpty() ? 0 : 1);
  const int64_t n = x.GetLength() < y.GetLength() ? x.GetLength() : y.GetLength();
  for (int64_t i = 0; i < n; ++i) {
    const char16_t p = FoldAscii(x.CharAt(i)), q = FoldAscii(y.CharAt(i));
    if (p != q) return p < q ? -1 : 1;
  }
  if (x.GetLength() == y.GetLength()) return 0;
  return x.GetLength() < y.GetLength() ? -1 : 1;
}

// ---- Quitting ----

gCStatus CDWXApp::WriteSettingsFile() {
  if (!ui_) return kStatusOk;
  auto* persistency =
      dynamic_cast<CKV3PersistencyManager*>(ui_->GetManager(UiManagerSlot::kPersistency));
  if (persistency == nullptr) return kStatusOk;
  gCFRef path;
  const gCStatus found = CKV3PersistencyManager::GetSettingsFile(&path, 1, 0);
  if (found != 0) return found;
  gCString text;
  path.GetPath(&text);
  return ui_->SavePreferences(text, 1);
}

bool CDWXApp::PaintingHasChanges(bool* answered) {
  uint32_t modified = 0;
  *answered = ForwardToEngineNoFlag(engine_msg::kModifiedFlag, 0, AppServicesPtr(&modified)) == 0;
  return *answered && modified != 0;
}

CKV3UIManager* CDWXApp::InterfaceManager() const {
  return ui_ ? ui_.get() : dynamic_cast<CKV3UIManager*>(GetUiHost());
}

bool CDWXApp::AskSavePrompt() {
  CKV3UIManager* ui = InterfaceManager();
  if (ui == nullptr) return false;
  // The prompt keeps the parameter 0 and hands it back with the answer; the UI manager then
  // quits again, or the program runs on.
  if (ui->HandleCommand(kShowSavePrompt, nullptr, this) == 0) return true;
  gCString text;
  GetString(text, kSavePromptFailure, 0);
  (void)ShowErrorMessage(kStatusBadParameter, text);  // OK only
  return false;
}

void CDWXApp::Quit() {
  (void)SaveSettings();  // a failure has been shown; the quit goes on
  bool answered = false;
  if (PaintingHasChanges(&answered) && AskSavePrompt()) return;
  // The window's closing would write them again and show a failure a second time.
  settingsWritten_ = true;
  // The panes go while the main window's tree, which holds the docked ones, still stands.
  OnMainWindowClosing();
  CApp::Quit();
}

void CDWXApp::QuitAnswered() {
  (void)SaveSettings();  // a failure has been shown; the quit goes on
  settingsWritten_ = true;
  OnMainWindowClosing();  // as Quit: the panes before the window's tree
  CApp::Quit();
}

uint32_t CDWXApp::OnCloseRequest() {
  (void)WriteSettingsFile();  // the close goes on after a failed write, and says nothing
  bool answered = false;
  // At the session's end the changes are in the restart painting: nothing may hold the end up.
  if (!sessionEnded_ && PaintingHasChanges(&answered)) {
    (void)RestoreMainWindow();  // the prompt needs the window to be seen
    if (AskSavePrompt()) return 0;
  }
  if (CKV3UIManager* ui = InterfaceManager()) (void)ui->ShutDownPanes();  // always 0
  return 2;
}

gCStatus CDWXApp::SaveUIState() {
  (void)WriteSettingsFile();  // failures are not shown here
  Quit();
  return kStatusOk;
}

// ---- Hooks ----

gCStatus CDWXApp::OnMessage(const plat::Message& message) {
  if (GetMainWindow() == nullptr) return kStatusOk;
  if (message.id == plat::msg::MenuCommand) {
    (void)HandleAppMenuMessage(message);  // failures are reported there
    return kStatusOk;
  }
  if (GetMainWindow()->GetRootWidget() == nullptr || TopModalWidget() != nullptr) return kStatusOk;
  if (message.id == plat::msg::PenDown && message.w == 1) {
    const auto r = static_cast<uint32_t>(ForwardToEngine(kPenDownEngine, 0, 0));
    return r == 0 || r == 2 ? kStatusOk : gCStatus(r);
  }
  return kStatusOk;
}

gCStatus CDWXApp::InitPlatform() {
  const gCStatus status = CApp::InitPlatform();
  CTabletManager* tablet = GetTabletManager();
  uint32_t pen = tablet != nullptr && ui_ && ui_->Settings().stylusInput != 0 ? 1 : 0;
  uint32_t wintab = tablet != nullptr && ui_ && ui_->Settings().wintabInput != 0 ? 1 : 0;
  (void)ForwardToEngine(kWindowsPenInput, 0, AppServicesPtr(&pen));  // a setting: always taken
  (void)ForwardToEngine(kWintabInput, 0, AppServicesPtr(&wintab));
  return status;
}

void CDWXApp::OnSlateModeChanged(uint32_t slate) {
  if (!ui_) return;
  if (auto* panels =
          dynamic_cast<CKV3PanelStateManager*>(ui_->GetManager(UiManagerSlot::kPanelState)))
    panels->SetSlateScale(slate);
}

void CDWXApp::OnPopupMenuClosed() {
  CApp::OnPopupMenuClosed();
  (void)ForwardToEngine(kMenuClosed, 0, 0);  // a notice
}
