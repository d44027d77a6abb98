#pragma once
// The paper panes over the program's packed trees and strings: an engine that keeps a canvas
// paper, a pattern and the layers' papers as the layer manager answers them and records every
// message, a UI host that records commands and errors, the engine's renderer for the preview
// strokes, and presses held on the manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PackedFloatingWorld.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetFactory.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlMessages.h"

namespace paperpanes {

inline constexpr uint32_t kPaperMsg = 0xFF001006u;

inline gCString PaperText(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), 0u);
  return text;
}

// An 8-bit grain of stripes `period` pixels apart.
inline std::unique_ptr<CImage8> StripedGrain(int32_t w, int32_t h, int32_t period) {
  auto grain = std::make_unique<CImage8>();
  EXPECT_EQ(grain->Create(w, h), 0u);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      grain->GetPixels()[y * grain->GetStride() + x] = (x / period) % 2 == 0 ? 40 : 220;
  return grain;
}

// One layer's paper as a layer keeps it: scale, depth and its own grain copy.
struct LayerPaper {
  float scale = 0.5f;
  float depth = 0.5f;
  CImage8* grain = nullptr;  // the test's
};

class PaperEngine : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t a;
    uint64_t b;
    int32_t flag;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back({id, a, b, flag});
    if (id == kPaperMsg)
      return Paper(static_cast<int32_t>(static_cast<int64_t>(a)),
                   reinterpret_cast<PaperSettings*>(b), flag);
    switch (id) {
      case 0xFF00100Au:
        if (a != 0) *reinterpret_cast<CImage8**>(a) = canvasGrain;
        return 0;
      case 0xFF001187u:
        if (b != 0 && flag == 0) *reinterpret_cast<CanvasImageRecord*>(b) = pattern;
        return 0;
      case 0xFF00118Bu:
        if (b != 0 && flag != 0) pattern.opacity = *reinterpret_cast<const float*>(b);
        return 0;
      case 0xFF001189u:
        if (b != 0 && flag != 0) pattern.scaleSlider = *reinterpret_cast<const float*>(b);
        return 0;
      case 0xFF001149u:
        if (b != 0) *reinterpret_cast<uint32_t*>(b) = currentColour;
        return 0;
      case 0xFF001002u:
        if (b != 0 && answersLayers)
          *reinterpret_cast<int32_t*>(b) = static_cast<int32_t>(layers.size());
        return 0;
      case 0xFF001004u:
        if (b != 0) *reinterpret_cast<int32_t*>(b) = current;
        return 0;
      case 0xFF0010C1u:  // the renderer's lighting
        if (b != 0 && flag == 0) *reinterpret_cast<uint32_t*>(b) = lighting;
        if (b != 0 && flag != 0) lighting = *reinterpret_cast<const uint32_t*>(b);
        return 0;
      case 0xFF000005u:  // the painting's record, for the new painting dialog
        if (b != 0) *reinterpret_cast<CProjectInfo**>(b) = &painting;
        return 0;
      default:
        return 0;
    }
  }
  int64_t Paper(int32_t index, PaperSettings* record, int32_t flag) {
    if (record == nullptr) return 6;
    if (flag != 0 && refuseApply) return 24;
    if (index == -1) {
      if (flag == 0) {
        CanvasImageRecord* keep = record->canvasImage;
        *record = canvas;
        record->canvasImage = keep;
        record->grainImage = canvasGrain;
        if (keep != nullptr) *keep = pattern;
      } else {
        ++canvasApplied;
        CanvasImageRecord* given = record->canvasImage;
        canvas = *record;
        canvas.canvasImage = nullptr;
        canvas.grainImage = nullptr;
        if (given != nullptr) pattern = *given;
      }
      return 0;
    }
    if (index < 0 || index >= static_cast<int32_t>(layers.size())) return 6;
    if (flag == 0 && refuseLayerQuery) return 24;
    LayerPaper& layer = layers[static_cast<size_t>(index)];
    if (flag == 0) {
      record->scale = layer.scale;
      record->depth = layer.depth;
      record->grainImage = layer.grain;
      record->colour = 0;
      record->opacity = 0;
      return 0;
    }
    ++layerApplied;
    layer.scale = record->scale;
    layer.depth = record->depth;
    appliedGrains.push_back(record->grainImage);
    appliedGrainWidths.push_back(record->grainImage != nullptr ? record->grainImage->GetWidth()
                                                               : -1);
    layer.grain = record->grainImage;  // the pane's: only compared, never read after it goes
    return 0;
  }
  // Messages that would change the painting: every act (flag 1) but the panes' open and close
  // notices and what a preview stroke borrows of the engine and gives back (its colour and
  // metallic amount).
  int Changes() const {
    int n = 0;
    for (const Heard& h : heard) n += h.flag != 0 && !IsBorrowed(h.id) ? 1 : 0;
    return n;
  }
  static bool IsBorrowed(uint32_t id) {
    return id == 0xFF001142u || id == 0xFF001138u || id == 0xFF00001Fu || id == 0xFF001175u ||
           id == 0xFF00107Au;
  }
  int Count(uint32_t id, int32_t flag) const {
    int n = 0;
    for (const Heard& h : heard) n += h.id == id && h.flag == flag ? 1 : 0;
    return n;
  }

  std::vector<Heard> heard;
  PaperSettings canvas;
  CanvasImageRecord pattern;
  CProjectInfo painting;
  CImage8* canvasGrain = nullptr;
  std::vector<LayerPaper> layers;
  std::vector<CImage8*> appliedGrains;
  std::vector<int32_t> appliedGrainWidths;
  int32_t current = 0;
  uint32_t currentColour = 0xFF204060u;
  uint32_t lighting = 1;
  bool refuseApply = false;
  bool refuseLayerQuery = false;
  bool answersLayers = true;
  int canvasApplied = 0;
  int layerApplied = 0;
};

