// The whole start-up over the program's packed Resources, headless: the string files and the
// language, the splash, the failures on the road and what each leaves, the files named on the
// command line, the settings written at quitting and the settings backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppSplashTexts.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/GoldenImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"

namespace appfullstarttest {

std::u16string U16(const gCString& s) { return std::u16string(s.Text()); }

// The real engine, refusing the tool the start-up panes' step restores.
class ToolRefusingBackbone final : public CDWXBackbone {
 public:
  explicit ToolRefusingBackbone(gCStatus refusal) : refusal_(refusal) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kSelectToolMessage) return static_cast<int64_t>(refusal_);
    return CDWXBackbone::HandleMessage(id, a, b, flag);
  }
  static constexpr uint32_t kSelectToolMessage = 0xFF000034u;

 private:
  gCStatus refusal_;
};

// The start-up with the steps a test makes fail.
class StartApp final : public CDWXApp {
 public:
  gCStatus CreateMainWindowAt(CBackdropSurface* root, int32_t iconId, uint32_t flags, FPoint size,
                              const FPoint* position, const gCString* title,
                              uint32_t fullMonitor) override {
    placedFlags = flags;
    placedSize = size;
    if (windowFailure != 0) return windowFailure;
    return CDWXApp::CreateMainWindowAt(root, iconId, flags, size, position, title, fullMonitor);
  }
  uint32_t GetUserLanguage() override { return 0; }  // English, whatever the machine says
  gCStatus windowFailure = 0;
  bool noBackdrop = false;
  gCStatus loadFailure = 0;
  bool noBackbone = false;
  gCStatus toolRefusal = 0;
  uint32_t placedFlags = 0;
  FPoint placedSize{0, 0};

 protected:
  CBackdrop* MakeMainBackdrop() override {
    return noBackdrop ? nullptr : CDWXApp::MakeMainBackdrop();
  }
  gCStatus LoadMainBackdrop(CBackdrop* backdrop) override {
    if (loadFailure != 0) return loadFailure;
    return CDWXApp::LoadMainBackdrop(backdrop);
  }
  CDWXBackbone* MakeBackbone() override {
    if (noBackbone) return nullptr;
    if (toolRefusal != 0) return new ToolRefusingBackbone(toolRefusal);
    return CDWXApp::MakeBackbone();
  }
};

// Takes every drop and keeps the paths, so nothing is opened.
class DropRecorder final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != kMsgFilesDropped) return 0;
    auto* event = reinterpret_cast<CKV3DropManagerEvent*>(static_cast<uintptr_t>(b));
    std::vector<std::u16string> drop;
    for (gCFRef* path : *event->paths) {
      gCString text;
      path->GetPath(&text);
      drop.push_back(U16(text));
    }
    drops.push_back(drop);
    event->handled = 1;
    return 0;
  }
  std::vector<std::vector<std::u16string>> drops;
};

// Records what the engine is sent while it is the engine target.
class EngineRecorder final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    heard.push_back(id);
    return 0;
  }
  std::vector<uint32_t> heard;
};

gCArray<gCString> Arguments(const std::vector<std::u16string>& list) {
  gCArray<gCString> out;
  for (const std::u16string& a : list) EXPECT_EQ(out.Add(gCString(a.c_str())), kStatusOk);
  return out;
}

class AppFullStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    SetMessageBoxHost(&boxes);
  }
  void TearDown() override {
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // The application made and its string files read, as the run function does first.
  static void Begin(StartApp& app) {
    InstallHooks();
    SetMessageBoxHost(nullptr);
    ASSERT_EQ(app.InitInstance(), kStatusOk);
  }
  void AfterBegin() { SetMessageBoxHost(&boxes); }
  size_t BoxesWith(const std::u16string& text) const {
    size_t n = 0;
    for (const auto& box : boxes.Shown())
      if (box.text == text) ++n;
    return n;
  }

  ScopedTempFolder folder;
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", folder.Path() + "/cache"};
  ScopedEnvVar home{"HOME", folder.Path()};
  plat::HeadlessBackend backend;
  gCHeadlessMessageBoxes boxes;
};

