#include "framework/shell/CAppBase.h"

#include <new>

#include "framework/core/AllocHooks.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/SinCosTable.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gCProgress.h"
#include "platform/Process.h"
#include "platform/WorkerPool.h"

namespace {

CAppBase* gApp = nullptr;

// What a modal box must leave as it found it: the cursors, idle work and the main window.
class AppModalState final : public gCModalStateHost {
 public:
  explicit AppModalState(CAppBase& app) : app_(app) {}
  bool IsCursorVisible() override { return app_.IsCursorVisible() != 0; }
  bool IsDrawnCursorVisible() override { return app_.IsDrawnCursorVisible() != 0; }
  void HideAllCursors() override { app_.HideAllCursors(); }
  void ShowCursor() override { app_.ShowCursor(); }
  void HideCursor() override { app_.HideCursor(); }
  void ShowDrawnCursor() override { app_.ShowDrawnCursor(); }
  bool IsIdleWorkEnabled() override { return app_.IsIdleWorkEnabled() != 0; }
  void EnableIdleWork() override { app_.EnableIdleWork(); }
  void DisableIdleWork() override { app_.DisableIdleWork(); }
  bool KillMainWindowTimer(uint32_t) override { return GetMainWindow() != nullptr; }

 private:
  CAppBase& app_;
};

// A progress report holds the application in a modal section with the busy cursor, and tells
// the interface through the application's broadcasts.
class AppProgressHost final : public gCProgressHost {
 public:
  explicit AppProgressHost(CAppBase& app) : app_(app) {}
  uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t b) override {
    return app_.BroadcastMessage(id, a, b);
  }
  void EnterModal() override { app_.EnterModal(); }
  void LeaveModal() override { app_.LeaveModal(); }
  uint32_t GetCursorShape() override { return app_.GetCursorShape(); }
  void SetCursorShape(uint32_t shape) override { app_.SetCursorShape(shape); }

 private:
  CAppBase& app_;
};

}  // namespace

CAppBase* GetApp() { return gApp; }

// A job handed to the worker pool, allocated through the hooks so running out is a status.
struct AppJobRecord {
  CAppBase::JobFunction function;
  CAppBase::SimpleJobFunction simple;
  uint64_t a;
  uint64_t b;
  CAppBase* app;

  static void Run(void* context) {
    auto* record = static_cast<AppJobRecord*>(context);
    if (record->function != nullptr) {
      record->function(record->a, record->b);
    } else if (record->simple != nullptr) {
      record->simple(record->a);
    }
    CAppBase* app = record->app;
    record->~AppJobRecord();
    gCFree(record);
    app->JobFinished();
  }
};

CAppBase::CAppBase() {
  gApp = this;
  appTimer_.Start();
  // Sounds play through this device; one that cannot open plays into a silent sink.
  SetAppSoundDevice(&soundDevice_);
  modalState_ = new (std::nothrow) AppModalState(*this);
  if (modalState_ != nullptr) SetModalStateHost(modalState_);
  progressHost_ = new (std::nothrow) AppProgressHost(*this);
  if (progressHost_ != nullptr) SetProgressHost(progressHost_);
  // Built here rather than on a first rotation in the middle of a stroke.
  InitSinCosTable();
  (void)InitFontEngine();  // a failure answers again from InitInstance()
  SetTextGamma(1.0f);
  gCString program;
  (void)program.AssignUtf8(
      plat::ExecutablePath().c_str());  // an empty name leaves the program folder empty
  GetPathFolder(program, programFolder_);
  supportFolder_ = programFolder_;
  // Relative paths ("Resources:...") resolve against these from now on.
  CoreFolders().programFolder = programFolder_;
  CoreFolders().supportFolder = supportFolder_;
  (void)resourceFolderName_.AssignAnsi("Resources");  // constructors have no status
  (void)systemResourceFileName_.AssignAnsi("system.brf");
  (void)systemStringFileName_.AssignAnsi("system.bsf");
}

