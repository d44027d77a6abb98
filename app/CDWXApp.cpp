#include "app/CDWXApp.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "app/AppCursorHooks.h"
#include "app/AppMenuHosts.h"
#include "app/AppMenuLists.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "app/MainWindowPlan.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/SpecialFolders.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "net/CKVUTransferManager.h"
#include "platform/Backend.h"
#include "platform/Clipboard.h"
#include "platform/Process.h"
#include "platform/SessionEnd.h"
#include "plugins/CPSFilterPluginManager.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/GradientCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace {

// The program's title with its version ("Kolvane 2.0"), which names the main window's backdrop
// and so titles the window until a painting is open.
constexpr uint32_t kWindowTitleString = 200u;
// The restart painting and the argument of a start that opens it.
constexpr char16_t kRestartFile[] = u"KVRestart.ptg";
constexpr char16_t kRestartArgument[] = u"-rm";
// The application's four-character code, KVTG (the bytes "GTVK" in memory).
constexpr uint32_t kAppCode = 0x4B565447u;
// The splash line while the main window is made, and the first painting's name.
constexpr uint32_t kCreatingWindowStatus = 3000000208u;
constexpr uint32_t kFirstPaintingName = 3000000530u;
// The settings records the main window and the start-up read.
constexpr uint32_t kWindowSizeRecord = 0xFF003F86u;
constexpr uint32_t kMaximisedRecord = 0xFF003021u;
constexpr uint32_t kWindowOriginRecord = 0xFF003F87u;
constexpr uint32_t kScratchFolderRecord = 0xFF004201u;
constexpr uint32_t kBackupGenerationsRecord = 0xFF004202u;
constexpr uint32_t kExportQualityRecord = 0xFF003F95u;
constexpr uint32_t kWorkerThreadsRecord = 0xFF004200u;
constexpr uint32_t kFitViewMessage = 0xFF00106Fu;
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

gCString AppEngineHost::GetLanguageName() {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  return app != nullptr ? app->GetLanguage() : gCString();
}

