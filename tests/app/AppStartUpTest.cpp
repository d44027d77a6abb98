// The application object starts the engine over the hooks InstallHooks put in place: the engine
// becomes the engine command target and installs its own hosts, and deleting it puts the
// defaults back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/cells/PageFileHost.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/CWidget.h"
#include "net/CKVUTransferManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "plugins/CPSFilterPluginManager.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedEnvironment.h"

namespace appstarttest {

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

TEST(AppStartUp, TheEngineIsTheEngineTargetAndInstallsItsHosts) {
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    CDWXApp app;
    InstallHooks();
    EXPECT_EQ(GetEngineHost(), DefaultEngineHost());
    EXPECT_EQ(GetEngineCommandTarget(), nullptr);
    const CKV3Renderer* ownRenderer = &GetStickerRenderer();  // the sticker library's own

    ASSERT_EQ(app.StartUp(), kStatusOk);
    CDWXBackbone* engine = app.GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(GetEngineCommandTarget(), engine);
    EXPECT_NE(GetEngineHost(), DefaultEngineHost());
    EXPECT_NE(GetToolEngineHost(), DefaultToolEngineHost());
    EXPECT_NE(GetLayerEngineHost(), DefaultLayerEngineHost());
    EXPECT_EQ(GetUndoJournal(), engine->GetJournal().Records());
    EXPECT_EQ(GetCanvasRenderer(), static_cast<CanvasRenderer*>(engine->GetRenderer()));
    EXPECT_NE(GetCanvasColourSampler(), DefaultCanvasColourSampler());
    EXPECT_GT(engine->GetToolList().Count(), 0);
    // Stickers are lit by the canvas's own renderer.
    const CKV3Renderer* engineRenderer = engine->GetRenderer();
    EXPECT_EQ(&GetStickerRenderer(), engineRenderer);
    // The update client the news pane's check reaches.
    EXPECT_NE(dynamic_cast<CKVUTransferManager*>(&engine->GetUpdateClient()), nullptr);
    // One script manager lives with the engine, idle until a recording or a script starts.
    auto* script = dynamic_cast<CScriptManager*>(&engine->GetScriptManager());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetState(), 0u);
    // Its "CanvasHighlight" draws through the engine's highlight overlay.
    auto* overlay = dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(script->highlightOverlay, &overlay->Highlight());
    EXPECT_EQ(engine->GetScriptManager().Tick(), kStatusOk);
    // The UI manager is the interface target and the UI host, and owns the sounds.
    ASSERT_NE(app.GetUiManager(), nullptr);
    EXPECT_EQ(GetUICommandTarget(), app.GetUiManager());
    EXPECT_EQ(GetUiHost(), app.GetUiManager());
    EXPECT_NE(app.GetUiManager()->GetInterfaceSounds(), nullptr);

    // What the lower folders ask by message, the engine answers.
    gCCmdTarget asker;
    uint32_t snap = 0;
    EXPECT_EQ(asker.ForwardToEngineNoFlag(kSnapMovesToCellsProperty, 0, Ptr(&snap)), 0);
    EXPECT_EQ(snap, 1u) << "moves snap to whole cells by default";
    CColourValue colour;
    EXPECT_EQ(asker.ForwardToEngineNoFlag(engine_msg::kFirstColour, 0, Ptr(&colour)), 0);
    EXPECT_EQ(PackColour(colour), 0xFFC6FF00u);

    // The pen's wheel and the idle work reach the engine.
    app.OnPenWheelValue(0.7f);
    EXPECT_EQ(engine->GetLivePenValue(), 0.7f);
    EXPECT_EQ(app.OnIdle(), kStatusOk);
    EXPECT_EQ(engine->GetLivePenValue(), 0.7f) << "the tick repeats the stored value";

    // A pen the tablet reports becomes the engine's stylus in use while the states are on.
    constexpr uint64_t kPen = (uint64_t{5} << 32) | 0x802u;
    constexpr uint64_t kEraserEnd = (uint64_t{5} << 32) | 0x804u;
    app.OnStylusChanged(kPen);
    EXPECT_EQ(engine->GetStylusStates().CurrentStylus(), kPen);
    engine->GetStylusStates().SetSwitch(0);
    app.OnStylusChanged(kEraserEnd);
    EXPECT_EQ(engine->GetStylusStates().CurrentStylus(), 0u);
    EXPECT_EQ(engine->GetStylusStates().States().Count(), 1) << "no state made while off";

    app.ShutDownEngine();
    EXPECT_EQ(app.GetEngine(), nullptr);
    EXPECT_EQ(app.OnIdle(), kStatusOk) << "no engine, no engine tick";
    EXPECT_EQ(GetEngineCommandTarget(), nullptr);
    EXPECT_EQ(GetUICommandTarget(), nullptr);
    EXPECT_EQ(GetUiHost(), DefaultUiHost());
    EXPECT_EQ(app.GetUiManager(), nullptr);
    EXPECT_EQ(GetEngineHost(), DefaultEngineHost());
    EXPECT_EQ(GetToolEngineHost(), DefaultToolEngineHost());
    EXPECT_EQ(GetLayerEngineHost(), DefaultLayerEngineHost());
    EXPECT_EQ(GetUndoJournal(), DefaultUndoJournal());
    EXPECT_EQ(GetCanvasRenderer(), nullptr);
    EXPECT_EQ(GetCanvasColourSampler(), DefaultCanvasColourSampler());
    EXPECT_EQ(&GetStickerRenderer(), ownRenderer) << "the library's own again";
  }
  plat::SetActiveBackend(nullptr);
}