TEST_F(AppFullStartUp, TheStringFilesAndTheLanguageAreReadFirst) {
  StartApp app;
  Begin(app);
  AfterBegin();
  EXPECT_EQ(U16(app.GetLanguage()), u"EN");
  gCString text;
  app.GetString(text, 203, 0);
  EXPECT_EQ(U16(text), u"system.bsf") << "the fixed strings";
  app.GetString(text, 3000000208u, 0);
  EXPECT_EQ(U16(text), u"Opening the main window") << "the language's string file";
  app.GetString(text, 100, 1);
  EXPECT_EQ(U16(text), u"2.0.0") << "the version strings";
  EXPECT_NE(app.GetSecondaryStrings(), nullptr);
  EXPECT_TRUE(app.HasSecondResourceFile());
  EXPECT_EQ(U16(app.SecondResourceFileName()), u"system_demo.brf");
  EXPECT_EQ(app.GetAppCode(), 0x4B565447u) << "KVTG";
  gCFolderRef language;
  ASSERT_EQ(GetLanguageFolder(&language), kStatusOk);
  gCString name;
  language.GetName(&name);
  EXPECT_EQ(U16(name), u"EN");
  EXPECT_EQ(U16(app.GetAppEngineHost().GetLanguageName()), u"EN");
}

TEST_F(AppFullStartUp, TheSplashShowsTheTitleAndTheStatusLine) {
  {
    // Without the resource file's splash image there is no splash, and no status to set.
    StartApp bare;
    EXPECT_EQ(bare.ShowSplash(), kStatusOk);
    EXPECT_EQ(bare.GetSplashWindow(), nullptr);
    EXPECT_EQ(bare.SetSplashStatus(3000000208u), kStatusOk);
  }
  StartApp app;
  Begin(app);
  AfterBegin();
  ASSERT_EQ(app.ShowSplash(), kStatusOk);
  CPaletteWindow* splash = app.GetSplashWindow();
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(app.GetSplashStatus(), nullptr);
  auto* backdrop = dynamic_cast<CBackdrop*>(splash->GetRootWidget());
  ASSERT_NE(backdrop, nullptr);
  auto* title = dynamic_cast<CTxWidget*>(backdrop->FindChildById(128702));
  ASSERT_NE(title, nullptr);
  gCString whole100, kinds;
  app.GetStringTable().GetWholeString(&whole100, 100);
  app.GetStringTable().GetWholeString(&kinds, 150172);
  gCString shown;
  title->GetText(shown);
  EXPECT_EQ(U16(shown), U16(SplashTitle(whole100, kinds)));
  EXPECT_FALSE(shown.IsEmpty());
  // The status line starts 10 pixels right of the title.
  EXPECT_FLOAT_EQ(app.GetSplashStatus()->GetLayout()->x,
                  title->GetLayout()->x + static_cast<float>(title->GetWidth()) + 10.0f);

  EXPECT_EQ(app.SetSplashStatus(3000000208u), kStatusOk);
  app.GetSplashStatus()->GetText(shown);
  EXPECT_EQ(U16(shown), u"Opening the main window");
  // The picture, looked at by eye when its golden was made.
  backdrop->Invalidate(0);
  ASSERT_EQ(backdrop->RenderInvalidArea(), 0u);
  plat::PixelView view;
  ASSERT_TRUE(backdrop->GetWindowImage(view));
  CImage shot(view.width, view.height);
  auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
  const int64_t stride = shot.GetStride() / 4;
  for (int32_t y = 0; y < view.height; ++y)
    for (int32_t x = 0; x < view.width; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
  // The title names the build, so each build has its own picture.
  const std::string picture = sizeof(void*) == 8 ? "/splash-64.png" : "/splash-32.png";
  EXPECT_TRUE(golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + picture));

  // The UI manager's start clears the line, which it writes from then on.
  EXPECT_EQ(app.StartUp(), kStatusOk);
  app.GetSplashStatus()->GetText(shown);
  EXPECT_TRUE(shown.IsEmpty()) << "cleared by the interface's start";
  EXPECT_EQ(app.SetSplashStatus(3000000208u), kStatusOk);
  EXPECT_EQ(app.SetSplashStatus(987654321u), kStatusOk);
  app.GetSplashStatus()->GetText(shown);
  EXPECT_TRUE(shown.IsEmpty()) << "a missing text clears the line";
  EXPECT_EQ(app.SetSplashStatus(0xFFFFFFFFu), kStatusOk);
  app.CloseSplash();
  EXPECT_EQ(app.GetSplashWindow(), nullptr);
  EXPECT_EQ(app.GetSplashStatus(), nullptr);
  EXPECT_EQ(app.SetSplashStatus(3000000208u), kStatusOk) << "silent without a splash";
  app.ShutDownEngine();
}

