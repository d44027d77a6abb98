/*
 * Stands in for the real window, engine and UI host so that pod code runs in one process with no
 * display and no real time. SetUp installs the fixture's own objects behind process-wide pointers,
 * and Build then makes the pods against them. Pod code sends its questions to PodEngine, which
 * answers through the pointer in the message and logs what it heard; commands, errors and pane
 * requests go to PodHostFake, whose vectors the tests read. Input is injected into the headless
 * backend, and a press that waits for its release is steered from PodApp's tick hook. TearDown
 * takes everything out again, so no pointer to a finished test's fixture stays installed.
 */
#pragma once
// The pods' test world: a 1920 x 1080 headless main window whose root holds the pod container,
// a manual clock, an application whose ticks run the test's actions (pointer moves, releases),
// a recording engine that answers the pods' questions and passes the panes' open and close
// notices on to the pod manager, a recording UI host that makes a test pane for every panel id,
// pod widgets built here with fixed sizes, and DejaVu Sans for captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/TestPaths.h"
#include "tools/respack/StringSource.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ToolTipTracker.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace podtest {

class PodApp : public CApp {
 public:
  // Counts first, so the hook sees 1 on the first tick, and runs the hook before the base tick, so
  // that input it injects is in place when that tick runs.
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

// The engine: answers the questions the pods ask, records what it is told, and hands the panes'
// open and close notices to the pod manager as the UI manager does.
class PodEngine : public gCCmdTarget {
 public:
  // `b` is the raw parameter word, often the address of a caller's local that is gone once the
  // call returns, so compare it but don't read through it. `value` is copied out in time for that
  // reason; it stays 0 for messages that carry no float read here.
  struct Heard {
    uint32_t id;
    uint64_t b;
    float value;
  };
  // Answers are written through the pointer in `b`, whose type depends on the message and, for the
  // tool size, on `flag`; 0 there asks and anything else sets. The result is 0 except when
  // kToolProperty is refused. An id without a case is still logged.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    float value = 0.0f;
    switch (id) {
      case pod_msg::kToolSize:
        // A size told here is logged but leaves toolSize alone; within this handler only an
        // accepted kToolProperty changes it.
        if (flag == 0) {
          Param<ToolPropertyRecord>(b)->value = toolSize;
        } else {
          value = *Param<float>(b);  // a set carries the bare size
        }
        break;
      case pod_msg::kToolProperty:
        value = Param<ToolPropertyRecord>(b)->value;
        // Logged here because both paths below return before the common push at the end. A refused
        // size is therefore counted too: with sizeAnswer 7 the entry is added, 7 is returned and
        // toolSize keeps its old value.
        heard.push_back({id, b, value});
        if (sizeAnswer != 0) return sizeAnswer;
        toolSize = value;
        return 0;
      case pod_msg::kCurrentColour:
        *Param<uint32_t>(b) = colour;
        break;
      case pod_msg::kTracingImage:
        *Param<CImage*>(b) = tracing;
        break;
      case pod_msg::kZoom:
        if (flag == 0) {
          *Param<float>(b) = zoom;
        } else {
          zoom = *Param<float>(b);
          value = zoom;
        }
        break;
      case pod_msg::kCanUndo:
        *Param<uint32_t>(b) = canUndo;
        break;
      case pod_msg::kCanRedo:
        *Param<uint32_t>(b) = canRedo;
        break;
      case pod_msg::kSupportsAutoClean:
        *Param<uint32_t>(b) = supportsClean;
        break;
      case pod_msg::kAutoClean:
        *Param<uint32_t>(b) = autoClean;
        break;
      case pod_msg::kAutoTrace:
        *Param<uint32_t>(b) = autoTrace;
        break;
      case pod_msg::kCurrentToolId:
        *Param<uint32_t>(b) = toolId;
        break;
      case pod_msg::kToolSizeVisible:
        *Param<uint32_t>(b) = sizeVisible;
        break;
      case pod_msg::kPaintingInfo:
        *Param<CProjectInfo*>(b) = info;
        break;
      case pod_msg::kThumbnailSize:
        thumbnailSize = *Param<IPoint>(b);
        break;
      case pod_msg::kPanelOpenClose:
        // Forwarded before it is logged, so whatever the manager asks the engine while handling
        // the notice comes earlier in `heard` than the notice itself.
        if (pods != nullptr) (void)pods->HandleMessage(id, a, b, flag);
        break;
      default:
        break;
    }
    heard.push_back({id, b, value});
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Heard& h : heard) n += h.id == id ? 1 : 0;
    return n;
  }
  // Values come in order of arrival with repeats kept, so back() is the last one sent and the size
  // equals Count for the same id.
  std::vector<float> Values(uint32_t id) const {
    std::vector<float> out;
    for (const Heard& h : heard)
      if (h.id == id) out.push_back(h.value);
    return out;
  }
  // Nothing checks the type or a null word, so T must be exactly what the sender of that message
  // points at.
  template <class T>
  static T* Param(uint64_t b) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
  }
  std::vector<Heard> heard;
  // Not owned. It is null until PodWorld::Build sets it, and until then open and close notices are
  // only logged.
  CKV3PodManager* pods = nullptr;
  float toolSize = 0.5f;
  // Any value but 0 makes the engine refuse kToolProperty with that value as the result.
  int64_t sizeAnswer = 0;
  uint32_t colour = 0xFF3060C0u;
  CImage* tracing = nullptr;
  float zoom = 1.0f;
  uint32_t canUndo = 1, canRedo = 1;
  uint32_t supportsClean = 1, autoClean = 0, autoTrace = 0;
  uint32_t toolId = 4900;
  uint32_t sizeVisible = 1;
  CProjectInfo* info = nullptr;
  IPoint thumbnailSize{};
};