// Voices first, then the pools while the font engine still runs for what they hold; the
// tablet manager before the codec tables.
CAppBase::~CAppBase() {
  // Jobs may still use the application: none outlives it.
  DrainJobs();
  soundDevice_.StopAllVoices();
  ReleasePools();
  ShutdownFontEngine();
  CloseStringsAndIndexes();
  ReleaseTabletManager();
  ClearImageCodecTables();
  ReleaseHosts();
  delete modalState_;
  delete progressHost_;
  if (gApp == this) gApp = nullptr;
  if (GetAppSoundDevice() == &soundDevice_) SetAppSoundDevice(nullptr);
}

void CAppBase::ReleaseHosts() {
  if (modalState_ != nullptr && &GetModalStateHost() == modalState_) SetModalStateHost(nullptr);
  if (progressHost_ != nullptr && GetProgressHost() == progressHost_) SetProgressHost(nullptr);
}

void CAppBase::GetPathFolder(const gCString& path, gCString& out) { gCFPath(path).GetFolder(&out); }

void CAppBase::CreateInstanceMutex(gCString) {}

gCStatus CAppBase::RunJob(JobFunction function, uint64_t a, uint64_t b) {
  if (WorkerJob::Threading() == 0) {
    function(a, b);
    return 0;
  }
  void* memory = gCAlloc(sizeof(AppJobRecord));
  if (memory == nullptr) return kStatusNoMemory;
  auto* record = new (memory) AppJobRecord{function, nullptr, a, b, this};
  {
    std::lock_guard<std::mutex> lock(jobsLock_);
    ++jobsOutstanding_;
  }
  // A refused job runs here rather than being lost.
  if (!plat::WorkerPool::Shared().Submit(&AppJobRecord::Run, record, this))
    AppJobRecord::Run(record);
  return 0;
}

gCStatus CAppBase::RunJobSimple(SimpleJobFunction function, uint64_t a) {
  if (WorkerJob::Threading() == 0) {
    function(a);
    return 0;
  }
  void* memory = gCAlloc(sizeof(AppJobRecord));
  if (memory == nullptr) return kStatusNoMemory;
  auto* record = new (memory) AppJobRecord{nullptr, function, a, 0, this};
  {
    std::lock_guard<std::mutex> lock(jobsLock_);
    ++jobsOutstanding_;
  }
  if (!plat::WorkerPool::Shared().Submit(&AppJobRecord::Run, record, this))
    AppJobRecord::Run(record);
  return 0;
}

void CAppBase::JobFinished() {
  // Notified under the lock: once the count reaches 0 the application may go at once.
  std::lock_guard<std::mutex> lock(jobsLock_);
  --jobsOutstanding_;
  jobsDone_.notify_all();
}

void CAppBase::DrainJobs() {
  {
    std::lock_guard<std::mutex> lock(jobsLock_);
    if (jobsOutstanding_ == 0) return;
  }
  while (plat::WorkerPool::Shared().RunQueued(this)) {
  }
  std::unique_lock<std::mutex> lock(jobsLock_);
  jobsDone_.wait(lock, [this] { return jobsOutstanding_ == 0; });
}

void CAppBase::UpdateDrawnCursor() {
  if (drawnCursorUpdate_ == 0) return;
  CWindowBase* main = GetMainWindow();
  if (main != nullptr && main->GetRootWidget() != nullptr) main->GetRootWidget()->MoveDrawnCursor();
}

gCStatus CAppBase::TickOnce() {
  const gCStatus r = Tick();
  return r == 2 ? kStatusOk : r;
}

// The walks over the windows read the count afresh at every step and stop there: a window may
// close while it is visited, and no window is visited twice.
gCStatus CAppBase::Tick() {
  if (tabletManager_ != nullptr) tabletManager_->Update();
  if (GetMainWindow() != nullptr) {
    for (int32_t i = 0; i < WindowCount(); ++i) WindowAt(i)->OnTick();
  }
  UpdateDrawnCursor();
  ++tickCounter_;
  if ((tickCounter_ & 0xFFu) == 0) {
    if (CSoundDevice* device = GetVoiceList()) device->FreeFinishedVoices();
  }
  if (IsPaintPending() != 0 && GetMainWindow() != nullptr) {
    for (int32_t i = 0; i < WindowCount(); ++i) WindowAt(i)->Paint();
  }
  if (quit_ != 0) return 0;
  if (idleWork_ == 0) return 2;
  gCStatus r = OnIdle();
  if (r != 0) return r;
  if (GetMainWindow() == nullptr) return 0;
  for (int32_t i = 0; i < WindowCount(); ++i) {
    r = WindowAt(i)->UpdatePointerTarget();
    if (r != 0) return r;
  }
  for (int32_t i = 0; i < WindowCount(); ++i) {
    r = WindowAt(i)->OnIdle();
    if (r != 0) return r;
  }
  return 0;
}

