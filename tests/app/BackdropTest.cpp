// The application backdrop over the packed "Kolvane" tree in a headless main window, with an
// engine that answers the view's questions: window creation, the title, resizing, the view
// keys, notices and their fade, the window-size toggle and the footprint walk.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "app/ShortcutMakers.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/ScopeGuards.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"

namespace bdtest {

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
template <class T>
T* Param(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

// What the backdrop asks the engine and sets on it.
class ViewEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    switch (id) {
      case 0xFF000005:
        if (b != 0) *Param<CProjectInfo*>(b) = painting;
        return 0;
      case 0xFF003023:
        if (b == 0) return 0;
        if (flag != 0) {
          offset = *Param<IPoint>(b);
          offsetsSet.push_back(offset);
        } else {
          *Param<IPoint>(b) = offset;
        }
        return 0;
      case 0xFF001068:
        if (b != 0 && flag != 0) {
          rotation = *Param<float>(b);
        } else if (b != 0) {
          *Param<float>(b) = rotation;
        }
        return 0;
      case 0xFF001067:
        if (b != 0 && flag != 0) {
          zoom = *Param<float>(b);
        } else if (b != 0) {
          *Param<float>(b) = zoom;
        }
        return 0;
      case 0xFF0010DE:
        keysOffered.push_back(static_cast<uint32_t>(b));
        return keyAnswer;
      case 0xFF000036:
        if (b != 0) *Param<uint32_t>(b) = tool;
        return 0;
      case 0xFF001120:
        if (b != 0) *Param<uint32_t>(b) = closesOutline;
        return 0;
      case 0xFF001178:
        if (b != 0) *Param<uint32_t>(b) = colour;
        return 0;
      default:
        return 0;
    }
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }

  std::vector<uint32_t> heard;
  std::vector<uint32_t> keysOffered;
  std::vector<IPoint> offsetsSet;
  CProjectInfo* painting = nullptr;
  IPoint offset{0, 0};
  float rotation = 0.0f;
  float zoom = 1.0f;
  int64_t keyAnswer = 0;
  uint32_t tool = 4900;
  uint32_t closesOutline = 0;
  uint32_t colour = 0xFF204080u;
};

// The UI manager as the backdrop reaches it: the commands it is asked to run.
class CommandLogUi : public CKV3UIManager {
 public:
  uint32_t HandleCommand(uint32_t id, void*, gCCmdTarget*) override {
    commands.push_back(id);
    return 0;
  }
  std::vector<uint32_t> commands;
};

// Notes the resize notices it hears into a log shared by several: a plain listener
// (gCCmdTarget) or a UI data manager (CKV3UIBaseObject).
template <class Base>
class ResizeHeard : public Base {
 public:
  ResizeHeard(std::vector<std::pair<int, uint64_t>>* log, int name) : log_(log), name_(name) {}
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == 0xFF00105B && flag == 1) log_->push_back({name_, b});
    return 0;
  }

 private:
  std::vector<std::pair<int, uint64_t>>* log_;
  int name_;
};
using ResizeListener = ResizeHeard<gCCmdTarget>;
using ResizeHeardManager = ResizeHeard<CKV3UIBaseObject>;

class BackdropWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    backend.SetMonitors({{plat::Rect{0, 0, 1920, 1080}, plat::Rect{0, 0, 1920, 1040}}});
    app = std::make_unique<CDWXApp>();
    InstallWidgetBackdrops();
    // The packed resources beside the test program: the real tree, images and strings.
    ASSERT_EQ(app->InitInstance(), 0u);
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&ui);
    plat::SetManualClock(true, 5000000);
  }
  void TearDown() override {
    CloseWindow();
    CDWXBackdrop::SetScratchImageMaker(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app.reset();
    plat::SetManualClock(false);
    plat::SetActiveBackend(nullptr);
  }
  void Open(int32_t width = 640, int32_t height = 480) {
    backdrop = CDWXBackdrop::CreateMain();
    ASSERT_NE(backdrop, nullptr) << "the packed tree \"Kolvane\"";
    const gCString title(u"test");
    ASSERT_EQ(app->CreateMainWindow(backdrop, -1, width, height, &title, 0), 0u);
    window = dynamic_cast<CWinWindow*>(GetMainWindow());
    ASSERT_NE(window, nullptr);
    // A window made at a size starts in the framework's full-screen placement: placed as an
    // ordinary window, as the program's start-up places it.
    FPoint size{static_cast<float>(width), static_cast<float>(height)};
    ASSERT_EQ(window->SetPlacement(kPlaceCentreX | kPlaceCentreY, size, nullptr, 0), 0u);
    ASSERT_EQ(window->GetFullScreenFlag(), 0u);
    // Without the engine's managers the overlay widgets are left as the managers leave them
    // while nothing is transformed or edited: the pointer passes through to the view.
    backdrop->FindChildById(kBackdropOverlayWidget)->SetClickThreshold(256);
    backdrop->FindChildById(kBackdropGuideWidget)->SetClickThreshold(256);
  }
  void CloseWindow() {
    // A quit closes the main window itself.
    if (window == nullptr || GetMainWindow() != window) return;
    SetMainWindow(nullptr);
    window->Destroy();  // deletes the backdrop
    window = nullptr;
    backdrop = nullptr;
  }
  void SetAppString(uint32_t id, const std::u16string& text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text.c_str())), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
  }
  std::u16string Title() {
    gCString t;
    window->GetTitle(t);
    return std::u16string(t.Text(), static_cast<size_t>(t.GetLength()));
  }
  gCStatus Key(uint32_t key, CWidget** handledBy = nullptr) {
    CWidget* handled = nullptr;
    const gCStatus status = backdrop->OnKeyDown(handled, key);
    if (handledBy != nullptr) *handledBy = handled;
    return status;
  }
  void Advance(uint64_t milliseconds) { plat::AdvanceManualClock(milliseconds * 1000); }

  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  ViewEngine engine;
  CommandLogUi ui;
  CDWXBackdrop* backdrop = nullptr;
  CWinWindow* window = nullptr;
};

