#include "app/CDWXApp.h"

#include <cstdio>

#include "app/AppMenuHosts.h"
#include "app/AppMenuLists.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/SpecialFolders.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "net/CKVUTransferManager.h"
#include "platform/Backend.h"
#include "platform/SessionEnd.h"
#include "plugins/CPSFilterPluginManager.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/GradientCollection.h"
#include "ui/data/UiDataManagers.h"

namespace {

// The interface text that names the program in its main window's title.
constexpr uint32_t kWindowTitleString = 3000000000u;
// The failure texts of commands are this plus the code.
constexpr uint32_t kFailureStrings = 1010000u;
constexpr uint32_t kFailureStringCount = 32;
// The restart painting and the argument of a start that opens it.
constexpr char16_t kRestartFile[] = u"KVRestart.ptg";
constexpr char16_t kRestartArgument[] = u"\"-rm\"";
// Bit 0 of the end-of-session flag: the end is certain, whatever the painting's state.
constexpr uint32_t kSessionEndCertain = 1;
// Shown when the settings file cannot be written at closing.
constexpr uint32_t kSettingsSaveFailure = 3000000246u;

gCString RestartPaintingPath() {
  gCFolderRef folder;
  if (GetEngineHost()->GetUserDataFolder(&folder) != kStatusOk) return gCString();
  gCString path;
  folder.GetPath(&path);
  return path.Concat(gCString(kRestartFile));
}

// The request naming the restart painting, file and name; false without a data folder.
bool RestartRequest(CProjectInfo* request) {
  const gCString path = RestartPaintingPath();
  if (path.IsEmpty()) return false;
  request->file = gCFRef(path);
  request->name = gCString(kRestartFile);
  return true;
}

}  // namespace

void AppEngineHost::ShowErrorMessage(gCStatus code, const gCString& text) {
  CAppBase* app = GetApp();
  if (app == nullptr) {
    EngineHost::ShowErrorMessage(code, text);
    return;
  }
  (void)app->ShowErrorMessage(code, text);  // the box's answer is only its OK
}

gCStatus AppEngineHost::HandleCommand(uint32_t command, uint64_t a, uint64_t b) {
  if (ui_ == nullptr) return EngineHost::HandleCommand(command, a, b);
  return ui_->HandleCommand(command, reinterpret_cast<void*>(static_cast<uintptr_t>(a)),
                            reinterpret_cast<gCCmdTarget*>(static_cast<uintptr_t>(b)));
}

uint32_t AppEngineHost::ToolIdToCommand(uint32_t toolId) {
  const uint32_t command = CKV3UIManager::ToolIdToCommand(toolId);
  return command == kNoCommand ? 0 : command;
}

float AppEngineHost::GetApplicationSetting() {
  return ui_ != nullptr ? ui_->GetExportQuality() : 0.0f;
}

void AppEngineHost::ClosePopupPanel() {
  if (ui_ != nullptr) ui_->ClosePopupPanel();
}

CImage8* AppEngineHost::FindPaperImage(uint64_t id) {
  return ui_ != nullptr ? ui_->FindPaperImage(id) : nullptr;
}

uint32_t AppEngineHost::InterfaceSoundsOn() {
  return ui_ != nullptr ? ui_->InterfaceSoundsOn() : 0;
}

gCStatus GetLanguageFolder(gCFolderRef* out) {
  if (out == nullptr) return kStatusBadParameter;
  return out->SetRelative(gCString(u"Resources:Languages:English:"), 0);
}

std::unique_ptr<EngineFilterPlugins> AppEngineHost::MakeFilterPluginManager() {
  return std::make_unique<CPSFilterPluginManager>();
}

std::unique_ptr<EngineScriptManager> AppEngineHost::MakeScriptManager() {
  return std::make_unique<CScriptManager>();
}

std::unique_ptr<EngineUpdateClient> AppEngineHost::MakeUpdateClient() {
  return std::make_unique<CKVUTransferManager>();
}

std::unique_ptr<GradientLibrary> AppEngineHost::MakeGradientLibrary() {
  return std::make_unique<GradientCollection>();
}

std::unique_ptr<EngineStickers> AppEngineHost::MakeStickerManager() {
  return std::make_unique<CStickerManager>();
}

