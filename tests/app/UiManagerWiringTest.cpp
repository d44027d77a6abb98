// The UI manager wired to the real engine: paper images it shares are found by the engine's
// question, the layer code's interface commands reach its dispatch, a layer refused for its
// locks is told to it, stylus settings go through its file dialogs, and a script waits for the
// save prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppLayerCommands.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"

namespace uimwiringtest {

// Messages carry their operands as 64-bit integers, so a pointer goes through uintptr_t first,
// which holds it whatever the pointer width.
template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// No test registers this object: being constructed is enough for messages to reach it. It must
// therefore exist before the message a test wants to hear.
class Listener : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    heard.push_back(id);
    return 0;
  }
  std::vector<uint32_t> heard;
};

// Runs the real application on the headless backend, with home, config and data folders in a
// temporary place, so saved files and settings stay out of the user's own.
class UiManagerWiringTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body but still run TearDown, so app is
  // already set before the first one.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    InstallHooks();
    // After the hooks, which install the screen's message boxes.
    SetMessageBoxHost(&boxes);
    ASSERT_EQ(app->StartUp(), kStatusOk);
    engine = app->GetEngine();
    ui = app->GetUiManager();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(ui, nullptr);
  }
  // The engine ends while the backend and the message boxes are still installed. Both are members
  // of the fixture, so the global pointers to them are cleared before they die. One test shuts the
  // engine down itself, so that call must bear being repeated.
  void TearDown() override {
    app->ShutDownEngine();
    app.reset();
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // The canvas gets a sized view before the painting is asked for. A failed assertion ends only
  // this helper, not the test that called it.
  void NewPainting() {
    (void)view.SetSize(200, 100, 0);
    ASSERT_EQ(engine->GetCanvas()->AttachView(&view), kStatusOk);
    CProjectInfo painting;
    ASSERT_EQ(engine->HandleMessage(engine_msg::kNewPainting, 0, Ptr(&painting), 1), 0);
  }

  // Members are built in this order and destroyed in reverse: the variables below need the
  // folder's path, and they are restored before the folder goes.
  ScopedTempFolder home;
  ScopedEnvVar homeVar{"HOME", home.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", home.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", home.Path() + "/data"};
  plat::HeadlessBackend backend;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CDWXApp> app;
  CDWXBackbone* engine = nullptr;
  CKV3UIManager* ui = nullptr;
  // Declared after app, so it would die first; the reset of app in TearDown ends the canvas before
  // the view attached to it.
  CWidget view;
};

TEST_F(UiManagerWiringTest, TheEngineFindsAPaperImageTheManagerShares) {
  CImage8 paper;
  CImage8 other;
  ASSERT_EQ(ui->AddSharedPaperImage(41, &paper), kStatusOk);
  ASSERT_EQ(ui->AddSharedResource(&other), kStatusOk);
  struct Case {
    uint64_t id;
    CImage8* found;
  };
  // Id 41 was given with an image, 42 was never given, and 0 must not find the object that was
  // shared without an id.
  for (const Case& c : {Case{41, &paper}, Case{42, nullptr}, Case{0, nullptr}}) {
    PaperImageQuery query;
    query.id = c.id;
    // Starts as a wrong image, so a miss passes only if the engine really writes null. The message
    // answers 0 for a hit and a miss alike.
    query.image = &other;
    EXPECT_EQ(engine->HandleMessage(engine_msg::kFindPaperImage, 0, Ptr(&query), 0), 0);
    EXPECT_EQ(query.image, c.found) << c.id;
  }
  // Shared objects are what pasted layers may point at without owning.
  LayerInterfaceCommands* commands = GetLayerInterfaceCommands();
  EXPECT_TRUE(commands->IsSharedResource(&paper));
  EXPECT_TRUE(commands->IsSharedResource(&other));
  ui->RemoveSharedResource(&other);
  EXPECT_FALSE(commands->IsSharedResource(&other));
  // Removal by address also ends the lookup by id, which the query for 41 then shows.
  ui->RemoveSharedResource(&paper);
  PaperImageQuery query;
  query.id = 41;
  EXPECT_EQ(engine->HandleMessage(engine_msg::kFindPaperImage, 0, Ptr(&query), 0), 0);
  EXPECT_EQ(query.image, nullptr);
}

TEST_F(UiManagerWiringTest, TheLayerCodesInterfaceCommandsReachTheManagersDispatch) {
  std::vector<uint32_t> ran;
  UserCommandCase transform;
  // The row receives the manager that dispatches, so comparing it with ui proves the command came
  // through this one.
  transform.action = [&](CKV3UIManager& manager, uint32_t id, gCCmdTarget*) {
    EXPECT_EQ(&manager, ui);
    ran.push_back(id);
    return 0u;
  };
  ASSERT_EQ(SetUserCommandCase(kCommandTransformLayer, transform), kStatusOk);
  EXPECT_EQ(GetLayerInterfaceCommands()->HandleCommand(kCommandTransformLayer, 0, nullptr),
            kStatusOk);
  EXPECT_EQ(ran, std::vector<uint32_t>{kCommandTransformLayer});
  // The row is set through a free function and its lambda refers to locals of this test, so it is
  // emptied before they go out of scope.
  ASSERT_EQ(SetUserCommandCase(kCommandTransformLayer, UserCommandCase()), kStatusOk);

  // Without the manager they answer as the default does: nothing runs.
  app->ShutDownEngine();
  EXPECT_EQ(GetLayerInterfaceCommands(), &TheAppLayerInterfaceCommands());
  EXPECT_EQ(GetLayerInterfaceCommands()->HandleCommand(kCommandTransformLayer, 0, nullptr),
            kStatusOk);
  EXPECT_FALSE(GetLayerInterfaceCommands()->IsSharedResource(&ran));
  // Nothing to compare: the call only has to return when there is no manager.
  GetLayerInterfaceCommands()->ClosePopupPanel();
}