// Window-layer codes of the F-keys: F1 is -248.
constexpr uint32_t FKey(int n) { return static_cast<uint32_t>(-248 + (n - 1)); }

// ---- Window creation ----

TEST_F(BackdropWorld, TheTreeFindsItsViewAndBothOverlayWidgets) {
  Open();
  ASSERT_NE(backdrop->GetCanvasView(), nullptr);
  EXPECT_EQ(backdrop->GetCanvasView()->GetId(), kBackdropCanvasView);
  EXPECT_NE(backdrop->FindChildById(kBackdropOverlayWidget), nullptr);
  EXPECT_NE(backdrop->FindChildById(kBackdropGuideWidget), nullptr);
  EXPECT_NE(backdrop->FindChildById(109000), nullptr) << "the pods' container stays";
  EXPECT_EQ(backdrop->FindChildById(101), nullptr) << "the placeholder strip is gone";
  // The view fills the window whatever its size.
  EXPECT_EQ(backdrop->GetCanvasView()->GetWidth(), 640);
  ASSERT_EQ(backdrop->SetSize(800, 500, 0), kStatusOk);
  EXPECT_EQ(backdrop->GetCanvasView()->GetWidth(), 800);
  EXPECT_EQ(backdrop->GetCanvasView()->GetHeight(), 500);
  EXPECT_EQ(backdrop->GetCanvasView()->GetOpaqueBlit(), 1u);
  EXPECT_EQ(backdrop->IsReady(), 1u);
  EXPECT_EQ(engine.Count(0xFF000001), 1) << "the engine hears the main surface once";
}

// A tree without one of its three widgets closes the window with 22 and hands the root back.
TEST_F(BackdropWorld, AMissingChildEndsTheWindowsCreation) {
  for (uint32_t missing : {kBackdropCanvasView, kBackdropOverlayWidget, kBackdropGuideWidget}) {
    SCOPED_TRACE(missing);
    auto* root = new CDWXBackdrop();
    for (uint32_t id : {kBackdropOverlayWidget, kBackdropGuideWidget, kBackdropCanvasView}) {
      if (id == missing) continue;
      auto* child = new CCoWidget();
      child->SetId(id);
      ASSERT_EQ(root->AddChild(child, 0), kStatusOk);
    }
    const gCString title(u"t");
    EXPECT_EQ(app->CreateMainWindow(root, -1, 320, 200, &title, 0), 22u);
    EXPECT_EQ(GetMainWindow(), nullptr);
    delete root;  // still the caller's
  }
}

// The settings' backdrop colour record as the persistency manager hands it over.
class ColourRecord : public SettingsRecords {
 public:
  bool HasSettingsPath() const override { return true; }
  gCStatus ReadBlob(uint32_t tag, gCMemFile* out) override {
    if (tag != kBackdropColourRecord || bytes.empty()) return kStatusHandled;
    return out->WriteBytes(bytes.data(), bytes.size());
  }
  gCStatus ReadValue(uint32_t, uint32_t*) override { return kStatusHandled; }
  std::vector<uint8_t> bytes;
};

TEST_F(BackdropWorld, TheBackgroundColourComesFromTheSettings) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t expected;
  };
  const Case cases[] = {
      {"a colour", {0x60, 0x40, 0x20, 0xFF}, 0xFF204060u},
      {"no record", {}, 0xFF535353u},
      {"the unset value", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFF535353u},
      {"a record too short", {0x60, 0x40}, 0xFF535353u},
  };
  CKV3UIBaseObject owner;
  ColourRecord records;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    records.bytes = c.bytes;
    ui.SetSettingsRecords(&records, &owner);
    Open(200, 100);
    EXPECT_EQ(backdrop->GetBackgroundColour(), c.expected);
    EXPECT_EQ(backdrop->GetBackgroundImage(), nullptr);
    CloseWindow();
  }
  ui.SetSettingsRecords(nullptr, nullptr);
}

// ---- Title ----

TEST_F(BackdropWorld, TheTitleFollowsThePainting) {
  struct Case {
    const char* name;
    const char16_t* program;  // string 200; null: missing
    bool painting;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"a painting", u"Kolvane 4", true, u"Kolvane - Sky"},
      {"no painting", u"Kolvane 4", false, u"Kolvane Standard"},
      {"string 200 missing, no painting", nullptr, false, u"Kolvane Standard"},
      {"string 200 missing, a painting", nullptr, true, u"Kolvane - Sky"},
      {"a text shorter than the cut", u"K", true, u" - Sky"},
  };
  SetAppString(100, u"Standard|2.0.0");
  Open();
  CProjectInfo sky(100, 100, gCString(u"Sky"), gCString(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAppString(200, c.program != nullptr ? c.program : u"");  // empty reads as missing
    engine.painting = c.painting ? &sky : nullptr;
    EXPECT_EQ(backdrop->HandleMessage(0xFF001096, 0, 0, 1), 0);
    EXPECT_EQ(Title(), c.expected);
  }
}

// ---- Size ----

