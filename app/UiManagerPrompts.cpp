// The UI manager's helper operations: the refusal while recording, dropped files, playing a
// script, the help file and web pages, the picker mode of a command, stylus settings files and
// the tool tip.
#include <iterator>
#include <string_view>

#include "app/CKV3UIManager.h"
#include "app/StylusSettingsFile.h"
#include "app/detail/UiManagerParts.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/panes/CKV3Pane.h"

namespace {

using uim::AppText;
using uim::IsShownPane;
using uim::kMsgModifiedFlag;
using uim::kScriptShowYesNo;
using uim::Ptr;

constexpr uint32_t kScriptLoadSpecificFile = 0xB2DFA197u;
constexpr uint32_t kScriptShowDropDialog = 0xB2DFA1A4u;
constexpr uint32_t kUiManagerPromptsCommandFileOpen = 0xB2DFA043u;

constexpr uint32_t kNotWhileRecordingText = 3000000606u;
constexpr uint32_t kOkButtonText = 3000000015u;
constexpr uint32_t kYesButtonText = 3000000016u;
constexpr uint32_t kNoButtonText = 3000000014u;
constexpr uint32_t kCannotOpenText = 3000000242u;
constexpr uint32_t kScriptStillRunningText = 3000000947u;
// Two halves of one question, joined with a space in PlayScript.
constexpr uint32_t kNewerScriptTexts[2] = {3000000632u, 3000000633u};
constexpr uint32_t kHelpFileString = 3000000002u;
constexpr uint32_t kProgramHelpFolderString = 230u;
constexpr uint32_t kHelpFailureText = 3000000264u;
constexpr uint32_t kFileDialogFailureText = 3000000239u;
constexpr uint32_t kStylusWriteFailureText = 3000000243u;

constexpr PaneId kUiManagerPromptsSavePromptPane = 1000;
constexpr PaneId kUiManagerPromptsScriptPlayerPane = 129800;
constexpr PaneId kPlaybackControlsPane = 129850;
constexpr PaneId kToolTipPane = 128400;
// Handed to the save prompt as the action waiting behind it, while pendingScript_ keeps the
// script's file.
constexpr uint64_t kPendingScript = 5;

// String ids rather than texts: both are looked up when the page is opened, so they follow the
// strings loaded at that time.
struct WebPage {
  uint32_t addressString;
  uint32_t failureText;
};
constexpr WebPage kSupportPage{3000000004u, 3000000265u};
constexpr WebPage kForumPage{3000000007u, 3000000266u};
constexpr WebPage kMemberAreaPage{3000000006u, 3000000266u};

// A text that starts with two percent signs stands for a missing string; ShowToolTip then shows
// nothing.
bool IsMissingPromptText(const gCString& text) { return text.Left(2) == u"%%"; }

// Null when there is no engine or its script manager is of another type. PlayScript and
// StopScriptPlayback then do nothing.
CScriptManager* ScriptPlayer(CDWXBackbone* engine) {
  return engine != nullptr ? dynamic_cast<CScriptManager*>(&engine->GetScriptManager()) : nullptr;
}

}  // namespace

// Builds a question box with a single button. The command's status is returned, and callers pass
// it on as their own result.
gCStatus CKV3UIManager::ShowNotWhileRecording(const gCString& title) {
  CKV3YesNoDialogSetup setup;
  setup.titleText = title;
  setup.questionText = AppText(kNotWhileRecordingText);
  setup.buttonTextIds[0] = kOkButtonText;
  setup.oneButton = 1;
  return HandleCommand(kScriptShowYesNo, &setup, this);
}