gCStatus AppEngineHost::MakeTempFileName(gCFRef* out, const gCString& prefix) {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  return app != nullptr ? app->MakeTempFileName(out, prefix)
                        : EngineHost::MakeTempFileName(out, prefix);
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

CDWXApp::CDWXApp() {
  ResourceFolderName() = gCString(u"Resources");
  SecondResourceFileName() = gCString(u"system_demo.brf");
  SetAppCode(kAppCode);
  CreateInstanceMutex(gCString(u"Kolvane"));
}

CDWXApp::~CDWXApp() {
  plat::StopSessionEndWatch();
  ShutDownEngine();
  languages_.clear();
  CloseSplash();
  secondaryStrings_.reset();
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

void CDWXApp::ReportAlreadyRunning() const {
  // The first instance keeps its painting; the files named here are the ones a person asked
  // for and would otherwise wait for in vain.
  std::string text = "Kolvane is already running; this start ends";
  const gCArray<gCString>& arguments = GetArguments();
  const bool restart = arguments.Count() == 1 && arguments[0] == kRestartArgument;
  if (arguments.Count() == 0 || restart) {
    text += ".\n";
  } else {
    text += " without opening:\n";
    for (const gCString& argument : arguments) {
      const gCByteString utf8 = argument.ToUtf8();
      text.append("  ").append(utf8.CStr(), static_cast<size_t>(utf8.Size())).append("\n");
    }
  }
  std::fputs(text.c_str(), stderr);
}

gCStatus CDWXApp::Run(const gCString& commandLine, int32_t showCommand) {
  // The instance lock answers first: a second start ends at once, before anything is read.
  if (InstanceLockHeldElsewhere() != 0) {
    ReportAlreadyRunning();
    return 0;
  }
  const gCStatus found = CheckResourceFile();
  if (found != kStatusOk) return found;
  return CApp::Run(commandLine, showCommand);
}

gCStatus CDWXApp::OpenFiles(gCArray<gCString> paths) {
  CKV3DropManager* drops = GetUiDataManagers().GetDrops();
  const gCStatus status = drops != nullptr ? drops->HandleDroppedFiles(&paths) : kStatusOk;
  (void)paths.RemoveAll();  // always 0
  return status;
}

gCStatus CDWXApp::ProcessCommandLine(gCString) {
  gCArray<gCString> arguments;
  if (arguments.Copy(GetArguments()) != 0) return kStatusCreateFailed;
  // The watch comes first: a logout while the command line's painting opens (it shows before the
  // start-up is over) ended the program unwatched, without its restart painting. Its end waits
  // in the queue for the message loop. Without the watch a logout still ends the program.
  if (plat::ActiveBackend() != nullptr)
    (void)plat::StartSessionEndWatch(plat::ActiveBackend()->Queue());
  const gCStatus started = StartUp(std::move(arguments));
  if (started != kStatusOk) plat::StopSessionEndWatch();
  // A start-up that failed after the main window was made: the run function destroys the window
  // next, and the panes docked in its tree must go while it stands (the UI manager itself waits
  // for the destructor).
  if (started != kStatusOk && ui_ && GetMainWindow() != nullptr) (void)ui_->ShutDownPanes();
  return started;
}

CBackdrop* CDWXApp::MakeMainBackdrop() { return new CDWXBackdrop(); }

CDWXBackbone* CDWXApp::MakeBackbone() { return new CDWXBackbone(); }

gCStatus CDWXApp::LoadMainBackdrop(CBackdrop* backdrop) {
  // A resource file without the tree has been reported, and the window still opens, on a bare
  // backdrop.
  (void)backdrop->LoadByName(gCString(u"Kolvane"), nullptr, nullptr);
  return kStatusOk;
}

gCStatus CDWXApp::StartUp(gCArray<gCString> arguments) {
  if (ShowSplash() != 0) return kStatusCreateFailed;
  if (!ui_) {
    ui_.reset(new CKV3UIManager());
    if (!ui_) return kStatusCreateFailed;
  }
  // A restart names no file: the restart painting is taken back by the interface and the engine.
  const bool restart = arguments.Count() == 1 && arguments[0] == kRestartArgument;
  if (restart) (void)arguments.RemoveAll();

  CBackdrop* backdrop = MakeMainBackdrop();
  if (backdrop == nullptr) {
    (void)ShowErrorMessage(kStatusCreateFailed, gCString(u"Error creating the Backdrop."));
    return kStatusCreateFailed;
  }
  const gCStatus loaded = LoadMainBackdrop(backdrop);
  if (loaded != 0) {
    (void)ShowErrorMessage(loaded, gCString(u"Error getting Kolvane Backdrop from resources."));
    delete backdrop;
    return loaded;
  }
  backdrop_ = backdrop;
  gCString title;
  GetString(title, kWindowTitleString, 0);
  // A missing string file leaves the table's missing-entry text, which starts with "%%".
  if (title.IsEmpty() || title.Left(2) == u"%%") title = gCString(u"Kolvane");
  backdrop->Name() = title;  // the framework titles the main window with it

  const gCStatus engine = StartUp();
  if (!engine_ || engine == kStatusNoMemory) {
    backdrop_ = nullptr;
    delete backdrop;
    return kStatusCreateFailed;
  }
  if (uiInitStatus_ != 0) {
    backdrop_ = nullptr;
    delete backdrop;
    return kStatusCreateFailed;
  }
  const gCStatus window = CreateMainWindow(backdrop);
  if (window != 0) {
    backdrop_ = nullptr;
    delete backdrop;
    return window;
  }
  backdrop->SetReady();
  if (ui_->CreateStartupPanes() != 0) return kStatusCreateFailed;
  clipboardFormat_ = plat::RegisterClipboardFormat(kLayerClipboardFormatName);
  SetLayerClipboardFormat(clipboardFormat_);
  CloseSplash();
  EnableIdleWork();
  const gCStatus settings = ApplyStartupSettings();
  if (settings != 0) return settings;
  // What a crash or the session's end left is offered when no file was named: a person who
  // named files chose what to open, and the painting waits for the next start.
  if (arguments.Count() > 0) {
    if (CKV3DropManager* drops = GetUiDataManagers().GetDrops())
      (void)drops->HandleDroppedFiles(&arguments);  // each file's failure is shown there
  } else {
    ui_->OfferRestartPainting(restart);
  }
  (void)arguments.RemoveAll();  // always 0
  backdrop->InvalidateContent(1);
  if (CWindowBase* main = GetMainWindow()) main->BringToTop();
  return kStatusOk;
}

gCStatus CDWXApp::StartUp() {
  SetEngineHost(&host_);
  if (!ui_) {
    ui_.reset(new CKV3UIManager());
    if (!ui_) return kStatusNoMemory;
  }
  ui_->SetLanguageFolderSource(::GetLanguageFolder);
  SetUiHost(ui_.get());
  host_.SetUiManager(ui_.get());
  engine_.reset(MakeBackbone());
  if (!engine_) return kStatusNoMemory;
  SetEngineCommandTarget(engine_.get());
  // A played "CanvasHighlight" draws through the engine's highlight overlay.
  if (auto* script = dynamic_cast<CScriptManager*>(&engine_->GetScriptManager()))
    script->highlightOverlay = NoteHighlightOverlay();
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
  // The painting's layers carry names from the start ("Paper", "Layer 1", ...), which their
  // rows in the layer panel show.
  if (CCanvas* canvas = engine_->GetCanvas()) canvas->GetLayerManager().SetNamingFlag(1);
  // Stickers are lit by the canvas's own lights and light map.
  SetStickerRenderer(engine_->GetRenderer());
  uiInitStatus_ = ui_->Init();
  return engine;
}

namespace {

// Records of the settings file the main window starts from.
template <class T>
bool ReadSetting(CKV3PersistencyManager* settings, uint32_t tag, T* out) {
  return settings != nullptr && settings->ReadBlob(tag, out) == 0;
}

// How far below a monitor's top a window pushed down from above it lands: the system frame's
// caption, or a usual caption's height where the system cannot tell.
int32_t CaptionHeight() {
  constexpr int32_t kUsualCaption = 22;
  plat::Backend* backend = plat::ActiveBackend();
  const int32_t top = backend != nullptr ? backend->FrameInsets(0, true).top : 0;
  return top > 0 ? top : kUsualCaption;
}

}  // namespace

gCStatus CDWXApp::CreateMainWindow(CBackdrop* backdrop) {
  (void)SetSplashStatus(kCreatingWindowStatus);
  if (backdrop == nullptr) return kStatusCreateFailed;
  MainWindowStart start;
  auto* settings =
      ui_ ? dynamic_cast<CKV3PersistencyManager*>(ui_->GetManager(UiManagerSlot::kPersistency))
          : nullptr;
  IPoint size{-1, -1};
  if (ReadSetting(settings, kWindowSizeRecord, &size)) start.size = size;
  int32_t maximised = 0;
  if (ReadSetting(settings, kMaximisedRecord, &maximised)) start.maximised = maximised != 0;
  IPoint origin{-1, -1};
  if (ReadSetting(settings, kWindowOriginRecord, &origin)) {
    start.position = origin;
    start.positionStored = true;
  }
  gCString scratch;
  if (ReadSetting(settings, kScratchFolderRecord, &scratch) && !scratch.IsEmpty()) {
    gCFolderRef folder(scratch);
    (void)ForwardToEngine(engine_msg::kScratchFolder, 0, reinterpret_cast<uint64_t>(&folder));
  }
  int32_t generations = -1;
  if (ReadSetting(settings, kBackupGenerationsRecord, &generations) && generations >= 0) {
    int32_t kept = generations < 26 ? generations : 26;
    (void)ForwardToEngine(engine_msg::kBackupGenerations, 0, reinterpret_cast<uint64_t>(&kept));
  }
  const MainWindowPlan plan = PlanMainWindow(start, GetMonitorHost(), CaptionHeight());
  if (ui_) ui_->SetWindowSize(plan.rememberedSize);

  CProjectInfo painting;
  painting.width = static_cast<uint32_t>(plan.paintingSize.x);
  painting.height = static_cast<uint32_t>(plan.paintingSize.y);
  GetString(painting.name, kFirstPaintingName, 0);
  const FPoint windowSize{static_cast<float>(plan.rect.right - plan.rect.left),
                          static_cast<float>(plan.rect.bottom - plan.rect.top)};
  const FPoint position{static_cast<float>(plan.rect.left), static_cast<float>(plan.rect.top)};
  gCString title = backdrop->GetName();
  const gCStatus status =
      CreateMainWindowAt(backdrop, -1, plan.flags, windowSize, &position, &title, 1);
  if (status != 0) {
    if (status != kStatusCancelled)
      (void)ShowErrorMessage(status, gCString(u"Error creating a new Kolvane window."));
    // The interface goes with the window it was made for; the engine stays for the
    // destructor.
    if (ui_) {
      (void)ui_->ShutDownPanes();  // always 0
      ui_->SetEngine(nullptr);
      host_.SetUiManager(nullptr);
      ui_.reset();
    }
    SetUICommandTarget(nullptr);
    return status;
  }
  // The first painting, now that its view is in the window; a failure has been shown and the
  // program runs on without one.
  if (engine_ && engine_->GetCanvas() != nullptr) {
    (void)engine_->ForwardToEngine(engine_msg::kMainSurfaceReady, 0, 0);  // a notice
    if (engine_->GetCanvas()->AttachView(nullptr) == kStatusOk)
      (void)engine_->ForwardToEngine(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting));
  }
  (void)ForwardToEngine(kFitViewMessage, 0, 0);  // a notice
  if (auto* window = dynamic_cast<CWinWindow*>(GetMainWindow())) window->SetHandlesSystemKeys(1);
  if (!start.maximised && ui_)
    ui_->SetWindowSize(IPoint{static_cast<int32_t>(std::lround(windowSize.x)),
                              static_cast<int32_t>(std::lround(windowSize.y))});
  (void)SetSplashStatus(0xFFFFFFFFu);
  return kStatusOk;
}

gCStatus CDWXApp::ApplyStartupSettings() {
  auto* settings =
      ui_ ? dynamic_cast<CKV3PersistencyManager*>(ui_->GetManager(UiManagerSlot::kPersistency))
          : nullptr;
  if (settings == nullptr) return kStatusOk;
  float quality = 0.85f;
  exportQuality_ = ReadSetting(settings, kExportQualityRecord, &quality) ? quality : 0.85f;
  int32_t threads = 1;
  if (!ReadSetting(settings, kWorkerThreadsRecord, &threads)) threads = 1;
  WorkerJob::SetThreading(threads != 0 ? 1 : 0);
  return kStatusOk;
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
  // After a crash the process ends as the hook returns: closing the windows would run the
  // interface over whatever the fault left (a lock of the display the interrupted code held
  // kept the hook waiting until its watchdog ended it).
  if (plat::CrashHookRunning()) return saved;
  // The framework's quit: the session ends whatever the painting's state, and its changes are
  // in the restart painting, so no save prompt may hold the end up.
  CApp::Quit();
  return saved;
}

gCStatus CDWXApp::SaveRestartPainting(bool always) {
  if (!engine_ || engine_->GetCanvas() == nullptr) return kStatusOk;
  uint32_t modified = 0;
  (void)engine_->HandleMessage(engine_msg::kModifiedFlag, 0, reinterpret_cast<uint64_t>(&modified),
                               0);  // a property read: always answered
  if (modified == 0 && !always) return kStatusOk;
  // One the last run left and nobody has taken back yet stays: an unchanged painting saved
  // over it (an end while its question stands) would lose its work for nothing.
  uint32_t waiting = 0;
  (void)engine_->HandleMessage(engine_msg::kRestartPaintingExists, 0,
                               reinterpret_cast<uint64_t>(&waiting), 0);
  if (modified == 0 && waiting != 0) return kStatusOk;
  CProjectInfo request;
  if (!RestartRequest(&request)) return kStatusCreateFailed;
  return static_cast<uint32_t>(engine_->HandleMessage(engine_msg::kSavePainting, 0,
                                                      reinterpret_cast<uint64_t>(&request), 1));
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
  if (!settingsWritten_) (void)SaveSettings();  // a failure has been shown; the old ones stay
  if (ui_) (void)ui_->ShutDownPanes();          // always 0
}

gCStatus CDWXApp::ExitInstance() {
  plat::StopSessionEndWatch();
  // Without a main window closed, the settings have not been written yet.
  if (!mainWindowClosed_ && !settingsWritten_) (void)SaveSettings();  // shown there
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

void CDWXApp::OnPenWheelValue(float value) {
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

void CDWXApp::ApplyCustomCursor() { GetAppCursorHooks()->ApplySystemCursor(); }