void AppEngineHost::ClearSwatches() {
  if (CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches())
    (void)swatches->RemoveSwatchInfo(0xFFFFFFFFu, 1, 1);
}

gCStatus AppEngineHost::ReadSwatches(gCStream* stream) {
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  return swatches ? swatches->ReadPaintingSwatches(stream) : EngineHost::ReadSwatches(stream);
}

gCStatus AppEngineHost::GetUserDataFolder(gCFolderRef* out) {
  if (out == nullptr) return kStatusBadParameter;
  return CKV3FileLocationManager::GetUserDataFolder(out) == kStatusOk ? kStatusOk
                                                                      : kStatusCreateFailed;
}

namespace {

// The engine names the paintings' dialogs 0.
FileLocationId EngineLocation(uint32_t location) {
  return location == 0 ? kLocationPaintings : location;
}

}  // namespace

gCStatus AppEngineHost::GetLocationFolder(uint32_t location, gCFolderRef* out) {
  return CKV3FileLocationManager::GetFolder(EngineLocation(location), out);
}

gCStatus AppEngineHost::GetDefaultFolder(uint32_t location, gCFolderRef* out, uint32_t create) {
  return CKV3FileLocationManager::GetDefaultFolder(EngineLocation(location), out, create);
}

gCStatus AppEngineHost::ShowFileDialog(uint32_t location, uint32_t mode, gCFRef* out,
                                       const gCString& title) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return EngineHost::ShowFileDialog(location, mode, out, title);
  // The dialogs have no title of their own: the system's names the action.
  return locations->ShowFileDialog(EngineLocation(location), mode, out, gCString(), 0);
}

CDWXApp::CDWXApp() { CreateInstanceMutex(gCString(u"Kolvane")); }

gCStatus CDWXApp::OnMessage(const plat::Message& message) {
  (void)HandleAppMenuMessage(message);  // failures are reported there
  return CApp::OnMessage(message);
}

CDWXApp::~CDWXApp() {
  plat::StopSessionEndWatch();
  ShutDownEngine();
}

gCStatus CDWXApp::ShowErrorMessage(gCStatus code, gCString text) {
  gCString failure;
  const uint32_t shown = code < kFailureStringCount ? static_cast<uint32_t>(code) : 1u;
  GetString(failure, kFailureStrings + shown, 0);
  if (failure == kMissingStringText || failure.IsEmpty()) {
    ReportError(code, text);
    return kStatusOk;
  }
  if (!text.IsEmpty()) failure = failure.Concat(gCString(u"\n")).Concat(text);
  const std::u16string_view body(failure.Text(), static_cast<size_t>(failure.GetLength()));
  (void)GetMessageBoxHost().ShowMessage(u"Error.", body, gCMessageBoxKind::kOk);  // OK only
  return kStatusOk;
}

gCStatus CDWXApp::CheckResourceFile() {
  gCString path;
  GetWorkingFolder(path);
  path = path.Concat(ResourceFolderName()).Concat(gCString(u"/")).Concat(SystemResourceFileName());
  gCFile file;
  const gCFRef ref(path);
  if (ref.Exists() && file.OpenExisting(&ref, FileAccessMode::kRead) == kStatusOk) {
    (void)file.Close();  // read only: nothing to lose
    return kStatusOk;
  }
  // The framework runs on without it, but the program would only show an empty window: say
  // where the file was looked for, where a person starting it from a terminal or a menu sees it.
  const gCByteString utf8 = path.ToUtf8();
  std::fprintf(stderr, "Kolvane: cannot start: its resource file is missing: %s\n", utf8.CStr());
  const gCString text =
      gCString(u"Kolvane cannot start: its resource file is missing.\n").Concat(path);
  (void)GetMessageBoxHost().ShowMessage(
      u"Error.", std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
      gCMessageBoxKind::kOk);  // OK only
  return kStatusResourceNotFound;
}

gCStatus CDWXApp::Run(const gCString& commandLine, int32_t showCommand) {
  const gCStatus found = CheckResourceFile();
  if (found != kStatusOk) return found;
  return CApp::Run(commandLine, showCommand);
}

