#pragma once
// The UI manager's test world: a headless main window whose backdrop is the manager's, the
// application object with its string table, a recording engine, the panel states, and panes
// made in code that count what the factory and the manager ask of them. The manager records
// the commands it runs and the errors it shows instead of showing them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"

namespace uimworld {

inline std::u16string Units(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}

// What the next pane a maker makes will do.
struct FakePaneScript {
  bool failCreate = false;
  bool failOpen = false;
  // Stands for a control pane before it builds its contents: the frame's id.
  bool controlFrameId = false;
};

// A pane whose tree is made in code (a 120 x 80 colour widget of its id) and which counts the
// factory's calls.
class FakePane : public CKV3Pane, public ToolTipText {
 public:
  explicit FakePane(PaneId id) {
    paneId = static_cast<uint32_t>(id);
    Alive().push_back(this);
  }
  ~FakePane() override { std::erase(Alive(), this); }
  static std::vector<FakePane*>& Alive() {
    static std::vector<FakePane*> panes;
    return panes;
  }
  static FakePaneScript& Next() {
    static FakePaneScript script;
    return script;
  }

  gCStatus Create(gCCmdTarget* owner, CWidget* parent, uint64_t parameter) override {
    ++creates;
    createdOwner = owner;
    createdParent = parent;
    creationParameter = parameter;
    ownerBeforeCreate = GetPaneOwner();
    if (script.failCreate) return kStatusPaneNotCreated;
    return CKV3Pane::Create(owner, parent, parameter);
  }
  gCStatus Open(uint32_t animate, uint32_t update, uint64_t parameter,
                gCCmdTarget* owner) override {
    ++opens;
    openParameter = parameter;
    openOwner = owner;
    if (parameter != 0 && paneId == 128400u)
      openText = Units(*reinterpret_cast<const gCString*>(static_cast<uintptr_t>(parameter)));
    if (script.failOpen) return kStatusCreateFailed;
    return CKV3Pane::Open(animate, update, parameter, owner);
  }
  gCStatus Close(uint32_t animate, uint32_t update, uint64_t result) override {
    ++closes;
    closeResult = result;
    return CKV3Pane::Close(animate, update, result);
  }
  void SetToolTipText(const gCString& text) override { tipText = Units(text); }
  bool Shown() const {
    return GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0;
  }

  FakePaneScript script;
  int creates = 0;
  int opens = 0;
  int closes = 0;
  gCCmdTarget* createdOwner = nullptr;
  CWidget* createdParent = nullptr;
  gCCmdTarget* ownerBeforeCreate = nullptr;
  uint64_t creationParameter = 0;
  uint64_t openParameter = 0;
  gCCmdTarget* openOwner = nullptr;
  uint64_t closeResult = 0;
  std::u16string openText;
  std::u16string tipText;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    auto* tree = new CCoWidget();
    tree->SetId(id);
    (void)tree->SetSize(120, id == kPaneTitleBarId ? 16 : 80, 0);
    // Each pane a colour of its own, so a picture tells them apart.
    const uint32_t colour =
        id == kPaneTitleBarId ? 0xFF405070u : 0xFF000000u | ((id * 2654435761u) & 0x00FFFFFFu);
    (void)tree->SetColour(colour, 0);
    tree->SetVisible(1, 0);
    return tree;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

inline CKV3UIBaseObject* MakeFakePane(PaneId id) {
  auto* pane = new FakePane(FakePane::Next().controlFrameId ? 123000 : id);
  pane->script = FakePane::Next();
  return pane;
}

// The engine: every message heard, with answers for the questions a test sets.
class FakeEngine : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t a;
    uint64_t b;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)flag;
    heard.push_back({id, a, b});
    if (onMessage) return onMessage(id, a, b);
    if (id == 0xFF00000Eu && b != 0) {
      *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = changed;
      return changedAnswer;
    }
    return 0;
  }
  std::vector<Heard> Of(uint32_t id) const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.id == id) out.push_back(h);
    return out;
  }
  std::vector<Heard> heard;
  uint32_t changed = 0;
  int64_t changedAnswer = 0;
  std::function<int64_t(uint32_t, uint64_t, uint64_t)> onMessage;
};