TEST_F(AppFullStartUp, EachFailureOnTheRoadIsShownOnceAndLeavesNoInterfaceBehind) {
  struct Case {
    const char* what;
    bool noBackdrop;
    gCStatus loadFailure;
    gCStatus windowFailure;
    bool uiFiles;  // the interface's files are there
    gCStatus result;
    const char16_t* message;  // the box's text, or null for none
  };
  const Case cases[] = {
      {"no memory for the backdrop", true, 0, 0, true, 24, u"Error creating the Backdrop."},
      {"the backdrop's tree cannot be read", false, 22, 0, true, 22,
       u"Error getting Kolvane Backdrop from resources."},
      {"the interface's files are missing", false, 0, 0, false, 24, nullptr},
      {"the window was cancelled", false, 0, 4, true, 4, nullptr},
      {"the window could not be made", false, 0, 24, true, 24,
       u"Error creating a new Kolvane window."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    StartApp app;
    Begin(app);
    AfterBegin();
    app.noBackdrop = c.noBackdrop;
    app.loadFailure = c.loadFailure;
    app.windowFailure = c.windowFailure;
    if (!c.uiFiles) (void)app.GetStringTable().SetString(207, gCString(u"missing.bsf"));
    EXPECT_EQ(app.StartUp(Arguments({u"/nowhere/a.png"})), c.result);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(app.GetSplashStatus() == nullptr, app.GetSplashWindow() == nullptr);
    if (c.message != nullptr) {
      EXPECT_EQ(BoxesWith(c.message), 1u);
      ASSERT_FALSE(boxes.Shown().empty());
      gCString caption;
      app.GetString(caption, 1010000u + static_cast<uint32_t>(c.result), 0);
      EXPECT_EQ(boxes.Shown().back().caption, U16(caption)) << "the code's failure text";
      EXPECT_EQ(caption.Left(2) == u"%%", false);
    } else if (c.uiFiles) {
      EXPECT_TRUE(boxes.Shown().empty());
    }
    if (c.windowFailure != 0) {
      EXPECT_EQ(app.GetUiManager(), nullptr) << "deleted with the window that failed";
      EXPECT_EQ(GetUICommandTarget(), nullptr);
      EXPECT_EQ(GetUiHost(), DefaultUiHost());
      EXPECT_NE(app.placedFlags & 0x20u, 0u);
    }
    app.ShutDownEngine();
  }
}

TEST_F(AppFullStartUp, TheArgumentsAreOpenedUnchangedAndARestartNamesNone) {
  struct Case {
    const char* what;
    std::vector<std::u16string> arguments;
    std::vector<std::vector<std::u16string>> drops;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"the restart switch", {u"-rm"}, {}},
      {"the switch in upper case is a name", {u"-RM"}, {{u"-RM"}}},
      {"the switch and a path: both names", {u"-rm", u"/p/a.png"}, {{u"-rm", u"/p/a.png"}}},
      {"quotes, blanks and a line end stay",
       {u"/p/say \"hi\".png", u"/p/  lead.png", u"/p/trail.png\n", u"/p/two words.ptg"},
       {{u"/p/say \"hi\".png", u"/p/  lead.png", u"/p/trail.png\n", u"/p/two words.ptg"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartApp app;
    Begin(app);
    AfterBegin();
    DropRecorder recorder;
    // The drop manager as the program makes it, with the recorder listening from the start.
    SetUiManagerMaker(UiManagerSlot::kDrop, [&recorder](CKV3UIManager&) -> CKV3UIBaseObject* {
      auto* drops = new CKV3DropManager();
      GetUiDataManagers().SetDrops(drops);
      (void)drops->AddListener(&recorder);  // a list of one always takes it
      return drops;
    });
    EXPECT_EQ(app.StartUp(Arguments(c.arguments)), kStatusOk);
    ASSERT_NE(GetMainWindow(), nullptr);
    EXPECT_EQ(recorder.drops, c.drops);
    app.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    InstallHooks();  // the program's own drop manager row again
  }
}

TEST_F(AppFullStartUp, AFailedSettingsWriteIsShownOnceAndTheQuitGoesOn) {
  StartApp app;
  Begin(app);
  AfterBegin();
  ASSERT_EQ(app.StartUp(Arguments({})), kStatusOk);
  EXPECT_FLOAT_EQ(app.GetExportQuality(), 0.85f) << "no record: the default";
  // The settings file's place taken by a folder: the write fails and the folder stays.
  gCFRef settings;
  ASSERT_EQ(CKV3PersistencyManager::GetSettingsFile(&settings, 1, 0), kStatusOk);
  gCString path;
  settings.GetPath(&path);
  const std::string file = path.ToUtf8().CStr();
  std::filesystem::remove(file);
  std::filesystem::create_directories(file + "/kept");
  gCString failure;
  app.GetString(failure, 3000000246u, 0);
  ASSERT_EQ(U16(failure), u"The settings could not be saved.");

  app.Quit();
  EXPECT_NE(app.IsQuitting(), 0u) << "no changes: the program quits";
  // The window's closing does not write them again.
  app.OnMainWindowClosing();
  EXPECT_EQ(BoxesWith(U16(failure)), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(file + "/kept"));
  app.ShutDownEngine();
  if (CWindowBase* main = GetMainWindow()) main->Destroy();
}

TEST_F(AppFullStartUp, TheSettingsBackupRoundTripsAndAMissingOneSendsNothing) {
  StartApp app;
  Begin(app);
  AfterBegin();
  ASSERT_EQ(app.StartUp(Arguments({})), kStatusOk);
  CKV3UIManager* ui = app.GetUiManager();
  ASSERT_NE(ui, nullptr);
  const std::string backup = app.SettingsBackupPath().ToUtf8().CStr();
  EXPECT_EQ(std::filesystem::path(backup).filename(), "Kolvane099.prs");

  ui->Settings().pickerMode = 4;  // a value the backup keeps
  ASSERT_EQ(app.BackUpSettings(), kStatusOk);
  ASSERT_TRUE(std::filesystem::exists(backup));
  ui->Settings().pickerMode = 1;
  const uint32_t tool = ui->GetCurrentTool();
  EXPECT_EQ(app.RestoreBackedUpSettings(), kStatusOk);
  EXPECT_EQ(ui->Settings().pickerMode, 4u);
  EXPECT_EQ(ui->GetCurrentTool(), tool);

  // Without a backup: the reader's failure, and the engine hears nothing.
  std::filesystem::remove(backup);
  EngineRecorder recorder;
  gCCmdTarget* engine = GetEngineCommandTarget();
  SetEngineCommandTarget(&recorder);
  ui->Settings().pickerMode = 1;
  EXPECT_NE(app.RestoreBackedUpSettings(), kStatusOk);
  SetEngineCommandTarget(engine);
  EXPECT_TRUE(recorder.heard.empty());
  EXPECT_EQ(ui->Settings().pickerMode, 1u);

  // The platform's set-up tells the engine which pen inputs are on (none without a tablet).
  SetEngineCommandTarget(&recorder);
  EXPECT_EQ(app.InitPlatform(), kStatusOk);
  SetEngineCommandTarget(engine);
  EXPECT_EQ(recorder.heard, (std::vector<uint32_t>{0xFF001078u, 0xFF001079u}));
  app.ShutDownEngine();
  if (CWindowBase* main = GetMainWindow()) main->Destroy();
}

TEST_F(AppFullStartUp, ASecondStartTakesTheWindowAndTheSettingsTheFirstKept) {
  uint32_t firstFlags = 0;
  {
    StartApp app;
    Begin(app);
    AfterBegin();
    ASSERT_EQ(app.StartUp(Arguments({})), kStatusOk);
    firstFlags = app.placedFlags;
    app.GetUiManager()->SetExportQuality(0.5f);
    WorkerJob::SetThreading(0);
    ASSERT_EQ(app.SaveSettings(), kStatusOk);
    WorkerJob::SetThreading(1);
    app.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
  }
  EXPECT_EQ(firstFlags, 0x26u) << "nothing stored: the system places the window";
  StartApp again;
  Begin(again);
  AfterBegin();
  ASSERT_EQ(again.StartUp(Arguments({})), kStatusOk);
  EXPECT_EQ(again.placedFlags, 0x20u) << "the stored place is kept";
  EXPECT_FLOAT_EQ(again.GetExportQuality(), 0.5f);
  EXPECT_EQ(WorkerJob::Threading(), 0u) << "the worker switch the settings keep";
  WorkerJob::SetThreading(1);
  CDWXBackbone* engine = again.GetEngine();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->GetCanvas(), nullptr);
  EXPECT_EQ(engine->GetCanvas()->GetWidth(),
            std::min(1280, static_cast<int32_t>(again.placedSize.x)))
      << "the first painting is as wide as the window";
  again.ShutDownEngine();
  if (CWindowBase* main = GetMainWindow()) main->Destroy();
}

}  // namespace appfullstarttest

namespace appfullstarttest {

// The two quiet rows of the road: the start-up shows nothing of its own and answers 24; the
// engine without memory leaves no window, a refused start-up pane step leaves the window the
// run function then closes, and neither reaches the files named on the command line.
struct QuietFailure {
  const char* what;
  bool noBackbone;
  gCStatus toolRefusal;
  bool windowLeft;
};
const QuietFailure kQuietFailures[] = {
    {"no memory for the engine", true, 0, false},
    {"the start-up panes' step refused", false, 22, true},
};

TEST_F(AppFullStartUp, TheEngineWithoutMemoryAndARefusedStartUpPaneStepAnswer24Quietly) {
  for (const QuietFailure& c : kQuietFailures) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    StartApp app;
    Begin(app);
    AfterBegin();
    app.noBackbone = c.noBackbone;
    app.toolRefusal = c.toolRefusal;
    // A file that does not open: had the start-up reached the files, its failure would show.
    EXPECT_EQ(app.StartUp(Arguments({u"/nowhere/a.png"})), 24u);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().size();
    EXPECT_EQ(app.GetEngine() != nullptr, !c.noBackbone);
    ASSERT_EQ(GetMainWindow() != nullptr, c.windowLeft);
    if (c.windowLeft) {
      // The window owns the backdrop the start-up made for it.
      EXPECT_NE(dynamic_cast<CBackdrop*>(GetMainWindow()->GetRootWidget()), nullptr);
      EXPECT_NE(app.GetUiManager(), nullptr) << "left for the destructor";
    }
    app.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
  }
}

// What the person sees: the run function's one error box with code 24's text, and no window
// left behind.
TEST_F(AppFullStartUp, TheRunShowsOneCreateFailureBoxForEitherQuietFailure) {
  ScopedEnvVar runtime{"XDG_RUNTIME_DIR", folder.Path()};
  for (const QuietFailure& c : kQuietFailures) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    StartApp app;
    InstallHooks();
    SetMessageBoxHost(&boxes);
    app.noBackbone = c.noBackbone;
    app.toolRefusal = c.toolRefusal;
    ASSERT_EQ(app.SetArguments(Arguments({u"/nowhere/a.png"})), kStatusOk);
    (void)app.Run(gCString(), 1);  // its answer is the clean-up's
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, u"Error.");
    EXPECT_EQ(boxes.Shown()[0].text, u"An error occurred on attempting to create an object.");
    EXPECT_EQ(GetMainWindow(), nullptr);
    app.ShutDownEngine();
  }
}