gCStatus CAppBase::OpenFiles(gCArray<gCString>) { return 0; }

uint32_t CAppBase::BroadcastMessage(uint32_t id, uint64_t a, uint64_t b) {
  uint32_t r = OnBroadcast(id, a, b);
  if (r != 0) return r;
  r = BroadcastToListeners(id, a, b);
  if (r != 0) return r;
  CWindowBase* main = GetMainWindow();
  if (main != nullptr && main->GetRootWidget() != nullptr)
    return main->GetRootWidget()->BroadcastMessage(id, a, b);
  return 0;
}

gCStatus CAppBase::OpenResourceFile(const gCString& name, gCFile& file) const {
  // "Resources:system.brf" relative to the program folder. Names with a separator or a parent
  // step are refused: they could reach outside the folder.
  for (const gCString* part : {&resourceFolderName_, &name}) {
    if (part->IsEmpty() || *part == u".." || part->FindOneOf(gCString(u"/:")) >= 0)
      return kStatusBadParameter;
  }
  gCString path = programFolder_;
  path = path.Concat(resourceFolderName_).Concat(gCString(u"/")).Concat(name);
  const gCFRef ref(path);
  if (!ref.Exists()) return kStatusFileNotFound;
  return file.OpenExisting(&ref, FileAccessMode::kRead);
}

void CAppBase::ReleasePools() {
  for (CResourcePool& pool : pools_) pool.RemoveAll();
}

void CAppBase::CloseStringsAndIndexes() {
  if (GetAppResources().pools == pools_) {
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
  }
  stringTable_.Clear();
  systemResourceIndex_.DeleteEntries();
  secondResourceIndex_.DeleteEntries();
  (void)systemResourceFile_.Close();  // read only: a failed close loses nothing
  (void)secondResourceFile_.Close();
}

void CAppBase::CloseResourceFiles() {
  ReleasePools();
  CloseStringsAndIndexes();
  ClearImageCodecTables();
}

gCStatus CAppBase::InitInstance() {
  const gCStatus status = PrepareResources();
  return status != 0 ? status : OpenResources();
}

gCStatus CAppBase::PrepareResources() {
  CloseResourceFiles();
  InstallImageCodecs();
  gCStatus status = InitFontEngine();
  if (status == 0) status = EnumerateImageCodecs();
  if (status != 0) return status;
  InstallPsdImageIO();
  // Resource loads, text lists and text lookups reach the application's files, table and pools.
  AppResourceSet set;
  set.systemFile = &systemResourceFile_;
  set.systemIndex = &systemResourceIndex_;
  set.strings = &stringTable_;
  set.pools = pools_;
  SetAppResources(&set);
  InstallAppResourceHosts();
  return 0;
}

gCStatus CAppBase::OpenResources() {
  // The program runs without its resource file; loads fail later with their own codes.
  if (OpenResourceFile(systemResourceFileName_, systemResourceFile_) != 0) return 0;
  gCStatus status = LoadResourceIndex(&systemResourceIndex_, &systemResourceFile_);
  if (status) return status;
  gCFile strings;
  if (systemStringFilePath_.IsEmpty()) {
    status = OpenResourceFile(systemStringFileName_, strings);
  } else {
    const gCFRef ref(systemStringFilePath_);
    status = ref.Exists() ? strings.OpenExisting(&ref, FileAccessMode::kRead) : kStatusFileNotFound;
  }
  if (status == 0) status = stringTable_.Load(&strings, 1);
  if (status != 0 && status != kStatusFileNotFound) return status;
  if (secondResourceFileName_.IsEmpty()) secondResourceFileName_ = systemResourceFileName_;
  if (OpenResourceFile(secondResourceFileName_, secondResourceFile_) != 0) return 0;
  return LoadResourceIndex(&secondResourceIndex_, &secondResourceFile_);
}