// A single file is tried as a painting, a package and a script, in that order, and then as an
// image. With several files only the images count and the rest are passed over without a message.
gCStatus CKV3UIManager::OpenDroppedFiles(const gCArray<gCFRef*>& paths) {
  if (GetBackdrop() == nullptr) return kStatusOk;
  // Nothing is accepted while a modal pane is open, since a drop would go around it.
  if (const CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
    if (states->ModalStack().Count() > 0) return kStatusOk;
  if (paths.Count() == 1 && paths[0] != nullptr && paths[0]->Exists()) {
    const gCFRef& path = *paths[0];
    gCFile file;
    if (file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) return kStatusOk;
    if (IsPaintingFileStream(&file)) {
      (void)file.Close();
      // Asked before the load, because opening another painting is refused in the same script
      // states as making a new one.
      const uint32_t state = ScriptState();
      if (state == 1 || state == 2)
        return ShowNotWhileRecording(GetCommandText(kUiManagerPromptsCommandFileOpen));
      // The command takes the address of a reference it may change, and the dropped path is const,
      // so it gets a copy.
      gCFRef target(path);
      if (HandleScriptCommand(kScriptLoadSpecificFile, &target, this) != 0)
        ShowErrorMessage(kStatusBadParameter, AppText(kCannotOpenText));
      return kStatusOk;
    }
    // The test reads the open file but the installer works from the path, so the answer is kept
    // and the file closed in between.
    const bool package = CKV3PackageFile::IsPackageFile(file);
    (void)file.Close();
    if (package) return InstallPackage(&path);
    gCString text;
    path.GetFullPath(&text);
    if (CScriptManager::IsScriptFile(text)) {
      // Neither forced nor opened, so a changed painting brings up the save prompt first and the
      // script waits in pendingScript_.
      const gCStatus played = PlayScript(&path, 0, 0);
      // One still running inside a step cannot be replaced under itself: the person is told.
      if (played == kStatusBusy) ShowErrorMessage(kStatusBusy, AppText(kScriptStillRunningText));
      // The busy case has already had its box; passing the status on could report it twice.
      return played == kStatusBusy ? kStatusOk : played;
    }
  }
  // Holds pointers borrowed from paths, which must outlast the command below. A single file that
  // was none of the other kinds also comes through here.
  gCArray<gCFRef*> images;
  for (gCFRef* path : paths) {
    if (path == nullptr || !path->Exists()) continue;
    gCFile file;
    // A file that cannot be read is left out, and the others still go on to the dialog.
    if (file.OpenExisting(path, FileAccessMode::kRead) != kStatusOk) continue;
    // A painting file counts among the known formats, but it is no image to place.
    const bool image = IsKnownImageFormat(&file) && !IsPaintingFileStream(&file);
    (void)file.Close();
    if (image && images.Add(path) != kStatusOk) return kStatusNoMemory;
  }
  if (images.Count() > 0) (void)HandleScriptCommand(kScriptShowDropDialog, &images, this);
  return kStatusOk;
}

// Goes in stages that a later call can skip: force passes over the question about unsaved changes,
// and opened says the script is already loaded and its questions are answered. A null path means
// the script kept in pendingScript_.
gCStatus CKV3UIManager::PlayScript(const gCFRef* path, uint32_t force, uint32_t opened) {
  CScriptManager* scripts = ScriptPlayer(engine_);
  if (scripts == nullptr) return kStatusOk;
  uint32_t changed = 0;
  const int64_t asked = ForwardToEngineNoFlag(kMsgModifiedFlag, Ptr(this), Ptr(&changed));
  // If the engine cannot say whether the painting changed, nothing is opened and its status is
  // returned.
  if (asked != 0) return static_cast<uint32_t>(asked);
  if (changed != 0 && force == 0) {
    // Copied, because the caller's path may be gone by the time the prompt is answered. A null
    // path clears any script kept earlier.
    pendingScript_ = path != nullptr ? *path : gCFRef();
    return ShowPanel(kUiManagerPromptsSavePromptPane, kPendingScript, nullptr, 1);
  }
  if (opened == 0) {
    if (path != nullptr) pendingScript_ = *path;
    gCString text;
    pendingScript_.GetFullPath(&text);
    // With neither a path nor a kept script the player gets null instead of a file name.
    const gCStatus status = scripts->OpenForPlayback(pendingScript_.IsSet() ? &text : nullptr);
    // Cleared whatever the outcome, so a later call without a path does not open this script
    // again.
    pendingScript_ = gCFRef();
    // The scripts' dialog answers a cancel with 4, not the dialog's 2: a cancel by the person
    // is no failure and gets no box either way.
    if (status == kStatusHandled || status == kStatusCancelled) return kStatusOk;
    if (status != kStatusOk) return status;
  }
  // A script with any feature flag set goes to the player pane instead of starting at once. This
  // comes before the build check, so such a script is not asked about here.
  if (scripts->header.featureFlags != 0)
    return ShowPanel(kUiManagerPromptsScriptPlayerPane, 0, nullptr, 0);
  // The script's build against the program's, as the player compares them: the version line
  // holds the program's title, and text 100's first part is the edition, not the build.
  const bool newer = GetScriptInterfaceHost()->IsScriptFromNewerBuild(scripts->header);
  if (newer && opened == 0) {
    CKV3YesNoDialogSetup setup;
    setup.questionId = static_cast<uint32_t>(kUiManagerPromptsScriptPlayerPane);
    setup.questionText =
        AppText(kNewerScriptTexts[0]).Concat(gCString(u" ")).Concat(AppText(kNewerScriptTexts[1]));
    setup.buttonTextIds[0] = kYesButtonText;
    setup.buttonTextIds[1] = kNoButtonText;
    // This call ends with the question. Only a call with opened set gets past it, which also keeps
    // the question from being asked twice.
    return HandleCommand(kScriptShowYesNo, &setup, this);
  }
  // The controls are optional: if the pane cannot be made or opened, the script plays without
  // them.
  if (auto* controls = dynamic_cast<CKV3Pane*>(GetPanel(kPlaybackControlsPane, this, 1, nullptr)))
    (void)controls->Open(1, 1, 0, nullptr);
  // Playback starts only once the settings are saved; if that fails, its status is returned and
  // the script does not run.
  if (const gCStatus saved = GetScriptInterfaceHost()->SavePlaybackSettings(); saved != kStatusOk)
    return saved;
  (void)scripts->StartPlayback(1);
  return kStatusOk;
}

void CKV3UIManager::StopScriptPlayback() {
  if (CScriptManager* scripts = ScriptPlayer(engine_)) (void)scripts->Stop();
}

// Looks in the language folder first and then in the program's help folder. Failures are shown in
// a box, so the answer is kStatusOk throughout.
gCStatus CKV3UIManager::OpenHelpFile() {
  const gCString name = AppText(kHelpFileString);
  gCFolderRef language;
  // The folder lookup is a callback that may not be set; calling an empty one would throw, so it
  // counts as a file not found.
  const gCStatus found = languageFolder_ ? languageFolder_(&language) : kStatusFileNotFound;
  gCFPath path;
  bool exists = false;
  if (found == kStatusOk && language.Append(name, &path) == kStatusOk) {
    exists = gCFRef(path).Exists();
  }
  if (!exists) {
    // The parts are joined with a colon: folder "Docs" and name "guide.txt" give "Docs:guide.txt".
    const gCFRelative program(AppText(kProgramHelpFolderString).Concat(gCString(u":")).Concat(name),
                              0);
    if (!program.Exists()) {
      gCString tried;
      program.GetFullPath(&tried);
      // The box names the full path that was tried, then a blank line, then the general text, so
      // the user sees where the file was expected.
      ShowErrorMessage(found, tried.Concat(gCString(u"\n\n")).Concat(AppText(kHelpFailureText)));
      return kStatusOk;
    }
    const gCStatus opened = ShellOpenPath(program);
    if (opened != kStatusOk) ShowErrorMessage(opened, AppText(kHelpFailureText));
    return kStatusOk;
  }
  const gCStatus opened = ShellOpenPath(path);
  if (opened != kStatusOk) ShowErrorMessage(opened, AppText(kHelpFailureText));
  return kStatusOk;
}

namespace {

// Shared by the three page commands below. The address is checked before the shell sees it, and
// both a refused address and a failed start show the page's own failure text.
gCStatus OpenWebPage(CKV3UIManager& manager, const WebPage& page) {
  const gCString address = AppText(page.addressString);
  // A language folder's strings could replace the address with a path or a program's name.
  if (!IsOpenableWebAddress(address)) {
    manager.ShowErrorMessage(kStatusBadParameter, AppText(page.failureText));
    return kStatusOk;
  }
  const gCStatus opened = ShellOpenString(address);
  if (opened != kStatusOk) manager.ShowErrorMessage(opened, AppText(page.failureText));
  return kStatusOk;
}

}  // namespace

gCStatus CKV3UIManager::OpenSupportPage() { return OpenWebPage(*this, kSupportPage); }
gCStatus CKV3UIManager::OpenForumPage() { return OpenWebPage(*this, kForumPage); }
gCStatus CKV3UIManager::OpenMemberAreaPage() { return OpenWebPage(*this, kMemberAreaPage); }

// Turns a command id into a picker mode, or -1 for any other command. 0xB2DFA0C4 gives 0 and
// 0xB2DFA0CA gives 6; 0xB2DFA0CB gives 7 and so -1, and 0xB2DFA0C3 wraps to 0xFFFFFFFF and is
// refused by the same test.
int32_t CKV3UIManager::PickerModeFromCommand(uint32_t id) {
  // "Use HLS Picker" to "Use Tint / Tone Picker", in mode order.
  constexpr uint32_t kFirst = 0xB2DFA0C4u;
  constexpr uint32_t kModes = 7;
  const uint32_t mode = id - kFirst;  // ids below wrap far past the modes
  return mode < kModes ? static_cast<int32_t>(mode) : -1;
}

// Failures are reported here and the answer stays kStatusOk. Without file locations or an engine
// there is nothing to save, and the call ends quietly.
gCStatus CKV3UIManager::SaveStylusSettings() {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr || engine_ == nullptr) return kStatusOk;
  gCFPath path;
  const gCStatus chosen = locations->ShowFileDialog(kLocationStylusFiles, 0, &path, gCString(), 0);
  // The dialog's answer when the user cancels, so no box is shown.
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) {
    ReportError(chosen, AppText(kFileDialogFailureText));
    return kStatusOk;
  }
  gCString target;
  path.GetFullPath(&target);
  const gCStatus written = WriteStylusSettingsFile(engine_->GetStylusStates(), target);
  if (written != kStatusOk) ReportError(written, AppText(kStylusWriteFailureText));
  return kStatusOk;
}

