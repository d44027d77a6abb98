#pragma once
// The canvas mover's world: the program's packed trees and strings, the real engine with its
// canvas on a view widget, its symmetry manager and journal, a tap that records every message
// the engine hears before passing it on, a UI host that keeps the commands with their
// parameters, and a script recorder that counts the view changes written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCFile.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/mover/CanvasMoverIds.h"
#include "ui/panes/PickerPackedWorld.h"

namespace moverworld {

// What the engine heard: the id, the flag and the value the parameter pointed to.
struct MoverHeard {
  uint32_t id;
  uint64_t a;
  uint64_t b;
  int32_t flag;
  float value;
  IPoint point;
};

class MoverTap final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    MoverHeard h{id, a, b, flag, 0.0f, {}};
    if ((id == mover_ids::kMsgZoom || id == mover_ids::kMsgRotation) && b != 0)
      h.value = *reinterpret_cast<const float*>(b);
    if (id == mover_ids::kMsgPan && b != 0) h.point = *reinterpret_cast<const IPoint*>(b);
    if (id == mover_ids::kMsgRotation && flag != 0)
      depthAtRotation.push_back(RotateAboutViewCentre::Depth());
    heard.push_back(h);
    return engine != nullptr ? engine->HandleMessage(id, a, b, flag) : 0;
  }
  // The values set with flag 1 for that id.
  std::vector<float> Sets(uint32_t id) const {
    std::vector<float> out;
    for (const MoverHeard& h : heard)
      if (h.id == id && h.flag != 0) out.push_back(h.value);
    return out;
  }
  // The brackets and the changes, in order: 'B0', 'B1', 'Z', 'R', 'P'.
  std::string Story() const {
    std::string out;
    for (const MoverHeard& h : heard) {
      if (h.flag == 0) continue;
      if (h.id == mover_ids::kMsgViewBracket) out += h.b == 0 ? "(" : ")";
      if (h.id == mover_ids::kMsgZoom) out += "Z";
      if (h.id == mover_ids::kMsgRotation) out += "R";
      if (h.id == mover_ids::kMsgPan) out += "P";
    }
    return out;
  }
  CDWXBackbone* engine = nullptr;
  std::vector<MoverHeard> heard;
  std::vector<int32_t> depthAtRotation;
};

class MoverUiHost final : public controltest::RecordingUiHost {
 public:
  struct Prompt {
    uint32_t textId;
    std::u16string text;
    int64_t key;
  };
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    if (id == mover_ids::kCmdStringPrompt && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
      const CKV4DialogCustomData* key = FindCommandParam(setup->customItems, mover_ids::kPromptKey);
      prompts.push_back({setup->promptTextId, setup->defaultText.Text(), key ? key->value : -1});
    }
    return RecordingUiHost::HandleCommand(id, parameters, sender);
  }
  void UpdateCursor() override { ++cursorUpdates; }
  std::vector<Prompt> prompts;
  int cursorUpdates = 0;
};

class MoverRecorder final : public CanvasScriptRecorder {
 public:
  bool IsRecording() override { return recording; }
  void RecordCanvasXForm(CCanvas*) override { ++xforms; }
  bool recording = true;
  int xforms = 0;
};

class MoverSymmetryHost final : public CanvasMoverHost {
 public:
  CPaintSymmetryManager* GetSymmetry() override { return symmetry; }
  CPaintSymmetryManager* symmetry = nullptr;
};

class MoverErrors final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  gCStatus HandleCommand(uint32_t command, uint64_t a, uint64_t) override {
    if (command == mover_ids::kCmdSymmetryUi && a != 0)
      symmetryUi.push_back(*reinterpret_cast<const uint32_t*>(a));
    return kStatusOk;
  }
  std::vector<gCStatus> shown;
  std::vector<uint32_t> symmetryUi;
};

// A pane that stands for the prompt: it keeps the records of the block it answers for.
class MoverPromptStandIn final : public CKV3Pane {};

class MoverWorld : public pickerworld::PackedPickers {
 protected:
  void SetUp() override {
    PackedPickers::SetUp();
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    const gCFRef ref(path);
    gCFile strings;
    ASSERT_EQ(strings.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
    SetUiHost(&ui_);
    RegisterBrushTools();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    tap_.engine = engine_.get();
    SetEngineCommandTarget(&tap_);
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    view_ = new CWidget();
    view_->SetId(kCanvasViewWidgetId);
    (void)view_->SetSize(kWidth, kHeight, 0);
    view_->SetVisible(1, 0);
    ASSERT_EQ(root_->AddChild(view_, 0), 0u);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    symmetryHost_.symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine_->GetSymmetry());
    ASSERT_NE(symmetryHost_.symmetry, nullptr);
    SetCanvasMoverHost(&symmetryHost_);
    SetCanvasScriptRecorder(&recorder_);
    // Animations and drags wait on the clock: every tick is 20 ms.
    app_->onTick = [this](int) { Advance(20); };
    pane_ = std::make_unique<CKV3CanvasMoverPane>();
    ASSERT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    ASSERT_EQ(pane_->Open(0, 1, 0, &owner_), 0u);
    Place(*pane_, 320.0f, 200.0f);
    tap_.heard.clear();
  }
  void TearDown() override {
    app_->onTick = nullptr;
    pane_.reset();
    SetCanvasScriptRecorder(nullptr);
    SetCanvasMoverHost(nullptr);
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    SetUiHost(nullptr);
    PackedPickers::TearDown();
  }
  CCanvas* Canvas() { return engine_->GetCanvas(); }
  // A widget's centre in the root's frame.
  IPoint CentreOf(uint32_t id) {
    CWidget* widget = pane_->GetRootWidget()->FindChildById(id);
    EXPECT_NE(widget, nullptr) << id;
    if (widget == nullptr) return {};
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToRoot(p);
    return p;
  }
  // A point of a widget's own frame in the root's frame.
  IPoint InRoot(uint32_t id, IPoint local) {
    CWidget* widget = pane_->GetRootWidget()->FindChildById(id);
    if (widget != nullptr) widget->LocalToRoot(local);
    return local;
  }
  static std::u16string TextOf(CTxWidget* widget) {
    gCString text;
    if (widget != nullptr) widget->GetText(text);
    return text.Text();
  }
  // Presses at `at`, and at tick n of the wait moves the pointer to path[n - 1]; the button
  // goes up at the tick after the last point. `each` runs at every tick before the move.
  void Drag(IPoint at, const std::vector<IPoint>& path, const std::function<void(int)>& each = {}) {
    PointAt(at.x, at.y);
    const int start = app_->ticks;
    auto previous = app_->onTick;
    app_->onTick = [=, this](int tick) {
      if (previous) previous(tick);
      const int n = tick - start;
      if (each) each(n);
      if (n >= 1 && n <= static_cast<int>(path.size())) {
        IPoint p = path[static_cast<size_t>(n - 1)];
        root_->LocalToWindow(p);
        backend_.InjectPointerMove(p.x, p.y);
      }
      if (n == static_cast<int>(path.size()) + 1) backend_.InjectButton(plat::vk::LButton, false);
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    CWidget* handledBy = nullptr;
    IPoint local = at;
    (void)root_->HandleLeftButtonDown(handledBy, local);
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    app_->onTick = previous;
  }

  MoverUiHost ui_;
  MoverErrors errors_;
  MoverTap tap_;
  MoverRecorder recorder_;
  MoverSymmetryHost symmetryHost_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget* view_ = nullptr;
  std::unique_ptr<CKV3CanvasMoverPane> pane_;
};

}  // namespace moverworld