TEST_F(BackdropWorld, ResizingKeepsTheCanvasAboutTheViewsCentre) {
  Open(400, 300);
  engine.offset = {50, 40};  // the canvas's top-left in the view; the centre is (200, 150)
  ASSERT_EQ(backdrop->SetSize(600, 500, 0), kStatusOk);
  ASSERT_FALSE(engine.offsetsSet.empty());
  EXPECT_EQ(engine.offsetsSet.back(), (IPoint{150, 140})) << "still 150, 110 from the centre";
  EXPECT_EQ(ui.GetWindowSize(), (IPoint{600, 500})) << "remembered while not maximised";

  ASSERT_EQ(backdrop->SetSize(10, 10, 0), kStatusOk);
  EXPECT_EQ(backdrop->GetWidth(), 30);
  EXPECT_EQ(backdrop->GetHeight(), 30);
  ASSERT_NE(backdrop->GetWorkImage(), nullptr);
  EXPECT_EQ(backdrop->GetWorkImage()->GetWidth(), 30);
  ASSERT_NE(backdrop->GetOutlineMask(), nullptr);
  EXPECT_EQ(backdrop->GetOutlineMask()->GetWidth(), 1) << "one bit a pixel, 32 a word";
  EXPECT_EQ(backdrop->GetOutlineMask()->GetHeight(), 30);
}

TEST_F(BackdropWorld, ResizeListenersHearTheOldSizeInOrder) {
  Open(400, 300);
  std::vector<std::pair<int, uint64_t>> log;
  ResizeListener first(&log, 1), second(&log, 2);
  ASSERT_EQ(backdrop->AddResizeListener(&first), kStatusOk);
  ASSERT_EQ(backdrop->AddResizeListener(&second), kStatusOk);
  ASSERT_EQ(backdrop->AddResizeListener(&first), kStatusOk) << "listed once";
  ASSERT_EQ(backdrop->SetSize(500, 320, 0), kStatusOk);
  const uint64_t old = 400u | (uint64_t{300} << 32);
  EXPECT_EQ(log, (std::vector<std::pair<int, uint64_t>>{{1, old}, {2, old}}));
  backdrop->RemoveResizeListener(&first);
  log.clear();
  ASSERT_EQ(backdrop->SetSize(510, 320, 0), kStatusOk);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, 2);
}

// The stencil manager and the pod manager hear of a resize before the listeners.
TEST_F(BackdropWorld, TheStencilAndPodManagersHearTheResizeFirst) {
  std::vector<std::pair<int, uint64_t>> log;
  for (size_t i = 0; i < kUiManagerSlots; ++i)
    SetUiManagerMaker(static_cast<UiManagerSlot>(i), nullptr);
  SetUiManagerMaker(UiManagerSlot::kPod, [&log](CKV3UIManager&) -> CKV3UIBaseObject* {
    return new ResizeHeardManager(&log, 2);
  });
  SetUiManagerMaker(UiManagerSlot::kStencil, [&log](CKV3UIManager&) -> CKV3UIBaseObject* {
    return new ResizeHeardManager(&log, 1);
  });
  ASSERT_EQ(ui.CreateManagers(), kStatusOk);
  Open(400, 300);
  ResizeListener listener(&log, 3);
  ASSERT_EQ(backdrop->AddResizeListener(&listener), kStatusOk);
  log.clear();
  ASSERT_EQ(backdrop->SetSize(500, 320, 0), kStatusOk);
  const uint64_t old = 400u | (uint64_t{300} << 32);
  EXPECT_EQ(log, (std::vector<std::pair<int, uint64_t>>{{1, old}, {2, old}, {3, old}}));
  // The program's own rows back for the tests after this one.
  for (size_t i = 0; i < kUiManagerSlots; ++i)
    SetUiManagerMaker(static_cast<UiManagerSlot>(i), nullptr);
  InstallHooks();
}

gCStatus FailScratch(CImageBase*, int32_t, int32_t) { return kStatusNoMemory; }

// Without memory for the new scratch images the old ones stay, with the old size, and nobody
// hears of a resize that did not happen.
TEST_F(BackdropWorld, AFailedAllocationKeepsTheOldImages) {
  Open(400, 300);
  CImage8* work = backdrop->GetWorkImage();
  CImage* mask = backdrop->GetOutlineMask();
  ASSERT_NE(work, nullptr);
  ASSERT_NE(mask, nullptr);
  std::vector<std::pair<int, uint64_t>> log;
  ResizeListener listener(&log, 1);
  ASSERT_EQ(backdrop->AddResizeListener(&listener), kStatusOk);
  backdrop->SetOutlineRect({1, 2, 3, 4});
  engine.offsetsSet.clear();
  CDWXBackdrop::SetScratchImageMaker(&FailScratch);
  EXPECT_EQ(backdrop->SetSize(700, 600, 0), kStatusNoMemory);
  EXPECT_EQ(backdrop->GetWorkImage(), work);
  EXPECT_EQ(backdrop->GetOutlineMask(), mask);
  EXPECT_EQ(work->GetWidth(), 400);
  EXPECT_EQ(mask->GetWidth(), 13);
  EXPECT_EQ(backdrop->GetWidth(), 400);
  EXPECT_EQ(backdrop->GetOutlineRect(), (IRect{1, 2, 3, 4}));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(engine.offsetsSet.empty());
  EXPECT_EQ(backdrop->EnsureWorkImage(10, 10, 1), kStatusOk) << "the existing image is enough";
  CDWXBackdrop::SetScratchImageMaker(nullptr);
  EXPECT_EQ(backdrop->SetSize(700, 600, 0), kStatusOk);
  EXPECT_EQ(backdrop->GetWorkImage()->GetWidth(), 700);
  EXPECT_EQ(backdrop->GetOutlineRect(), (IRect{0, 0, 0, 0}));
}