TEST(AppStartUp, TheEngineRunsCommandsThroughTheUiManager) {
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    CDWXApp app;
    InstallHooks();
    // Before start-up the engine's default host answers: no command runs, no tool has one.
    EXPECT_EQ(GetEngineHost()->ToolIdToCommand(4912), 0u);

    std::vector<gCCmdTarget*> ran;
    constexpr uint32_t kCommand = 0xB2DFA0F4u;  // "Toggle Auto Trace"
    ASSERT_EQ(SetUserCommandCase(kCommand, {[&ran](CKV3UIManager&, uint32_t, gCCmdTarget* sender) {
                                              ran.push_back(sender);
                                              return 0u;
                                            },
                                            UserCommandEnd::kReturnsZero}),
              kStatusOk);
    gCCmdTarget sender;
    EXPECT_EQ(GetEngineHost()->HandleCommand(kCommand, 0, Ptr(&sender)), kStatusOk);
    EXPECT_TRUE(ran.empty()) << "no UI manager yet";

    ASSERT_EQ(app.StartUp(), kStatusOk);
    EXPECT_EQ(GetEngineHost()->HandleCommand(kCommand, 0, Ptr(&sender)), kStatusOk);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], &sender) << "b is the sender";
    EXPECT_EQ(GetEngineHost()->ToolIdToCommand(4912), 0xB2DFA082u);
    EXPECT_EQ(GetEngineHost()->ToolIdToCommand(4903), 0xB2DFA078u);
    EXPECT_EQ(GetEngineHost()->ToolIdToCommand(4907), 0u) << "no command for the unused tool";

    app.ShutDownEngine();
    EXPECT_EQ(GetEngineHost()->HandleCommand(kCommand, 0, Ptr(&sender)), kStatusOk);
    EXPECT_EQ(ran.size(), 1u) << "the default host again";
    ASSERT_EQ(SetUserCommandCase(kCommand, {}), kStatusOk);
  }
  plat::SetActiveBackend(nullptr);
}

TEST(AppStartUp, EngineFailuresAreShownWithTheFailureTextOfTheirCode) {
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    CDWXApp app;
    InstallHooks();
    gCHeadlessMessageBoxes boxes;
    SetMessageBoxHost(&boxes);
    AppEngineHost host;
    host.ShowErrorMessage(kStatusBadParameter,
                          gCString(u"Failed to select the standard renderer."));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::u16string& text = boxes.Shown()[0].text;
    EXPECT_NE(text.find(u"Failed to select the standard renderer."), std::u16string::npos);
    EXPECT_NE(text.find(u"Bad parameter"), std::u16string::npos) << "the code's own text first";
    SetMessageBoxHost(nullptr);
  }
  plat::SetActiveBackend(nullptr);
}

// The engine's filter plug-in member is the registry, which answers the interface's messages.
TEST(AppStartUp, TheEngineGetsTheFilterPluginRegistry) {
  AppEngineHost host;
  std::unique_ptr<EngineFilterPlugins> plugins = host.MakeFilterPluginManager();
  auto* registry = dynamic_cast<CPSFilterPluginManager*>(plugins.get());
  ASSERT_NE(registry, nullptr);
  gCFolderRef folder(gCString(u"/plug-ins/"));
  ASSERT_EQ(plugins->HandleMessage(kMsgFilterFolderAdd, 0, reinterpret_cast<uint64_t>(&folder), 1),
            0);
  uint32_t count = 0;
  ASSERT_EQ(plugins->HandleMessage(kMsgFilterFolderCount, 0, reinterpret_cast<uint64_t>(&count), 0),
            0);
  EXPECT_EQ(count, 1u);
}

// The scratch folder of a run that died (its page files and journal with it) goes when the
// program starts and makes its first painting; a run that lives keeps its own.
TEST(AppStartUp, ScratchFoldersOfDeadRunsAreSweptAtStart) {
  namespace fs = std::filesystem;
  ScopedTempFolder folder;
  ScopedEnvVar cache{"XDG_CACHE_HOME", folder.Path()};
  const std::string kolvane = folder.Path() + "/kolvane";
  ASSERT_TRUE(fs::create_directory(kolvane));
  fs::permissions(kolvane, fs::perms::owner_all);
  for (const char* dead : {"/journal-dead01", "/run-dead02"}) {
    ASSERT_TRUE(fs::create_directory(kolvane + dead));
    std::ofstream(kolvane + dead + "/lock") << "";
    std::ofstream(kolvane + dead + "/pageABCDEF.tmp") << "a layer's tiles";
  }
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    CDWXApp app;
    InstallHooks();
    // A page file this run names before its engine exists: a live run's folder.
    gCFRef page;
    ASSERT_EQ(NewPageFileName(&page), kStatusOk);
    gCString text;
    page.GetPath(&text);
    const fs::path live = fs::path(text.ToUtf8().CStr()).parent_path();
    ASSERT_EQ(live.parent_path(), fs::path(kolvane));

    ASSERT_EQ(app.StartUp(), kStatusOk);
    CWidget view;
    (void)view.SetSize(200, 100, 0);  // a plain widget takes any size
    ASSERT_EQ(app.GetEngine()->GetCanvas()->AttachView(&view), kStatusOk);
    CProjectInfo painting;
    ASSERT_EQ(app.GetEngine()->HandleMessage(engine_msg::kNewPainting, 0, Ptr(&painting), 1), 0);
    EXPECT_FALSE(fs::exists(kolvane + "/journal-dead01"));
    EXPECT_FALSE(fs::exists(kolvane + "/run-dead02"));
    EXPECT_TRUE(fs::exists(live));
    app.ShutDownEngine();
  }
  plat::SetActiveBackend(nullptr);
}

}  // namespace appstarttest