CWinWindow* CAppBase::NewAppWindow() { return new CAppWindow(); }

CWinWindow* CAppBase::BeginMainWindow(CBackdropSurface* root, const gCString* title,
                                      uint32_t fullMonitor, gCString& name) {
  CWinWindow* window = NewAppWindow();
  if (window == nullptr) return nullptr;
  SetMainWindow(window);
  if (title != nullptr) {
    name = *title;
  } else if (root != nullptr) {
    (void)name.AssignAnsi(root->GetName().ToAnsi().CStr());  // the title stays empty
  }
  if (fullMonitor == 0) window->SetFullMonitorFlag(1);
  window->SetRootWidget(root, 1);
  return window;
}

gCStatus CAppBase::AbandonMainWindow(CWinWindow* window) {
  // Creation failed and left the object to us: the root goes back to the caller untouched.
  window->SetRootWidget(nullptr, 0);
  SetMainWindow(nullptr);
  delete window;
  return kStatusFailure;
}

gCStatus CAppBase::CreateMainWindow(CBackdropSurface* root, int32_t iconId, int32_t width,
                                    int32_t height, const gCString* title, uint32_t fullMonitor) {
  gCString name;
  CWinWindow* window = BeginMainWindow(root, title, fullMonitor, name);
  if (window == nullptr) return kStatusNoMemory;
  if (width == 0 && height == 0 && root != nullptr) {
    const FPoint size = root->GetLayoutSize();
    width = static_cast<int32_t>(size.x);
    height = static_cast<int32_t>(size.y);
  }
  if (window->Create(width, height, name, iconId) == 0) return AbandonMainWindow(window);
  return FinishMainWindow(window, root);
}

gCStatus CAppBase::CreateMainWindowAt(CBackdropSurface* root, int32_t iconId, uint32_t flags,
                                      FPoint size, const FPoint* position, const gCString* title,
                                      uint32_t fullMonitor) {
  gCString name;
  CWinWindow* window = BeginMainWindow(root, title, fullMonitor, name);
  if (window == nullptr) return kStatusNoMemory;
  if (window->CreateWithPlacement(flags, size, position, name, iconId) == 0)
    return AbandonMainWindow(window);
  return FinishMainWindow(window, root);
}

gCStatus CAppBase::FinishMainWindow(CWinWindow* window, CBackdropSurface* root) {
  gCStatus status = 0;
  if (CBackdropSurface* surface = window->GetRootWidget()) {
    status = surface->IsSurfaceReady();
    if (status == 0) surface->SetInWindow();
  }
  if (status == 0) status = window->Show(1);
  if (status == 0) return 0;
  // The caller keeps its root; the window must not take it down, nor be taken for the main
  // window while it goes.
  if (root != nullptr && window->GetRootWidget() == root) window->SetRootWidget(nullptr, 0);
  SetMainWindow(nullptr);
  window->Destroy();
  return status;
}

gCStatus CAppBase::InitPlatform() {
  const uint32_t processors = GetProcessorCount();
  WorkerJob::SetWorkerCount(processors < 2 ? 1 : static_cast<int32_t>(processors));
  if (tabletManager_ != nullptr) return 0;
  TabletManagerFactory factory = GetTabletManagerFactory();
  // Without pen input installed the program runs on the mouse alone.
  if (factory == nullptr) return 0;
  CTabletManager* manager = factory();
  if (manager == nullptr) return kStatusNoMemory;
  tabletManager_ = manager;
  return manager->Open();
}

void CAppBase::ReleaseTabletManager() {
  CTabletManager* manager = tabletManager_;
  tabletManager_ = nullptr;
  if (manager == nullptr) return;
  manager->Close();
  delete manager;
}

gCStatus CAppBase::ProcessPendingPen() {
  if (tabletManager_ == nullptr) return 0;
  if (quit_ != 0) return quit_;
  return tabletManager_->ProcessPending();
}