TEST_F(BackdropWorld, TheWorkImageGrowsToWhatIsAsked) {
  Open(400, 300);
  ASSERT_EQ(backdrop->EnsureWorkImage(900, 100, 1), kStatusOk);
  EXPECT_EQ(backdrop->GetWorkImage()->GetWidth(), 900);
  EXPECT_EQ(backdrop->GetWorkImage()->GetHeight(), 300) << "never below the window";
  ASSERT_EQ(backdrop->EnsureWorkImage(10, 10, 0), kStatusOk);
  EXPECT_EQ(backdrop->GetWorkImage()->GetWidth(), 900) << "keeps its larger size";
  ASSERT_EQ(backdrop->EnsureWorkImage(10, 10, 1), kStatusOk);
  EXPECT_EQ(backdrop->GetWorkImage()->GetWidth(), 400) << "back to the window's";
}

// The pen's press-and-hold gesture is off over the canvas and while a pen operation runs.
TEST_F(BackdropWorld, PressAndHoldIsOffOverTheCanvasAndDuringPenOperations) {
  Open(400, 300);
  EXPECT_FALSE(backdrop->DisablesPressAndHold()) << "the pointer over no widget";
  {
    PressAndHoldSuppressor tracking;
    EXPECT_TRUE(backdrop->DisablesPressAndHold());
    EXPECT_EQ(backdrop->DisablesPenGestures(), 1u);
  }
  EXPECT_FALSE(backdrop->DisablesPressAndHold());
  IPoint inside{0, 0};
  window->ClientToScreen(inside);  // the client area's origin
  backend.InjectPointerMove(inside.x + 200, inside.y + 150);
  backdrop->TrackPointer();
  ASSERT_EQ(backdrop->GetHoverWidget(), backdrop->GetCanvasView());
  EXPECT_TRUE(backdrop->DisablesPressAndHold()) << "over the canvas view";
}

gCStatus RecordPress(void* context, CWidget*, CWidget*& handledBy, IPoint point) {
  static_cast<std::vector<IPoint>*>(context)->push_back(point);
  handledBy = nullptr;
  return kStatusOk;
}

// A pane passes a press at a screen point on to the main window's tree.
TEST_F(BackdropWorld, APressForwardedAtAScreenPointReachesTheView) {
  Open(400, 300);
  std::vector<IPoint> left, right;
  backdrop->GetCanvasView()->SetLeftDownCallback(&RecordPress, &left);
  backdrop->GetCanvasView()->SetRightDownCallback(&RecordPress, &right);
  IPoint origin{0, 0};
  window->ClientToScreen(origin);
  EXPECT_EQ(backdrop->ForwardButtonDown(0xF0000005, {origin.x + 120, origin.y + 80}), 0);
  EXPECT_EQ(left, (std::vector<IPoint>{{120, 80}})) << "in the view's own frame";
  EXPECT_EQ(backdrop->ForwardButtonDown(0xF0000007, {origin.x + 10, origin.y + 20}), 0);
  EXPECT_EQ(right, (std::vector<IPoint>{{10, 20}}));
  EXPECT_EQ(backdrop->ForwardButtonDown(0xF0000009, {origin.x + 10, origin.y + 20}), 0);
  EXPECT_EQ(left.size() + right.size(), 2u) << "another event id reaches nobody";
}

// ---- Keys ----

TEST_F(BackdropWorld, AltF13FiveTimesTurnsTheViewTwentyFiveDegrees) {
  Open();
  backend.InjectKey(plat::vk::Menu, true);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Key(FKey(13)), kStatusOk);
  EXPECT_NEAR(engine.rotation * 360.0f, 25.0f, 1e-3f);
  ASSERT_EQ(Key(FKey(14)), kStatusOk);
  EXPECT_NEAR(engine.rotation * 360.0f, 20.0f, 1e-3f);
  backend.InjectKey(plat::vk::Menu, false);
  CWidget* handled = backdrop;
  ASSERT_EQ(Key(FKey(13), &handled), kStatusOk);
  EXPECT_EQ(handled, nullptr) << "without Alt the key is not the view's";
  EXPECT_NEAR(engine.rotation * 360.0f, 20.0f, 1e-3f);
}

TEST_F(BackdropWorld, AltF15AtTheSmallestStepStopsAtTheLeastZoom) {
  Open();
  backend.InjectKey(plat::vk::Menu, true);
  engine.zoom = 0.06f;
  ASSERT_EQ(Key(FKey(15)), kStatusOk);
  EXPECT_FLOAT_EQ(engine.zoom, 0.05f) << "not 0.02";
  engine.zoom = 7.98f;
  ASSERT_EQ(Key(FKey(16)), kStatusOk);
  EXPECT_FLOAT_EQ(engine.zoom, 8.0f);
  engine.zoom = 1.0f;
  ASSERT_EQ(Key(FKey(16)), kStatusOk);
  EXPECT_FLOAT_EQ(engine.zoom, 1.04f);
  backend.InjectKey(plat::vk::Menu, false);
  EXPECT_EQ(engine.Count(0xFF00109A), 6) << "each step inside the view-change notices";
}

gCStatus RecordWheel(void* context, CWidget*, CWidget*& handledBy, IPoint, IPoint wheel) {
  static_cast<std::vector<IPoint>*>(context)->push_back(wheel);
  handledBy = nullptr;
  return kStatusOk;
}