// A first run as a person sees it: the window's title names a new painting, and the corner
// pop-ups it opens stand in the window's bottom corners, 10 pixels in, though the pods were built
// before the main window gave the backdrop its size.
TEST_F(AppFullStartUp, AFirstRunNamesANewPaintingAndItsCornerPopUpsStandInTheCorners) {
  StartApp app;
  Begin(app);
  AfterBegin();
  ASSERT_EQ(app.StartUp(Arguments({})), kStatusOk);
  // The first painting is named as a new one, not as a painting recovered from a crash.
  if (CWindowBase* main = GetMainWindow()) {
    gCString title;
    main->GetTitle(title);
    EXPECT_EQ(U16(title), u"Kolvane 2 - Untitled");
  }
  CKV3UIManager* ui = app.GetUiManager();
  ASSERT_NE(ui, nullptr);
  CBackdrop* backdrop = ui->GetBackdrop();
  ASSERT_NE(backdrop, nullptr);
  CWidget* container = backdrop->FindChildById(109000);
  ASSERT_NE(container, nullptr);
  const float W = static_cast<float>(container->GetWidth());
  const float H = static_cast<float>(container->GetHeight());
  ASSERT_GT(W, 300.0f);
  ASSERT_GT(H, 300.0f);
  struct Corner {
    PaneId pane;
    bool right;
  };
  for (const Corner corner : {Corner{109200, false}, Corner{122300, true}}) {
    SCOPED_TRACE(corner.pane);
    auto* pane = dynamic_cast<CKV3Pane*>(ui->GetPanel(corner.pane, nullptr, 0, nullptr));
    ASSERT_NE(pane, nullptr) << "a first run opens the corner pop-ups";
    const CXFormWidget* transform = pane->GetTransformWidget();
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(transform->IsVisible(), 0);
    const float w = static_cast<float>(transform->GetWidth());
    const float h = static_cast<float>(transform->GetHeight());
    const FPoint centre = transform->GetCentre();
    EXPECT_FLOAT_EQ(centre.y, H - (static_cast<float>(static_cast<int32_t>(h) / 2) + 10.0f));
    const float x = corner.right ? W - (static_cast<float>(static_cast<int32_t>(w) / 2) + 10.0f)
                                 : static_cast<float>(static_cast<int32_t>(w) / 2) + 10.0f;
    EXPECT_FLOAT_EQ(centre.x, x);
  }
  app.ShutDownEngine();
  if (CWindowBase* main = GetMainWindow()) main->Destroy();
}

}  // namespace appfullstarttest