// A pane of a panel id whose content is a plain coloured box of a given size.
class PodTestPane : public CKV3Pane {
 public:
  // LoadWidget compares its argument with paneId, so the id has to be set here, before anything
  // asks for the content.
  PodTestPane(uint32_t id, int32_t w, int32_t h) : w_(w), h_(h) {
    paneId = id;
    titleBar = 0;
    closeButton = 0;
    shadow = 0;
  }

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id != paneId) return nullptr;
    auto* tree = new CCoWidget();
    tree->SetId(id);
    (void)tree->SetSize(w_, h_, 0);
    const uint32_t colour = 0xFF8090A0u;
    (void)tree->SetColour(colour, 0);
    tree->SetVisible(1, 0);
    return tree;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }

 private:
  int32_t w_, h_;
};

// The UI host: commands and errors recorded, panes made on demand from the sizes the test gives.
class PodHostFake : public UiHost {
 public:
  // commands and senders grow together, so the same index in both describes one call. A test that
  // clears one must clear the other to keep them aligned. lastParameters keeps only the latest
  // pointer, not what it points at.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    senders.push_back(sender);
    lastParameters = parameters;
    return 0;
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back(code);
    errorTexts.push_back(std::u16string(text.Text()));
  }
  gCString GetUiString(uint32_t id, uint32_t part) override {
    gCString text;
    GetAppString(&text, id, part);
    return text;
  }
  uint32_t GetInterfaceTint() const override { return tint; }
  uint32_t GetTransitions() const override { return 0; }
  // A pane already made is returned whatever `create`, `refuse`, `owner` and `parent` say; those
  // count only for the first request. A new pane needs an entry in `sizes`, so an id without one
  // answers null just as a refusal does.
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                             CWidget* parent) override {
    auto found = panes.find(static_cast<uint32_t>(id));
    if (found != panes.end()) return found->second.get();
    if (create == 0 || refuse) return nullptr;
    auto size = sizes.find(static_cast<uint32_t>(id));
    if (size == sizes.end()) return nullptr;
    auto pane =
        std::make_unique<PodTestPane>(static_cast<uint32_t>(id), size->second.x, size->second.y);
    // On failure the unique_ptr deletes the pane and the map gets no entry, so a later request
    // tries afresh.
    if (pane->Create(owner, parent, 0) != 0) return nullptr;
    // Taken before the move, which leaves `pane` empty.
    CKV3Pane* raw = pane.get();
    panes[static_cast<uint32_t>(id)] = std::move(pane);
    return raw;
  }
  // The pane stays in `panes`, so asking for the same id later gives the same object, with its
  // state, until TearDown clears the map.
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  std::vector<uint32_t> commands;
  std::vector<gCCmdTarget*> senders;
  void* lastParameters = nullptr;
  std::vector<uint32_t> errors;
  std::vector<std::u16string> errorTexts;
  uint32_t tint = kDefaultInterfaceTint;
  bool refuse = false;
  std::map<uint32_t, IPoint> sizes;
  std::map<uint32_t, std::unique_ptr<CKV3Pane>> panes;
};