TEST_F(UiManagerWiringTest, ALayerRefusedForItsLocksIsToldToTheInterface) {
  NewPainting();
  Listener listener;
  CLayerBase* layer = engine->GetCanvas()->GetLayer(0);
  ASSERT_NE(layer, nullptr);
  layer->SetLockAll(1);
  LayerProp prop;
  prop.index = 0;
  prop.number = 0.5f;
  // The refusal still answers 0, so the result cannot tell it from success; the kMsgLayerLocked
  // notice is what shows it.
  const int64_t refused = engine->HandleMessage(kMsgLayerOpacity, 0, Ptr(&prop), 1);
  EXPECT_EQ(refused, 0);
  EXPECT_NE(std::find(listener.heard.begin(), listener.heard.end(), kMsgLayerLocked),
            listener.heard.end());
}

TEST_F(UiManagerWiringTest, StylusSettingsGoThroughTheFileDialogs) {
  NewPainting();
  CStylusStateManager& states = engine->GetStylusStates();
  // Switching to a key adds its state to the list. These two are what the file must bring back, in
  // the same order.
  ASSERT_EQ(states.SwitchStylusState(0x802), kStatusOk);
  ASSERT_EQ(states.SwitchStylusState(0x904), kStatusOk);
  const std::string file = home.Path() + "/pens.kst";
  plat::HeadlessFileDialogs().Clear();
  // Without the interface files the start-up made no managers: the file locations are made
  // here as their maker does.
  auto locations = std::make_unique<CKV3FileLocationManager>();
  ASSERT_EQ(locations->Init(), kStatusOk);
  // Only the address is handed over; the local unique_ptr remains the owner, so the pointer is
  // taken back at the end of the test.
  GetUiDataManagers().SetFileLocations(locations.get());
  boxes.Clear();

  // A cancel is never reported.
  plat::HeadlessFileDialogs().QueueAnswer(plat::FileDialogAnswer{});
  EXPECT_EQ(ui->SaveStylusSettings(), kStatusOk);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(boxes.Shown().empty());

  plat::FileDialogAnswer chosen;
  chosen.chosen = true;
  chosen.path = file;
  plat::HeadlessFileDialogs().QueueAnswer(chosen);
  EXPECT_EQ(ui->SaveStylusSettings(), kStatusOk);
  ASSERT_TRUE(std::filesystem::exists(file));
  // The cancelled dialog counts as a request too: one cancel and one save make 2.
  ASSERT_EQ(plat::HeadlessFileDialogs().Requests().size(), 2u);

  // Emptied first, so the states found after loading can only have come from the file.
  states.RemoveStylusStates(0);
  ASSERT_EQ(states.States().Count(), 0);
  plat::HeadlessFileDialogs().QueueAnswer(chosen);
  EXPECT_EQ(ui->LoadStylusSettings(), kStatusOk);
  ASSERT_EQ(states.States().Count(), 2);
  EXPECT_EQ(states.States().At(0)->key, 0x802u);
  EXPECT_EQ(states.States().At(1)->key, 0x904u);
  EXPECT_TRUE(boxes.Shown().empty());

  // A file that cannot be opened is reported; the states stay.
  chosen.path = home.Path() + "/gone.kst";
  plat::HeadlessFileDialogs().QueueAnswer(chosen);

  // The status is kStatusOk even though the file is missing; the single message box carries the
  // failure, and the two loaded states are not cleared.
  EXPECT_EQ(ui->LoadStylusSettings(), kStatusOk);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(states.States().Count(), 2);
  GetUiDataManagers().SetFileLocations(nullptr);
}

TEST_F(UiManagerWiringTest, AScriptWaitsForTheSavePromptWhenThePaintingHasChanges) {
  NewPainting();
  (void)engine->HandleMessage(engine_msg::kModified, 0, 0, 1);
  const std::string script = home.Path() + "/lesson.txt";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the script is played.
  std::ofstream(script) << "x";
  gCString text;
  ASSERT_EQ(text.AssignUtf8(script.c_str()), kStatusOk);
  const gCFRef path(text);
  // PlayScript answers kStatusOk without having played: the painting was marked modified above, so
  // the path is only stored as pending.
  EXPECT_EQ(ui->PlayScript(&path, 0, 0), kStatusOk);
  gCString pending;
  ui->PendingScript().GetFullPath(&pending);
  EXPECT_EQ(pending, text) << "kept until the prompt is answered";
  auto* scripts = dynamic_cast<CScriptManager*>(&engine->GetScriptManager());
  ASSERT_NE(scripts, nullptr);
  EXPECT_EQ(scripts->GetState(), 0u) << "not opened yet";
}

}  // namespace uimwiringtest