// The UI manager's share: commands with their senders, errors, and the grain pane it holds.
class PaperHost : public panetest::PaneHost {
 public:
  struct Command {
    uint32_t id;
    gCCmdTarget* sender;
    CColourValue colour;
    uint32_t word;
  };
  uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget* sender) override {
    Command c{id, sender, {}, 0xFFFFFFFFu};
    if (p != nullptr && (id == 0xB2DFA1A0u || id == 0xB2DFA1B0u))
      c.colour = *static_cast<CColourValue*>(p);
    // The canvas colour travels as the value itself, the lighting as the address of its flag.
    if (id == 0xB2DFA193u) c.word = CommandValueOf(p);
    if (p != nullptr && id == 0xB2DFA194u) c.word = *static_cast<uint32_t*>(p);
    commands.push_back(c);
    return 0;
  }
  gCString GetCommandText(uint32_t id) override {
    gCString text;
    GetAppString(&text, id, 0);
    return text;
  }
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget*, uint32_t, CWidget*) override {
    auto it = panes.find(static_cast<uint32_t>(id));
    return it != panes.end() ? it->second : nullptr;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Command& c : commands) n += c.id == id ? 1 : 0;
    return n;
  }
  std::vector<Command> commands;
  std::map<uint32_t, CKV3UIBaseObject*> panes;
};

class PaperWorld : public floatingpacked::PackedFloatingWorld {
 public:
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    // The sliders' value fields are text edit widgets.
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    RegisterBrushTools();
    ASSERT_EQ(renderer_.SetUp(), 0u);
    SetCanvasRenderer(&renderer_);
    SetUiHost(&paperHost_);
    SetEngineCommandTarget(&paperEngine_);
  }
  void TearDown() override {
    paperHost_.DeleteReleased();
    SetEngineCommandTarget(&engine_);
    SetUiHost(&host_);
    SetCanvasRenderer(nullptr);
    PackedFloatingWorld::TearDown();
  }
  // The control's widget pressed, held for `ticks` of the program's loop, each 100 ms.
  int64_t HoldPress(CKV3Pane& pane, CKV2Control* control, int releaseAfter) {
    IPoint local{5, 5};
    IPoint screen = local;
    control->GetWidget()->LocalToWindow(screen);
    backend_.InjectPointerMove(screen.x, screen.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) {
      plat::AdvanceManualClock(100'000);
      if (tick - start >= releaseAfter) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    const int64_t answer =
        pane.HandleMessage(control_msg::kPress, reinterpret_cast<uint64_t>(control),
                           reinterpret_cast<uint64_t>(&local), 1);
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return answer;
  }
  // A value message from a control, as it sends it: 0xFF001048 while dragged, 0xFF001041 at the
  // release.
  static void Tell(CKV3Pane& pane, CKV2Control* control, float value, bool commit) {
    ASSERT_NE(control, nullptr);
    (void)pane.HandleMessage(commit ? 0xFF001041u : 0xFF001048u,
                             reinterpret_cast<uint64_t>(control),
                             reinterpret_cast<uint64_t>(&value), 1);
  }

  CKV3Renderer renderer_;
  PaperEngine paperEngine_;
  PaperHost paperHost_;
};

}  // namespace paperpanes