TEST_F(BackdropWorld, ScrollKeysWhileScrollMessagesWaitPanOnce) {
  Open();
  std::vector<IPoint> wheels;
  backdrop->GetCanvasView()->SetWheelCallback(&RecordWheel, &wheels);
  plat::Message scroll;
  scroll.window = window->GetHandle();
  scroll.id = plat::msg::HScroll;
  backend.Queue().Post(scroll);
  ASSERT_EQ(Key(FKey(17)), kStatusOk);
  ASSERT_EQ(Key(FKey(17)), kStatusOk);
  EXPECT_TRUE(wheels.empty());
  EXPECT_EQ(CDWXBackdrop::PendingPan(), (IPoint{20, 0}));
  plat::Message m;
  ASSERT_TRUE(
      backend.PeekMessage(m, window->GetHandle(), plat::msg::HScroll, plat::msg::VScroll, true));
  ASSERT_EQ(Key(FKey(17)), kStatusOk);
  EXPECT_EQ(wheels, (std::vector<IPoint>{{30, 0}})) << "one pan of 30";
  EXPECT_EQ(CDWXBackdrop::PendingPan(), (IPoint{0, 0}));
  // The other three directions, one step each.
  wheels.clear();
  for (int f : {18, 19, 20}) ASSERT_EQ(Key(FKey(f)), kStatusOk);
  EXPECT_EQ(wheels, (std::vector<IPoint>{{-10, 0}, {0, -10}, {0, 10}}));
}

TEST_F(BackdropWorld, AnyKeyStopsTheFootprintsAndDoesNothingElse) {
  Open();
  ASSERT_EQ(backdrop->HandleMessage(0xFF001089, 0, 0, 1), 0);
  ASSERT_EQ(backdrop->GetFootState(), 1u);
  CWidget* handled = nullptr;
  ASSERT_EQ(Key(13, &handled), kStatusOk);
  EXPECT_EQ(backdrop->GetFootState(), 0u);
  EXPECT_EQ(handled, backdrop);
  EXPECT_TRUE(engine.keysOffered.empty());
  EXPECT_TRUE(ui.commands.empty()) << "Enter was used up by the footprints";
}

