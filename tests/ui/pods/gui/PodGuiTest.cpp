// The pods in the real main window, pressed at the X server: a click on the layer pod opens its
// panel, a long press on the stencils pod shows its menu, a drag on the tool pod changes the
// size the engine receives, a zoom typed into the menu bar's editor reaches the engine, and a
// title of the program's own menu bar opens its menu, whose choice runs its command.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/gCFile.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/panes/gui/HeldDrive.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodHost.h"
#include "ui/pods/PodWorld.h"

namespace {

constexpr int32_t kWidth = 900;
constexpr int32_t kHeight = 640;

// The UI host runs the layer pod's command as the UI manager does: it toggles the panel.
class GuiHost : public podtest::PodHostFake {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    (void)PodHostFake::HandleCommand(id, parameters, sender);
    if (id == pod_cmd::kToggleLayerPanel && pods != nullptr)
      (void)pods->TogglePanel(pod_id::kLayerPanel);
    return 0;
  }
  CKV3PodManager* pods = nullptr;
};

class MenuRecorder : public PodHost {
 public:
  bool ShowStencilLibraryMenu(CWidget* anchor, gCCmdTarget*) override {
    anchors.push_back(anchor);
    return true;
  }
  std::vector<CWidget*> anchors;
};

class PodGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    (void)RegisterTxEdWidgetKind();  // the zoom editor's kind; already there is no failure
    app_ = std::make_unique<HeldDriveApp>();
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    SetPodHost(&menus_);
    host_.sizes = {{pod_id::kLayerPanel, {220, 320}}, {pod_id::kToolPickerPane, {300, 160}}};
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"Kolvane pods test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF262C38u);
    root_->SetTrackPointer(1);
    container_ = new CWidget();
    container_->SetId(pod_id::kContainer);
    (void)container_->SetSize(root_->GetWidth(), root_->GetHeight(), 0);
    container_->SetEventMask(0x50, 0);
    ASSERT_EQ(root_->AddChild(container_, 0), 0u);
    pods_ = std::make_unique<podtest::CodePodManager>();
    engine_.pods = pods_.get();
    host_.pods = pods_.get();
    ASSERT_EQ(pods_->Build(root_), 0u);
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), 0u);
    root_->Invalidate(1);
    active_ = true;
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= kWidth;
    })) << "the window never showed";
  }
  void TearDown() override {
    if (!active_) return;
    bar_.reset();
    pods_.reset();
    host_.panes.clear();
    SetPodHost(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    (void)ModalWidgets().RemoveAll();
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
  template <class F>
  bool PumpUntil(F done, uint64_t limitUs = 5'000'000) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      if (plat::MicroClock() - start > limitUs) return false;
      plat::SleepMs(2);
    }
    return true;
  }
  // The screen point in the middle of a widget.
  IPoint ScreenMiddle(CWidget* widget) {
    IPoint at{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToWindow(at);
    root_->WindowToLocal(at);  // the main window's client frame
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  CWidget* Pod(uint32_t id) { return pods_->FindPod(id)->GetWidget(); }

  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<HeldDriveApp> app_;
  GuiHost host_;
  podtest::PodEngine engine_;
  MenuRecorder menus_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  CWidget* container_ = nullptr;
  std::unique_ptr<podtest::CodePodManager> pods_;
  std::unique_ptr<CKV3PodMenuBar> bar_;
  bool active_ = false;
};

TEST_F(PodGui, AClickOnTheLayerPodOpensItsPanel) {
  const IPoint at = ScreenMiddle(Pod(pod_id::kLayer));
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return pods_->IsPanelOpen(pod_id::kLayerPanel) != 0; }))
      << "the click never opened the layer panel";
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{pod_cmd::kToggleLayerPanel}));
  EXPECT_EQ(Pod(pod_id::kLayer)->IsVisible(), 0u);  // the panel stands in for it
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(PodGui, ALongPressOnTheStencilsPodShowsItsMenu) {
  const IPoint at = ScreenMiddle(Pod(pod_id::kStencils));
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  x_.Button(1, true);
  const uint64_t pressed = plat::MicroClock();
  ASSERT_TRUE(PumpUntil([&] { return !menus_.anchors.empty(); }))
      << "the long press never showed the menu";
  EXPECT_GT(plat::MicroClock() - pressed, 250'000u);
  x_.Button(1, false);
  (void)PumpUntil([&] { return app_->IsPrimaryDown() == 0; });
  EXPECT_EQ(menus_.anchors, (std::vector<CWidget*>{Pod(pod_id::kStencils)}));
  EXPECT_TRUE(host_.commands.empty());  // no click followed
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(PodGui, ADragOnTheToolPodChangesTheSizeTheEngineReceives) {
  engine_.toolSize = 0.2f;
  const IPoint at = ScreenMiddle(Pod(pod_id::kTool));
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  app_->Press(&x_, at, {{20, 0}, {40, 0}, {60, 0}});
  ASSERT_TRUE(PumpUntil([&] { return app_->Released(); })) << "the drag never ran";
  ASSERT_TRUE(PumpUntil([&] { return app_->IsPrimaryDown() == 0; }));
  const std::vector<float> sent = engine_.Values(pod_msg::kToolProperty);
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(sent.back(), 0.8f, 1e-4f);  // 0.2 and 60 pixels at 0.01 a pixel
  EXPECT_NEAR(engine_.toolSize, 0.8f, 1e-4f);
  EXPECT_EQ(pods_->IsPanelOpen(pod_id::kToolPickerPane), 0u);  // a drag is no click
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

// The menu bar's trees made here: a zoom group with its display and editor.
class GuiMenuBar : public CKV3PodMenuBar {
 protected:
  CWidget* LoadWidget(uint32_t id) override {
    auto box = [](CWidget* w, uint32_t wid, int32_t x, int32_t width, int32_t height,
                  uint32_t colour) {
      w->SetId(wid);
      (void)w->SetPosition(x, 0, 0);
      (void)w->SetSize(width, height, 0);
      w->SetVisible(1, 0);
      w->SetEventMask(0x50, 0);
      if (auto* c = dynamic_cast<CCoWidget*>(w)) (void)c->SetColour(colour, 0);
      return w;
    };
    if (id == pod_id::kMenuBarPane) return box(new CCoWidget(), id, 0, 400, 30, 0xFF303848u);
    if (id == 109110u) {
      CWidget* group = box(new CCoWidget(), id, 0, 160, 30, 0xFF404858u);
      (void)group->AddChild(box(new CCoWidget(), 109114u, 20, 120, 30, 0xFF506070u), 0);
      auto* editor = new CTxEdWidget();
      box(editor, 109117u, 30, 100, 24, 0xFFFFFFFFu);
      editor->SetTakesFocus(1);
      (void)group->AddChild(editor, 0);
      return group;
    }
    return nullptr;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

TEST_F(PodGui, AZoomTypedIntoTheMenuBarReachesTheEngine) {
  bar_ = std::make_unique<GuiMenuBar>();
  ASSERT_EQ(bar_->Create(pods_.get(), container_, 0), 0u);
  ASSERT_EQ(bar_->Open(0, 1, 0, pods_.get()), 0u);
  root_->Invalidate(1);
  CKV2Control* display = bar_->FindControl(109114u);
  ASSERT_NE(display, nullptr);
  const IPoint at = ScreenMiddle(display->GetWidget());
  (void)PumpUntil([] { return false; }, 100'000);
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return bar_->IsEditingZoom(); })) << "the editor never opened";
  backend_->FocusWindow(window_->GetHandle());
  (void)PumpUntil([] { return false; }, 100'000);
  // The editor holds "100" selected: the typed digit replaces it. (Under Xvfb every key the X
  // test extension sends gives the window its focus again, and the edit selects its whole text
  // when it takes the focus, so one digit is typed.)
  x_.Key("8", true);
  x_.Key("8", false);
  ASSERT_TRUE(PumpUntil([&] {
    gCString typed;
    bar_->GetZoomEditor()->GetText(typed);
    return typed == gCString(u"8");
  })) << "the typed zoom never reached the editor";
  x_.Key("Return", true);
  x_.Key("Return", false);
  ASSERT_TRUE(PumpUntil([&] { return !bar_->IsEditingZoom(); })) << "Enter never ended the edit";
  EXPECT_FLOAT_EQ(engine_.zoom, 0.08f);  // 8 percent
  EXPECT_EQ(engine_.Count(pod_msg::kViewChange), 2);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

// The program's packed menu bar: its titles from list 100013 drawn in DejaVu Sans, a title
// pressed at the X server opens its menu through the menu manager as a real pop-up menu, and the
// entry chosen with the keyboard runs its command.
TEST_F(PodGui, AMenuBarTitleOpensItsMenuAndTheChoiceRunsItsCommand) {
  const std::string built = testpaths::kBuiltResources;
  gCFile resources;
  ResourceIndex index;
  gCStringTable strings;
  CResourcePool pools[kResourcePoolCount];
  {
    gCString path;
    ASSERT_EQ(path.AssignUtf8((built + "/system.brf").c_str()), 0u);
    const gCFRef ref(path);
    ASSERT_EQ(resources.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&index, &resources), 0u);
    ASSERT_EQ(path.AssignUtf8((built + "/system.bsf").c_str()), 0u);
    gCFile file;
    const gCFRef stringRef(path);
    ASSERT_EQ(file.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings.Load(&file, 1), 0u);
  }
  AppResourceSet set;
  set.systemFile = &resources;
  set.systemIndex = &index;
  set.pools = pools;
  set.strings = &strings;
  SetAppResources(&set);
  ASSERT_EQ(InitFontEngine(), 0u);
  gCArray<gCString> fontFiles;
  const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
  ASSERT_EQ(fontFiles.Add(gCString(std::u16string(font.begin(), font.end()).c_str())), 0u);
  std::unique_ptr<SystemFontSource> fonts(SystemFontSource::CreateFromFiles(fontFiles));
  ASSERT_TRUE(fonts);
  SetSystemFontSource(fonts.get());
  CKV3MenuManager menus;
  GetUiDataManagers().SetMenus(&menus);
  struct Restore {
    ~Restore() {
      GetUiDataManagers().SetMenus(nullptr);
      SetSystemFontSource(nullptr);
      SetAppResources(nullptr);
    }
  } restore;

  engine_.canUndo = 1;
  bar_ = std::make_unique<CKV3PodMenuBar>();
  ASSERT_EQ(bar_->Create(pods_.get(), container_, 0), 0u);
  ASSERT_EQ(bar_->Open(0, 1, 0, pods_.get()), 0u);
  root_->Invalidate(1);
  CKV2Control* edit = bar_->FindControl(pod_id::kFirstMenuTitle + 1);
  ASSERT_NE(edit, nullptr) << "the bar has no titles";
  auto* label = dynamic_cast<CTxWidget*>(edit->GetWidget()->FindChildById(109106u));
  ASSERT_NE(label, nullptr);
  gCString text;
  label->GetText(text);
  EXPECT_EQ(text, gCString(u"Edit"));
  EXPECT_GT(label->GetWidth(), 0);
  const IPoint at = ScreenMiddle(edit->GetWidget());
  (void)PumpUntil([] { return false; }, 100'000);
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  host_.commands.clear();
  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); }))
      << "the title's press opened no menu";
  ASSERT_NE(menus.CurrentMenu(), nullptr);
  ASSERT_FALSE(menus.CurrentMenu()->items.empty());
  EXPECT_EQ(menus.CurrentMenu()->items[0].label, "Undo");
  (void)PumpUntil([] { return false; }, 300'000);
  // The first Down reaches the first entry: Undo, which the engine offers.
  x_.Key("Down", true);
  x_.Key("Down", false);
  (void)PumpUntil([] { return false; }, 100'000);
  x_.Key("Return", true);
  x_.Key("Return", false);
  // The main window's menu messages go to the menu manager, as the UI manager hands them on.
  const uint64_t start = plat::MicroClock();
  bool chosen = false;
  plat::Message m;
  while (!chosen && plat::MicroClock() - start < 5'000'000) {
    if (!backend_->PeekMessage(m)) {
      plat::SleepMs(2);
      continue;
    }
    if (m.id == plat::msg::MenuCommand) {
      (void)menus.HandleMenuMessage(m);
      chosen = true;
    } else {
      CWinWindow::DispatchWindowMessage(m);
    }
  }
  ASSERT_TRUE(chosen) << "no choice came back";
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{0xB2DFA09Du}));  // Undo
  EXPECT_TRUE(host_.errors.empty());
  ASSERT_TRUE(PumpUntil([&] { return !Gtk().PopupMenuOpen(); }));
  bar_.reset();
}

}  // namespace