gCStatus CDWXApp::OpenFiles(gCArray<gCString> paths) {
  CKV3DropManager* drops = GetUiDataManagers().GetDrops();
  return drops != nullptr ? drops->HandleDroppedFiles(&paths) : kStatusOk;
}

gCStatus CDWXApp::ProcessCommandLine(gCString commandLine) {
  // A resource file without the tree has been reported; the window still opens, on a plain
  // backdrop.
  CBackdrop* root = CDWXBackdrop::CreateMain();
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
  backdrop_ = root;
  // The engine's failures have been shown; the program runs on without a painting.
  const gCStatus started = StartUp();
  // The window was made before the engine: its overlay widgets go to the engine now.
  if (auto* main = dynamic_cast<CDWXBackdrop*>(root)) main->ConnectEngine();
  if (started == kStatusOk && OpenNewPainting() == kStatusOk) {
    // The restored tool and the panels that were open, now that there is a painting to use
    // them on; a failure has been reported and the program runs on.
    if (ui_) (void)ui_->CreateStartupPanes();
    if (commandLine == kRestartArgument) {
      const gCStatus opened = OpenRestartPainting();
      if (opened != kStatusOk) (void)ShowErrorMessage(opened, RestartPaintingPath());  // OK only
    }
  }
  // Without the watch a logout still ends the program, only without its restart painting.
  if (plat::ActiveBackend() != nullptr)
    (void)plat::StartSessionEndWatch(plat::ActiveBackend()->Queue());
  root->InvalidateRect({0, 0, root->GetWidth(), root->GetHeight()}, 1);
  EnableIdleWork();
  return 0;
}

gCStatus CDWXApp::StartUp() {
  SetEngineHost(&host_);
  if (!ui_) {
    ui_.reset(new CKV3UIManager());
    if (!ui_) return kStatusNoMemory;
  }
  ui_->SetLanguageFolderSource(GetLanguageFolder);
  SetUiHost(ui_.get());
  host_.SetUiManager(ui_.get());
  engine_ = std::make_unique<CDWXBackbone>();
  if (!engine_) return kStatusNoMemory;
  SetEngineCommandTarget(engine_.get());
  SetUICommandTarget(ui_.get());
  ui_->SetBackdrop(backdrop_);
  ui_->SetEngine(engine_.get());
  MainWindowSettings window;
  window.placement = [](MainWindowPlacement* out) {
    CWindowBase* main = GetMainWindow();
    if (main == nullptr) return false;
    IRect client{};
    main->GetClientRect(client);
    out->origin = {client.left, client.top};
    out->size = {client.right - client.left, client.bottom - client.top};
    return true;
  };
  window.restoreState = [](uint32_t state) {
    if (CWindowBase* main = GetMainWindow()) main->SetState(state);
  };
  ui_->SetMainWindowSettings(std::move(window));
  const gCStatus engine = engine_->Initialise();
  // Stickers are lit by the canvas's own lights and light map.
  SetStickerRenderer(engine_->GetRenderer());
  uiInitStatus_ = ui_->Init();
  return engine;
}

gCStatus CDWXApp::OpenNewPainting() {
  if (!engine_ || engine_->GetCanvas() == nullptr) return kStatusInvalidObject;
  // The main surface is set up: the engine makes what waits for it.
  (void)engine_->ForwardToEngine(engine_msg::kMainSurfaceReady, 0, 0);  // a notice
  const gCStatus attached = engine_->GetCanvas()->AttachView(nullptr);
  if (attached != kStatusOk) return attached;
  CProjectInfo painting;
  return static_cast<uint32_t>(
      engine_->ForwardToEngine(engine_msg::kNewPainting, 0, reinterpret_cast<uint64_t>(&painting)));
}

void CDWXApp::ShutDownEngine() {
  if (ui_) {
    (void)ui_->ShutDownPanes();  // always 0
    ui_->SetEngine(nullptr);
    host_.SetUiManager(nullptr);
    ui_.reset();
  }
  if (!engine_) return;
  if (GetEngineCommandTarget() == engine_.get()) SetEngineCommandTarget(nullptr);
  SetStickerRenderer(nullptr);
  engine_.reset();
  if (GetEngineHost() == &host_) SetEngineHost(nullptr);
}