// Takes the same path through the dialog as saving, but with 1 for its second argument.
gCStatus CKV3UIManager::LoadStylusSettings() {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr || engine_ == nullptr) return kStatusOk;
  gCFPath path;
  const gCStatus chosen = locations->ShowFileDialog(kLocationStylusFiles, 1, &path, gCString(), 0);
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) {
    ReportError(chosen, AppText(kFileDialogFailureText));
    return kStatusOk;
  }
  gCFile file;
  const gCFRef ref(path);
  const gCStatus open = file.OpenExisting(&ref, FileAccessMode::kRead);
  if (open != kStatusOk) {
    ReportError(open, AppText(kCannotOpenText));
    return kStatusOk;
  }
  // The reader gives its reason through this variable, and that alone decides whether a box
  // appears.
  gCStatus refused = kStatusOk;
  (void)ReadStylusSettingsFile(engine_->GetStylusStates(), file, &refused);
  if (refused != kStatusOk) ReportError(refused, AppText(kCannotOpenText));
  return kStatusOk;
}

// Keeps one tip pane, made on first use and then reused. It is held in toolTip_ and not in panes_,
// so GetPanel does not find it and ReleasePane treats it as unlisted.
gCStatus CKV3UIManager::ShowToolTip(const gCString& text) {
  if (IsMissingPromptText(text)) return kStatusOk;
  if (toolTip_ == nullptr) {
    const PaneMaker maker = FindPaneMaker(kToolTipPane);
    CKV3UIBaseObject* made = maker != nullptr ? maker(kToolTipPane) : nullptr;
    auto* pane = dynamic_cast<CKV3Pane*>(made);
    if (pane == nullptr) {
      delete made;
      return kStatusOk;
    }
    // The tip is made without its factory row, so this option is set by hand before Create.
    pane->modal = 0;
    if (pane->Create(this, nullptr, 0) != kStatusOk) {
      delete pane;  // the next call tries anew
      return kStatusOk;
    }
    // Kept only once Create has succeeded, so toolTip_ never points to a half-made pane.
    toolTip_ = pane;
  }
  // A tip already up gets the new text in place, without opening again.
  if (IsShownPane(toolTip_)) {
    if (auto* tip = dynamic_cast<ToolTipText*>(toolTip_)) tip->SetToolTipText(text);
    return kStatusOk;
  }
  // Open receives the address of this local copy as a number, so the pane may use it only during
  // the call.
  gCString shown(text);
  if (auto* pane = dynamic_cast<CKV3Pane*>(toolTip_)) (void)pane->Open(0, 1, Ptr(&shown), nullptr);
  return kStatusOk;
}

gCStatus CKV3UIManager::HideToolTip() {
  if (toolTip_ != nullptr && IsShownPane(toolTip_))
    (void)dynamic_cast<CKV3Pane*>(toolTip_)->Close(0, 1, 0);
  // One tick runs at once, even when no tip was up.
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  return kStatusOk;
}