// Pod widgets of fixed sizes with the children each kind looks for.
struct PodShape {
  int32_t w, h;
};
// The child rectangles in LoadPodWidget are laid out to fit these sizes, so change both together.
// The layer thumbnail, for example, starts at 10, 3 and is 44 x 28, ending at 54, 31 inside the
// default 64 x 34.
inline PodShape ShapeOf(uint32_t id) {
  switch (id) {
    case pod_id::kTool:
    case pod_id::kColour:
      return {80, 40};
    case pod_id::kGlass:
      return {40, 40};
    case pod_id::kMenu:
      return {60, 30};
    default:
      return {64, 34};
  }
}

// Replaces the source of the pods' widgets and leaves the rest of the manager as it is.
// PodWorld::Build makes its manager and builds it in one go, expecting success, so a test that
// sets `missing` has to create and build a manager itself.
class CodePodManager : public CKV3PodManager {
 public:
  // Ids whose widget cannot be made, to prove a failing build.
  uint32_t missing = 0;
  // Read while each widget is made, so it has to be set before Build.
  bool captions = false;

 protected:
  CWidget* LoadPodWidget(uint32_t id) override;
};

// Shows every child it adds; one that should start hidden must be hidden afterwards, through the
// returned pointer. Failures of the calls are dropped.
inline CWidget* AddChildWidget(CWidget* parent, CWidget* child, uint32_t id, int32_t x, int32_t y,
                               int32_t w, int32_t h) {
  child->SetId(id);
  (void)child->SetPosition(x, y, 0);
  (void)child->SetSize(w, h, 0);
  child->SetVisible(1, 0);
  (void)parent->AddChild(child, 0);
  return child;
}

inline CWidget* CodePodManager::LoadPodWidget(uint32_t id) {
  // Checked before anything is allocated, so a refused id leaves no half-made widget behind.
  if (id == missing) return nullptr;
  const PodShape shape = ShapeOf(id);
  auto* pod = new CImWidget();
  pod->SetId(id);
  (void)pod->SetSize(shape.w, shape.h, 0);
  pod->SetVisible(1, 0);
  pod->SetEventMask(0x50, 0);
  const uint32_t face = 0xFFB0B8C0u;
  (void)pod->SetColour(face, 0);
  if (captions) {
    auto* caption = new CTxWidget();
    caption->SetSizeToText(1);
    (void)caption->SetPointSize(14.0f, 0, 0);
    AddChildWidget(pod, caption, pod_id::kCaption, 2, 8, 20, 16);
  }
  switch (id) {
    case pod_id::kTool: {
      // The size text is a child of this holder, not of the pod, so its 0, 8 lies at 40, 12 in the
      // pod. The icon covers x 4 to 36 and the holder 40 to 78, within the pod's 80.
      auto* holder = AddChildWidget(pod, new CWidget(), 109027, 40, 4, 38, 32);
      auto* size = new CTxWidget();
      size->SetSizeToText(1);
      (void)size->SetPointSize(10.0f, 0, 0);
      AddChildWidget(holder, size, pod_id::kToolSizeText, 0, 8, 30, 16);
      auto* icon = new CImWidget();
      AddChildWidget(pod, icon, pod_id::kToolIcon, 4, 4, 32, 32);
      break;
    }
    case pod_id::kColour: {
      auto* swatch = new CCoWidget();
      AddChildWidget(pod, swatch, pod_id::kColourSwatch, 8, 6, 40, 28);
      // AddChildWidget has just shown the mark, so it is hidden again here and a new colour pod
      // starts without it.
      AddChildWidget(pod, new CCoWidget(), pod_id::kTracingMark, 56, 6, 12, 12)->SetVisible(0, 0);
      break;
    }
    case pod_id::kGlass:
      AddChildWidget(pod, new CCoWidget(), pod_id::kWaterGlass, 8, 8, 24, 24);
      break;
    case pod_id::kLayer:
      AddChildWidget(pod, new CImWidget(), pod_id::kLayerThumbnail, 10, 3, 44, 28);
      break;
    case pod_id::kTrace:
      AddChildWidget(pod, new CImWidget(), pod_id::kTraceThumbnail, 10, 3, 44, 28);
      break;
    case pod_id::kMenu:
      // Both sides start at x 0 and overlap as made; only their widths, 20 and 24, tell them
      // apart.
      AddChildWidget(pod, new CWidget(), pod_id::kMenuLeft, 0, 7, 20, 16);
      AddChildWidget(pod, new CWidget(), pod_id::kMenuRight, 0, 7, 24, 16);
      break;
    default:
      break;
  }
  return pod;
}