TEST_F(BackdropWorld, TheKeyTable) {
  Open();
  struct Case {
    const char* name;
    uint32_t key;
    bool handled;
    std::vector<uint32_t> commands;
  };
  const Case cases[] = {
      {"Enter toggles clear-canvas mode", 13, true, {0xB2DFA0AFu}},
      {"F11 is used up", FKey(11), true, {}},
      {"F12 is used up", FKey(12), true, {}},
      {"F4 without Alt is not the view's", FKey(4), false, {}},
      {"a letter is not the view's", 'A', false, {}},
      {"Escape is the view's", 27, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.commands.clear();
    CWidget* handled = nullptr;
    EXPECT_EQ(Key(c.key, &handled), kStatusOk);
    EXPECT_EQ(handled != nullptr, c.handled);
    EXPECT_EQ(ui.commands, c.commands);
  }
  plat::Message close;
  EXPECT_FALSE(backend.PeekMessage(close, 0, plat::msg::Close, plat::msg::Close, false));
  backend.InjectKey(plat::vk::Menu, true);
  EXPECT_EQ(Key(FKey(4)), kStatusOk);
  backend.InjectKey(plat::vk::Menu, false);
  // Alt+F4 closes the main window once the key is handled: the backdrop is still there.
  EXPECT_EQ(GetMainWindow(), window);
  ASSERT_TRUE(backend.PeekMessage(close, 0, plat::msg::Close, plat::msg::Close, true));
  EXPECT_EQ(close.window, window->GetHandle());
  (void)window->WindowProc(close);
  EXPECT_EQ(GetMainWindow(), nullptr) << "and the main window closes";
}

// The engine sees every key first: 2 uses it up, another answer is the key's.
TEST_F(BackdropWorld, TheEngineAnswersAKeyFirst) {
  Open();
  engine.keyAnswer = 2;
  CWidget* handled = nullptr;
  EXPECT_EQ(Key(13, &handled), kStatusOk);
  EXPECT_EQ(handled, backdrop);
  EXPECT_TRUE(ui.commands.empty());
  engine.keyAnswer = 17;
  EXPECT_EQ(Key(13), 17u);
  EXPECT_TRUE(ui.commands.empty());
  EXPECT_EQ(engine.keysOffered, (std::vector<uint32_t>{13, 13}));
}

// A text field in edit mode in a window of its own (the tool settings' size field) types the
// keys the main window gets, before the engine would hand them to a text being edited; once
// the field leaves edit mode the engine has them again.
TEST_F(BackdropWorld, AFieldInEditModeInAnotherWindowTypesTheMainWindowsKeys) {
  Open();
  auto* pane = new CPaletteWindow();
  IRect place{0, 0, 120, 40};
  ASSERT_NE(pane->CreatePaletteWindow(place, 0), 0u);
  auto* root = dynamic_cast<CWidget*>(pane->GetRootWidget());
  ASSERT_NE(root, nullptr);
  auto* field = new CTxEdWidget();
  (void)field->SetSize(100, 24, 0);
  field->SetVisible(1, 0);
  field->SetEventMask(widget_event::kKeys, 0);  // as the resources' text fields take keys
  ASSERT_EQ(root->AddChild(field, 0), kStatusOk);
  ASSERT_EQ(field->SetText(gCString(u"24"), 1, 0), kStatusOk);
  // As a press puts a size field into edit mode: the focus of its window, all selected.
  field->TakeFocus(1);
  (void)field->SelectAll(0);
  ASSERT_EQ(CBackdrop::PushEditCapture(field), kStatusOk);
  engine.keyAnswer = 2;  // a text being edited takes every key it is offered
  for (const uint32_t key : {uint32_t{'4'}, uint32_t{'8'}}) window->OnKey(key);
  gCString typed;
  field->GetText(typed);
  EXPECT_EQ(std::u16string(typed.Text(), static_cast<size_t>(typed.GetLength())), u"48");
  EXPECT_TRUE(engine.keysOffered.empty()) << "the text being edited saw none of them";
  CBackdrop::PopCapture();
  window->OnKey('5');
  EXPECT_EQ(engine.keysOffered, (std::vector<uint32_t>{'5'}));
  field->GetText(typed);
  EXPECT_EQ(std::u16string(typed.Text(), static_cast<size_t>(typed.GetLength())), u"48");
  pane->Destroy();
}

// Escape with the selection tool asks it to close an open outline first.
TEST_F(BackdropWorld, EscapeLetsTheSelectionToolCloseItsOutline) {
  Open();
  engine.tool = 4922;
  engine.closesOutline = 1;
  EXPECT_EQ(Key(27), kStatusOk);
  EXPECT_EQ(engine.Count(0xFF001120), 1);
  engine.tool = 4900;
  EXPECT_EQ(Key(27), kStatusOk);
  EXPECT_EQ(engine.Count(0xFF001120), 1) << "another tool has no outline to close";
}

// ---- Notices ----

TEST_F(BackdropWorld, ANoticeShowsItsSymbolAndTextAndFades) {
  Open(640, 480);
  struct Case {
    uint32_t message;
    int32_t frame;
    int32_t entry;
  };
  const Case cases[] = {{0xFF0010C8, 0, 0}, {0xFF0010C9, 1, 1}, {0xFF0010CB, 2, 5},
                        {0xFF0010CD, 2, 2}, {0xFF0010CE, 3, 3}, {0xFF0010CF, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_EQ(backdrop->HandleMessage(c.message, 0, 0, 1), 0);
    CRoRectWidget* notice = backdrop->GetNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->IsVisible(), 1u);
    EXPECT_EQ(notice->GetOpacity(), 255u);
    EXPECT_EQ(backdrop->GetChild(0), notice) << "in front";
    auto* image = dynamic_cast<CImWidget*>(notice->FindChildById(kNoticeImageId));
    auto* text = dynamic_cast<CTxWidget*>(notice->FindChildById(kNoticeTextId));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(image->GetFrame(), c.frame);
    EXPECT_EQ(text->GetTextListIndex(), c.entry);
    gCString shown;
    text->GetText(shown);
    EXPECT_FALSE(shown.IsEmpty());
    EXPECT_EQ(text->GetPosition().x, image->GetWidth() + 20);
    EXPECT_EQ(notice->GetWidth(), text->GetContentBounds().right + 10);
    // A second notice while one shows is ignored.
    const int32_t entry = text->GetTextListIndex();
    ASSERT_EQ(backdrop->HandleMessage(c.message == 0xFF0010C8 ? 0xFF0010CF : 0xFF0010C8, 0, 0, 1),
              0);
    EXPECT_EQ(text->GetTextListIndex(), entry);
    // Opaque for most of its time, then fading, then gone.
    Advance(1000);
    ASSERT_EQ(CDWXBackdrop::FadeNotice(backdrop, notice), kStatusOk);
    EXPECT_EQ(notice->GetOpacity(), 255u);
    EXPECT_EQ(notice->IsVisible(), 1u);
    Advance(1700);
    ASSERT_EQ(CDWXBackdrop::FadeNotice(backdrop, notice), kStatusOk);
    EXPECT_EQ(notice->IsVisible(), 0u);
  }
  int notices = 0;
  for (int32_t i = 0; i < backdrop->GetChildCount(); ++i)
    notices += backdrop->GetChild(i)->GetId() == kNoticePopupId ? 1 : 0;
  EXPECT_EQ(notices, 1) << "one pop-up, made once";
}

TEST_F(BackdropWorld, TheFadeTakesTheTimeStepsValue) {
  Open();
  ASSERT_EQ(backdrop->HandleMessage(0xFF0010C8, 0, 0, 1), 0);
  CRoRectWidget* notice = backdrop->GetNotice();
  ASSERT_NE(notice, nullptr);
  uint32_t last = 255;
  bool faded = false;
  // Every 10 ms across the whole span: the opacity never rises, and only falls at the end.
  for (int t = 10; t <= 1800; t += 10) {
    Advance(10);
    ASSERT_EQ(CDWXBackdrop::FadeNotice(backdrop, notice), kStatusOk);
    if (notice->IsVisible() == 0) break;
    const uint32_t now = notice->GetOpacity();
    EXPECT_LE(now, last) << t;
    if (now < 255) faded = true;
    if (t < 1200) {
      EXPECT_EQ(now, 255u) << t;
    }
    last = now;
  }
  EXPECT_TRUE(faded) << "a fade, not a jump";
  EXPECT_EQ(notice->IsVisible(), 0u);
}

// ---- Window size ----

TEST_F(BackdropWorld, ToggleWindowSizeMaximisesThenRestores) {
  Open(800, 600);
  ASSERT_EQ(backdrop->ToggleWindowSize(), kStatusOk);
  EXPECT_EQ(window->GetFullScreenFlag(), 1u);
  IRect client;
  window->GetClientRect(client);
  ASSERT_EQ(client.right - client.left, 1920);
  // A remembered size larger than the work area: 90 % of the maximised size instead.
  ui.SetWindowSize({2400, 1300});
  ASSERT_EQ(backdrop->SetSize(1920, 1040, 0), kStatusOk);
  ASSERT_EQ(backdrop->ToggleWindowSize(), kStatusOk);
  window->GetClientRect(client);
  EXPECT_EQ(client.right - client.left, 1728);
  EXPECT_EQ(client.bottom - client.top, 936);
  EXPECT_EQ(ui.GetWindowSize(), (IPoint{1728, 936})) << "the new remembered size";
  EXPECT_EQ(window->GetFullScreenFlag(), 0u);
}

// The user commands of the backdrop, run as a menu or a shortcut runs them.
TEST_F(BackdropWorld, TheWindowSizeAndFootprintCommandsReachTheBackdrop) {
  RegisterShortcutMakers();  // the rows of the backdrop's commands
  Open(800, 600);
  ui.SetBackdrop(backdrop);
  EXPECT_EQ(ui.HandleUserCommand(0xB2DFA11F, nullptr), 0u) << "Toggle Window Size";
  EXPECT_EQ(window->GetFullScreenFlag(), 1u);
  EXPECT_EQ(ui.HandleUserCommand(0xB2DFA117, nullptr), 0u) << "Pemzo Feet";
  EXPECT_EQ(backdrop->GetFootState(), 1u) << "armed through the UI's notice";
  EXPECT_EQ(ui.HandleUserCommand(0xB2DFA117, nullptr), 0u);
  EXPECT_EQ(backdrop->GetFootState(), 0u) << "and stopped by the next";
  ui.SetBackdrop(nullptr);
}

// ---- Footprints ----

TEST_F(BackdropWorld, FootprintsWalkAfterASecondAndStopOnTheToggle) {
  Open(400, 300);
  backdrop->Walk() = FootprintWalk(1234u, 5678u);
  ASSERT_EQ(backdrop->HandleMessage(0xFF001089, 0, 0, 1), 0);
  EXPECT_EQ(backdrop->GetFootState(), 1u);
  Advance(900);
  backdrop->StepFeet();
  EXPECT_EQ(backdrop->GetFootState(), 1u) << "armed for more than a second";
  Advance(1200);
  backdrop->StepFeet();
  ASSERT_EQ(backdrop->GetFootState(), 2u);
  EXPECT_GE(backdrop->GetColourImageId(), 54302u);
  EXPECT_LE(backdrop->GetColourImageId(), 54306u);
  Advance(301);
  backdrop->StepFeet();
  const IRect first = backdrop->GetLastFootprintRect();
  EXPECT_GT(first.right, first.left) << "a footprint was drawn";
  Advance(100);
  backdrop->StepFeet();
  EXPECT_EQ(backdrop->GetLastFootprintRect(), first) << "not before 300 ms";
  ASSERT_EQ(backdrop->HandleMessage(0xFF001089, 0, 0, 1), 0);
  EXPECT_EQ(backdrop->GetFootState(), 0u);
}

// The walk is the backdrop's toggled display mode: a press on the canvas switches it off, and
// the next tick ends the walk.
TEST_F(BackdropWorld, APressOnTheCanvasEndsTheWalk) {
  Open(400, 300);
  ASSERT_EQ(backdrop->HandleMessage(0xFF001089, 0, 0, 1), 0);
  EXPECT_EQ(MainBackdropViewValues().toggledMode, 1u);
  EXPECT_TRUE(SwitchOffBackdropToggledMode()) << "as the canvas's press does";
  ASSERT_EQ(backdrop->OnHeartbeat(), kStatusOk);
  EXPECT_EQ(backdrop->GetFootState(), 0u);
  // Ended by a key, the mode is off too: the canvas's next press paints.
  ASSERT_EQ(backdrop->HandleMessage(0xFF001089, 0, 0, 1), 0);
  ASSERT_EQ(Key('A'), kStatusOk);
  EXPECT_EQ(MainBackdropViewValues().toggledMode, 0u);
  EXPECT_FALSE(SwitchOffBackdropToggledMode());
}

// The footprint's tint: the current colour moved towards the colour image's sample.
TEST(FootprintTint, MovesTowardsTheSampleByItsAlpha) {
  struct Case {
    uint32_t current;
    uint32_t sample;
    uint32_t expected;
  };
  const Case cases[] = {
      {0xFF204080u, 0x00FFFFFFu, 0xFF204080u},  // alpha 0 keeps the colour
      {0xFF204080u, 0xFF102030u, 0xFF102030u},  // alpha 255 takes the sample
      {0xFF000000u, 0x80FFFFFFu, 0xFF808080u},  // half way: 128 x 0x40807F >> 22 = 128
      {0xFFFFFFFFu, 0x80000000u, 0xFF7F7F7Fu},  // down: -255 x 128 + 127 >> 8 = -128
      {0xFF102030u, 0x40102030u, 0xFF102030u},  // the same colour stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_EQ(TintTowards(c.current, c.sample), c.expected);
  }
}

// ---- Goldens ----

// A part of the window image as the next update draws it.
std::unique_ptr<CImage> WindowPart(CDWXBackdrop* backdrop, const IRect& r) {
  backdrop->InvalidateRect({0, 0, backdrop->GetWidth(), backdrop->GetHeight()}, 0);
  EXPECT_EQ(backdrop->RenderInvalidArea(), kStatusOk);
  backdrop->ClearInvalidRegion();
  auto part = std::make_unique<CImage>(r.right - r.left, r.bottom - r.top);
  CImNav out(part.get());
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      out.Row(y - r.top)[x - r.left] = backdrop->GetPixel({x, y});
  out.Release();
  return part;
}

std::string BackdropGolden(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

TEST_F(BackdropWorld, TheLockedLayerNoticeLooksAsReviewed) {
  Open(400, 200);
  ASSERT_EQ(backdrop->HandleMessage(0xFF0010CF, 0, 0, 1), 0);
  CRoRectWidget* notice = backdrop->GetNotice();
  ASSERT_NE(notice, nullptr);
  IRect r = notice->GetContentBounds();
  r = {r.left - 6, r.top - 6, r.right + 6, r.bottom + 6};
  std::unique_ptr<CImage> shot = WindowPart(backdrop, r);
  EXPECT_TRUE(golden::MatchesGolden(*shot, BackdropGolden("backdrop-notice-locked")));
}

// Ten steps of a walk from a fixed seed, tinted from the colour image over the engine's colour.
TEST_F(BackdropWorld, TenFootprintsLookAsReviewed) {
  Open(400, 300);
  backdrop->Walk() = FootprintWalk(0x1234ABCDu, 0x0BADF00Du);
  engine.colour = 0xFF3060C0u;
  ASSERT_EQ(backdrop->HandleMessage(0xFF001089, 0, 0, 1), 0);
  // The view's own picture first: the footprints are drawn over it and stay there.
  (void)WindowPart(backdrop, {0, 0, 1, 1});
  Advance(1001);
  backdrop->StepFeet();
  ASSERT_EQ(backdrop->GetFootState(), 2u);
  for (int i = 0; i < 10; ++i) {
    Advance(301);
    backdrop->StepFeet();
    ASSERT_EQ(backdrop->GetFootState(), 2u) << i;
  }
  auto shot = std::make_unique<CImage>(400, 300);
  {
    CImNav out(shot.get());
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 400; ++x) out.Row(y)[x] = backdrop->GetPixel({x, y});
    out.Release();
  }
  EXPECT_TRUE(golden::MatchesGolden(*shot, BackdropGolden("backdrop-footprints")));
  // Each footprint went straight to the window, outside the invalid region.
  EXPECT_TRUE(backdrop->InvalidRegion().IsEmpty());
  std::vector<uint32_t> presented;
  int pw = 0, ph = 0;
  ASSERT_TRUE(backend.ReadPixels(window->GetHandle(), presented, pw, ph));
  const IRect foot = backdrop->GetLastFootprintRect();
  ASSERT_GT(foot.right, foot.left);
  int mismatched = 0;
  for (int32_t y = foot.top; y < foot.bottom; ++y)
    for (int32_t x = foot.left; x < foot.right; ++x)
      mismatched += presented[static_cast<size_t>(y * pw + x)] != backdrop->GetPixel({x, y});
  EXPECT_EQ(mismatched, 0) << "the last footprint is on the screen";
  // A key stops the walk and the next update draws the view again without them.
  ASSERT_EQ(Key('A'), kStatusOk);
  EXPECT_EQ(backdrop->GetFootState(), 0u);
  std::unique_ptr<CImage> after = WindowPart(backdrop, {0, 0, 400, 300});
  CImNav a(after.get());
  CImNav b(shot.get());
  int differing = 0;
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 400; ++x) differing += a.Row(y)[x] != b.Row(y)[x] ? 1 : 0;
  EXPECT_GT(differing, 500) << "the footprints are gone";
}