gCStatus CDWXApp::OnEndSession(uint32_t flag) {
  if (sessionEnded_) return kStatusOk;
  sessionEnded_ = true;
  ReleaseTabletManager();
  const gCStatus saved = SaveRestartPainting((flag & kSessionEndCertain) != 0);
  Quit();
  return saved;
}

gCStatus CDWXApp::SaveRestartPainting(bool always) {
  if (!engine_ || engine_->GetCanvas() == nullptr) return kStatusOk;
  uint32_t modified = 0;
  (void)engine_->HandleMessage(engine_msg::kModifiedFlag, 0, reinterpret_cast<uint64_t>(&modified),
                               0);  // a property read: always answered
  if (modified == 0 && !always) return kStatusOk;
  CProjectInfo request;
  if (!RestartRequest(&request)) return kStatusCreateFailed;
  return static_cast<uint32_t>(engine_->HandleMessage(engine_msg::kSavePainting, 0,
                                                      reinterpret_cast<uint64_t>(&request), 1));
}

gCStatus CDWXApp::OpenRestartPainting() {
  if (!engine_) return kStatusInvalidObject;
  CProjectInfo request;
  if (!RestartRequest(&request)) return kStatusCreateFailed;
  return static_cast<uint32_t>(
      engine_->ForwardToEngine(engine_msg::kOpenPainting, 0, reinterpret_cast<uint64_t>(&request)));
}

gCStatus CDWXApp::SaveSettings() {
  if (!ui_) return kStatusOk;
  auto* persistency =
      dynamic_cast<CKV3PersistencyManager*>(ui_->GetManager(UiManagerSlot::kPersistency));
  gCFRef path;
  // Without a settings folder there is nowhere to keep them.
  if (persistency == nullptr || CKV3PersistencyManager::GetSettingsFile(&path, 1, 0) != kStatusOk)
    return kStatusOk;
  gCString text;
  path.GetPath(&text);
  const gCStatus saved = ui_->SavePreferences(text, 1);
  if (saved != kStatusOk) {
    gCString message;
    GetString(message, kSettingsSaveFailure, 0);
    (void)ShowErrorMessage(saved, message);  // the box's answer is only its OK
  }
  return saved;
}

void CDWXApp::OnMainWindowClosing() {
  if (mainWindowClosed_) return;
  mainWindowClosed_ = true;
  (void)SaveSettings();                 // a failure has been shown; the old settings stay
  if (ui_) (void)ui_->ShutDownPanes();  // always 0
}

gCStatus CDWXApp::ExitInstance() {
  plat::StopSessionEndWatch();
  // Without a main window closed, the settings have not been written yet.
  if (!mainWindowClosed_) (void)SaveSettings();  // a failure has been shown
  ShutDownEngine();
  // The rulers' glyphs outlive every ruler; the font pool they came from goes with the
  // application.
  CFrisketWidget::FreeRulerGlyphs();
  return CApp::ExitInstance();
}

gCStatus CDWXApp::OnIdle() {
  // The main window's heartbeat: panes retired on an earlier pass go now, so code that ran
  // after a close on that pass could still use its pane.
  if (ui_) (void)ui_->DeleteRetiredPanes();
  return engine_ ? engine_->Tick() : kStatusOk;
}

void CDWXApp::OnPenWheelChanged(float value) {
  if (engine_) (void)engine_->SetLivePenValue(value);  // always kStatusOk
}

void CDWXApp::OnStylusChanged(uint64_t identity) {
  if (!engine_ || engine_->GetStylusStates().IsOn() == 0) return;
  // A failed switch leaves the stylus in use as it was: painting goes on with the tool in hand.
  (void)engine_->SwitchStylusState(identity);
}

void CDWXApp::FlushMouseMessages() {
  CApp::FlushMouseMessages();
  if (engine_) (void)engine_->SetLivePenValue(engine_->GetLivePenValue());  // always kStatusOk
}

int32_t CDWXApp::FillRecentFileList(CTextList* list) { return ::FillRecentFileList(list); }

int32_t CDWXApp::FillFilterMenuList(CTextList* list) {
  return ::FillFilterMenuList(list, engine_ != nullptr);
}