// SetUp makes no pods; a test calls Build when it has prepared the engine and host. A derived
// fixture that holds panes or pickers must release them before calling PodWorld::TearDown, while
// the window and container still exist.
class PodWorld : public ::testing::Test {
 public:
  static constexpr int32_t kWidth = 1920;
  static constexpr int32_t kHeight = 1080;

  void SetUp() override {
    plat::SetManualClock(true, 1'000'000);
    // A screen larger than the window, so the whole 1920 x 1080 client area takes presses.
    backend_.SetMonitors({{{0, 0, 2560, 1440}, {0, 0, 2560, 1440}}});
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<PodApp>();
    // Comes before the window is created, because the window's root must turn out to be a
    // CBackdrop below.
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"pods"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    ASSERT_EQ(root_->GetWidth(), kWidth);
    ASSERT_EQ(root_->GetHeight(), kHeight);
    root_->SetTrackPointer(1);
    app_->EnableIdleWork();
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    // The next line widens the path byte by byte, which is right only for plain ASCII paths.
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    UseStrings("");
    // The host and engine are members of the fixture and are installed by address, so TearDown has
    // to clear both pointers before the fixture dies.
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    ResetToolTipTracker();
    container_ = new CWidget();
    container_->SetId(pod_id::kContainer);
    (void)container_->SetSize(kWidth, kHeight, 0);
    container_->SetVisible(0, 0);
    container_->SetEventMask(0x50, 0);  // the pods' presses pass through it
    ASSERT_EQ(root_->AddChild(container_, 0), 0u);
    // The corner pop-ups and a panel of every pod, as the pane factory would make them.
    host_.sizes = {{pod_id::kToolPickerPane, {300, 160}},   {pod_id::kColourPickerPane, {260, 220}},
                   {pod_id::kMenuBarPane, {600, 30}},       {pod_id::kPresetsPanel, {200, 300}},
                   {pod_id::kLayerPanel, {200, 300}},       {pod_id::kTracingPanel, {200, 300}},
                   {pod_id::kSwatchPanel, {200, 300}},      {pod_id::kStencilPanel, {200, 300}},
                   {pod_id::kStickerPanel, {200, 300}},     {pod_id::kReferencesPanel, {200, 300}},
                   {pod_id::kToolSettingsPanel, {200, 300}}};
  }
  // The order matters: the pods and panes go first, while the window, host and engine are still
  // installed, then the shared state, then the window, and the backend and clock last because the
  // app and window were made on top of them.
  void TearDown() override {
    pods_.reset();
    host_.panes.clear();
    ResetToolTipTracker();
    // The capture and modal stacks outlive a test, so one that stopped in the middle of a press
    // must not leave entries for the next.
    CBackdrop::PopCaptureTo(0);
    (void)ModalWidgets().RemoveAll();
    GetUiDataManagers().Clear();
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
    plat::SetManualClock(false);
  }

  // Runs the text through the same written form that the string table loads: parsed to entries,
  // written to a memory file, then read back. Each call replaces the earlier strings and registers
  // pools_ anew. A failed ASSERT leaves only this helper, not the calling test.
  void UseStrings(const std::string& source) {
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseStringSource("test", source, &entries, &error)) << error;
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    // Writing leaves the file position at the end, so Load would find nothing without this.
    ASSERT_EQ(file.Rewind(), 0u);
    strings_.Clear();
    ASSERT_EQ(strings_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }

  // An image of the pool standing for a resource of that id.
  CImage* PoolImage(uint32_t id, int32_t w, int32_t h, uint32_t colour) {
    auto* image = new CImage(w, h);
    image->SetId(id);
    auto* px = reinterpret_cast<uint32_t*>(image->GetPixels());
    // The stride is in bytes and may exceed the row's own width; 64 bytes, for example, step 16
    // pixels per row even when w is 10.
    const int64_t stride = image->GetStride() / 4;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[y * stride + x] = colour;
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_EQ(pools_[1].Add(image), 0u);
    return image;
  }

  // Builds the pods with widgets made here.
  void Build(bool captions = false) {
    pods_ = std::make_unique<CodePodManager>();
    pods_->captions = captions;
    // Set before Build runs, so that open and close notices sent during the build already reach
    // the new manager.
    engine_.pods = pods_.get();
    ASSERT_EQ(pods_->Build(root_), 0u);
  }

  CWidget* PodWidget(uint32_t id) {
    CKV3Pod* pod = pods_->FindPod(id);
    return pod != nullptr ? pod->GetWidget() : nullptr;
  }
  // PodAt and Shown call straight through PodWidget, so the pod has to exist; for an unknown id
  // PodWidget gives null.
  IPoint PodAt(uint32_t id) { return PodWidget(id)->GetPosition(); }
  bool Shown(uint32_t id) { return PodWidget(id)->IsVisible() != 0; }

  // Makes the pane if there is none yet, so it can't tell whether one was opened; look in
  // host_.panes for that. The result is null when the host refuses or has no size for the id.
  CKV3Pane* Pane(uint32_t id) {
    return dynamic_cast<CKV3Pane*>(
        host_.GetPanel(static_cast<PaneId>(id), pods_.get(), 1, container_));
  }

  // Takes root coordinates and converts them, because the backend is given window coordinates.
  // TrackPointer is called directly since Drain throws the move message away.
  void PointAt(int32_t x, int32_t y) {
    IPoint p{x, y};
    root_->LocalToWindow(p);
    backend_.InjectPointerMove(p.x, p.y);
    root_->TrackPointer();
    Drain();
  }
  // A left press in the middle of a pod; `during` runs on every tick of the wait with the tick
  // number counted from the press, and returns false to release the button there.
  void PressPod(uint32_t id, const std::function<bool(int)>& during) {
    CWidget* widget = PodWidget(id);
    IRect r = widget->GetContentBounds();
    const IPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    PointAt(at.x, at.y);
    // Counting from here makes the first tick after the press number 1, however many ticks ran
    // before.
    const int start = app_->ticks;
    bool down = true;
    app_->onTick = [&, start](int tick) {
      // After the release the wait may go on for some ticks; `during` is not asked again and the
      // button is not released twice.
      if (!down) return;
      if (!during(tick - start)) {
        backend_.InjectButton(plat::vk::LButton, false);
        down = false;
      }
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    // The queued press was drained, so the handler is called directly. A press that waits does so
    // inside this call, with the app's ticks running the hook, so `during` must return false at
    // some point unless the press ends by itself.
    CWidget* handledBy = nullptr;
    (void)root_->HandleLeftButtonDown(handledBy, at);
    // Covers a press that ended before `during` asked for the release, so the button is up for the
    // next step.
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    // The hook refers to locals of this function and must not outlive the call.
    app_->onTick = nullptr;
  }
  // Milliseconds become microseconds. Widening first matters: 5,000,000 ms times 1000 is
  // 5,000,000,000, which doesn't fit in 32 bits.
  void Advance(uint32_t ms) { plat::AdvanceManualClock(uint64_t{ms} * 1000); }
  // Discards the queued messages without dispatching them, so tests call the handlers themselves.
  void Drain() {
    plat::Message m;
    while (backend_.PeekMessage(m)) {
    }
  }
  std::vector<uint32_t> Commands() const { return host_.commands; }

  plat::HeadlessBackend backend_;
  std::unique_ptr<PodApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  CWidget* container_ = nullptr;
  // Lives until the fixture is destroyed, after TearDown has already taken it out as the system
  // font source.
  std::unique_ptr<SystemFontSource> fonts_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  PodHostFake host_;
  PodEngine engine_;
  std::unique_ptr<CodePodManager> pods_;
};

}  // namespace podtest