// The selection's outline is the backdrop's: its words are the outline mask's, bound again to
// each new mask, cleared and with no rectangle; a failed resize keeps the old binding; its
// rectangle is the one the canvas reads back; a view elsewhere gets the selection code's own.
TEST_F(BackdropWorld, TheSelectionOutlineLivesOverTheOutlineMask) {
  Open(400, 300);
  SelectionOutlineState& outline = backdrop->SelectionOutline();
  const auto words = [](CImage* mask, int32_t y) {
    return reinterpret_cast<uint32_t*>(mask->GetPixels() + y * mask->GetStride());
  };
  CImage* mask = backdrop->GetOutlineMask();
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(outline.Matches(400, 300));
  EXPECT_EQ(outline.outlineValid, 1u);
  EXPECT_EQ(outline.Row(0), words(mask, 0));
  EXPECT_EQ(outline.Row(299), words(mask, 299));
  EXPECT_EQ(CDWXBackdrop::OutlineForView(backdrop->GetCanvasView()), &outline);
  backdrop->SetOutlineRect({1, 2, 3, 4});
  EXPECT_EQ(outline.outlineRect, (IRect{1, 2, 3, 4}));
  EXPECT_EQ(GetStoredViewRect(), (IRect{1, 2, 3, 4}));

  outline.Row(7)[2] = 0xFFFFFFFFu;
  CDWXBackdrop::SetScratchImageMaker(&FailScratch);
  EXPECT_EQ(backdrop->SetSize(700, 600, 0), kStatusNoMemory);
  EXPECT_TRUE(outline.Matches(400, 300)) << "the old mask stays, and the outline over it";
  EXPECT_EQ(outline.Row(7)[2], 0xFFFFFFFFu);
  CDWXBackdrop::SetScratchImageMaker(nullptr);
  ASSERT_EQ(backdrop->SetSize(500, 320, 0), kStatusOk);
  mask = backdrop->GetOutlineMask();
  EXPECT_TRUE(outline.Matches(500, 320));
  EXPECT_EQ(outline.Row(0), words(mask, 0));
  EXPECT_EQ(outline.Row(319), words(mask, 319));
  uint32_t any = 0;
  for (int32_t y = 0; y < 320; ++y)
    for (int32_t i = 0; i < outline.WordsPerRow(); ++i) any |= outline.Row(y)[i];
  EXPECT_EQ(any, 0u) << "the new mask starts clear";
  EXPECT_EQ(backdrop->GetOutlineRect(), (IRect{0, 0, 0, 0}));

  CWidget loose;
  (void)loose.SetSize(64, 48, 0);
  EXPECT_EQ(CDWXBackdrop::OutlineForView(&loose), &GetSelectionOutlineState());
}

}  // namespace bdtest