// The UI manager with its commands and error box recorded.
class RecordingUiManager : public CKV3UIManager {
 public:
  struct Command {
    uint32_t id;
    void* parameters;
  };
  uint32_t HandleUserCommand(uint32_t id, gCCmdTarget* sender) override {
    (void)sender;
    commands.push_back({id, nullptr});
    return id == failingCommand ? failingAnswer : 0;
  }
  uint32_t HandleScriptCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    (void)sender;
    commands.push_back({id, parameters});
    if (id == 0xB2DFA19Du && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3YesNoDialogSetup*>(parameters);
      dialogs.push_back(
          {setup->questionId,
           Units(setup->titleText),
           Units(setup->questionText),
           {setup->buttonTextIds[0], setup->buttonTextIds[1], setup->buttonTextIds[2]},
           setup->oneButton});
    }
    if (onScriptCommand) onScriptCommand(id, parameters);
    return id == failingCommand ? failingAnswer : 0;
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({static_cast<uint32_t>(code), Units(text)});
  }
  void RecordLayerOpacity(int32_t layer, float opacity) override {
    recordedOpacity.push_back({layer, opacity});
  }
  std::vector<uint32_t> CommandIds() const {
    std::vector<uint32_t> ids;
    for (const Command& c : commands) ids.push_back(c.id);
    return ids;
  }
  struct Dialog {
    uint32_t questionId;
    std::u16string title;
    std::u16string text;
    std::vector<uint32_t> buttons;
    uint32_t oneButton;
  };
  std::vector<Command> commands;
  std::vector<Dialog> dialogs;
  std::vector<std::pair<uint32_t, std::u16string>> errors;
  std::vector<std::pair<int32_t, float>> recordedOpacity;
  uint32_t failingCommand = 0;
  uint32_t failingAnswer = 0;
  std::function<void(uint32_t, void*)> onScriptCommand;
  uint32_t scriptState = 0;

 protected:
  uint32_t ScriptState() override { return scriptState; }
};

// The world with the manager and engine of a test's choosing and a main window of W x H.
template <class Manager, class Engine, int32_t W, int32_t H>
class ManagerWorld : public ::testing::Test {
 public:
  static constexpr int32_t kWidth = W;
  static constexpr int32_t kHeight = H;

  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    InstallWidgetBackdrops();
    window = new CAppWindow();
    ASSERT_EQ(window->Create(kWidth, kHeight, gCString(u"ui manager"), -1), 1u);
    SetMainWindow(window);
    root = dynamic_cast<CBackdrop*>(window->GetRootWidget());
    ASSERT_NE(root, nullptr);
    SetMessageBoxHost(&boxes);
    manager = MakeManager();
    // Panes open and close at once: no transition runs in these tests.
    manager->Settings().transitions = 0;
    manager->SetBackdrop(root);
    SetUiHost(manager.get());
    SetUICommandTarget(manager.get());
    SetEngineCommandTarget(&engine);
    states = std::make_unique<CKV3PanelStateManager>();
    GetUiDataManagers().SetPanelStates(states.get());
    FakePane::Next() = FakePaneScript();
  }
  void TearDown() override {
    for (PaneId id : registered) (void)RegisterPaneMaker(id, nullptr);
    (void)ModalWidgets().RemoveAll();
    manager.reset();
    GetUiDataManagers().Clear();
    states.reset();
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
    SetMessageBoxHost(nullptr);
    SetMainWindow(nullptr);
    window->Destroy();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
    EXPECT_TRUE(FakePane::Alive().empty()) << "the manager deletes every pane it made";
  }

  void Register(std::initializer_list<PaneId> ids) {
    for (PaneId id : ids) {
      ASSERT_EQ(RegisterPaneMaker(id, MakeFakePane), kStatusOk);
      registered.push_back(id);
    }
  }
  FakePane* Pane(PaneId id) {
    return dynamic_cast<FakePane*>(manager->GetPanel(id, nullptr, 0, nullptr));
  }
  // Adds or replaces an entry of the application's string table.
  void SetAppString(uint32_t id, const std::u16string& text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text.c_str())), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
  }

  virtual std::unique_ptr<Manager> MakeManager() { return std::make_unique<Manager>(); }

  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  CAppWindow* window = nullptr;
  CBackdrop* root = nullptr;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<Manager> manager;
  Engine engine;
  std::unique_ptr<CKV3PanelStateManager> states;
  std::vector<PaneId> registered;
};

class UiManagerWorld : public ManagerWorld<RecordingUiManager, FakeEngine, 800, 600> {};

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace uimworld
