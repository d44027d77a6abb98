#pragma once
// The adjustment dialogs' world: the dialogs' own packed trees on the headless backend, a real
// painting of two paint layers on a real canvas with the real undo journal and renderer, the
// adjustments' journal peers, a script recorder, and an engine that hands the apply messages
// to the dialogs as the UI manager does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AdjustTestSupport.h"
#include "DialogTestSupport.h"
#include "engine/backbone/UndoTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImNav.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/AdjustmentUndoPeers.h"
#include "ui/panes/CAdjustmentDlgBase.h"

namespace adjdlg {

inline CCanvas*& TheCanvas() {
  static CCanvas* canvas = nullptr;
  return canvas;
}
inline CCanvas* CurrentCanvas() { return TheCanvas(); }
inline adjtest::LineRecorder*& TheScript() {
  static adjtest::LineRecorder* script = nullptr;
  return script;
}
inline EngineScriptManager* CurrentScript() { return TheScript(); }

// The engine as the dialogs meet it: the canvas on request, the apply messages handed to every
// dialog (as the UI manager hands them to every UI object), the whole-canvas render, and the
// conversion of a layer, whose answer the test picks.
class AdjustEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    if (id == kMsgGetCanvas && b != 0) {
      *reinterpret_cast<CCanvas**>(b) = TheCanvas();
      return 0;
    }
    if ((id == kMsgApplyColourAdjust || id == kMsgApplyBlur || id == kMsgApplyNoise) && route) {
      for (gCCmdTarget* dialog : dialogs) (void)dialog->HandleMessage(id, a, b, flag);
      return 0;
    }
    if (id == adjust_ids::kMsgCanvasRenderAll && TheCanvas() != nullptr) {
      CCanvas* canvas = TheCanvas();
      canvas->ResetDirtyRows();
      if (CanvasRenderer* renderer = GetCanvasRenderer())
        (void)renderer->RenderTiles(canvas->GetDisplayImage(), canvas, 1, 0, kRenderAllLayers,
                                    nullptr, 0);
      return 0;
    }
    if (id == 0xFF001174u && b != 0 && currentHue >= 0.0f) {  // the current colour
      reinterpret_cast<CColourValue*>(b)->hue = currentHue;
      return 0;
    }
    if (id == adjust_ids::kMsgConvertToPaint) {
      converted.push_back(static_cast<int32_t>(b));
      return convertAnswer;
    }
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  std::vector<uint32_t> heard;
  std::vector<gCCmdTarget*> dialogs;
  std::vector<int32_t> converted;
  int64_t convertAnswer = 0;
  float currentHue = -1.0f;  // below 0: the query fails
  bool route = true;
};

class AdjustDialogWorld : public dialogtest::DialogWorld {
 public:
  static constexpr int32_t kCanvasW = 240;
  static constexpr int32_t kCanvasH = 180;

  void SetUp() override {
    DialogWorld::SetUp();
    Strings(
        "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n122120 \"t\" \"Blur\"\n"
        "122121 \"t\" \"Adjust Colour\"\n122122 \"t\" \"Add Noise\"\n"
        "3000000400 \"b\" \"Brightness\"\n3000000401 \"c\" \"Contrast\"\n"
        "3000000402 \"s\" \"Saturation\"\n3000000403 \"h\" \"Hue shift\"\n"
        "3000000404 \"f\" \"Flatten\"\n3000000405 \"z\" \"Colourize\"\n"
        "3000000406 \"r\" \"Radius\"\n3000000271 \"px\" \"px|Pixels|px\"\n"
        "3000000769 \"a\" \"Amount\"\n3000000770 \"g\" \"Gaussian\"\n"
        "3000000771 \"m\" \"Monochrome\"\n3000000272 \"p\" \"%\"\n"
        "3000000486 \"t\" \"Convert to paint\"\n"
        "3000000487 \"q\" \"Only paint layers can be adjusted.@Convert this layer?\"\n");
    dialogHost_.transitions = 0;
    dialogHost_.tint = 0xFF5C9AD8u;
    painting_ = std::make_unique<undotest::Painting>(kCanvasW, kCanvasH, "pp");
    TheCanvas() = &painting_->canvas;
    // Without the program's light map the lit surface would show black.
    renderer_.SetLighting(0);
    SetCanvasRenderer(&renderer_);
    target_ = std::make_unique<CanvasAdjustmentTarget>(&CurrentCanvas);
    peers_ = std::make_unique<AdjustmentUndoPeers>(target_.get());
    script_.state = 0;
    TheScript() = &script_;
    SetAdjustmentScriptSource(&CurrentScript);
    SetEngineCommandTarget(&engine_);
    PaintLayer();
    Render();
  }
  void TearDown() override {
    SetAdjustmentScriptSource(nullptr);
    TheScript() = nullptr;
    peers_.reset();
    target_.reset();
    SetCanvasRenderer(nullptr);
    TheCanvas() = nullptr;
    painting_.reset();
    DialogWorld::TearDown();
  }

  // Layer 1: a colour field with a translucent band and an empty corner.
  void PaintLayer() {
    for (int32_t y = 0; y < kCanvasH; ++y) {
      for (int32_t x = 0; x < kCanvasW; ++x) {
        if (x > 200 && y > 140) continue;
        const uint32_t alpha = (y >= 60 && y < 80) ? 0x80u : 0xFFu;
        const uint32_t colour = (alpha << 24) | (uint32_t(x) << 16) | (uint32_t(y + 40) << 8) |
                                uint32_t((x * 3 + y) & 0xFF);
        painting_->Fill(1, {x, y, x + 1, y + 1},
                        undotest::Cell(colour, uint16_t((x + y) & 0x7F), 3, 0));
      }
    }
  }
  void Render() {
    CCanvas& canvas = painting_->canvas;
    canvas.ResetDirtyRows();
    ASSERT_EQ(renderer_.RenderTiles(canvas.GetDisplayImage(), &canvas, 1, 0, kRenderAllLayers,
                                    nullptr, 0),
              kStatusOk);
  }
  CLayer* Layer(int32_t i = 1) { return painting_->Paint(i); }
  std::vector<uint64_t> State() { return painting_->State(); }
  std::vector<uint32_t> Display() {
    std::vector<uint32_t> out;
    CImNav nav(painting_->canvas.GetDisplayImage());
    if (!nav.IsLocked()) return out;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
    return out;
  }
  // Makes the dialog, lets the engine hand it the apply messages, and opens it on the layer.
  template <typename Dialog>
  std::unique_ptr<Dialog> Opened(int32_t layer = 1, gCStatus* opened = nullptr) {
    auto dialog = Make<Dialog>();
    if (!dialog) return nullptr;
    engine_.dialogs.push_back(dialog.get());
    const gCStatus status = dialog->Open(0, 1, static_cast<uint64_t>(layer), nullptr);
    if (opened != nullptr) *opened = status;
    return dialog;
  }
  void Forget(gCCmdTarget* dialog) { std::erase(engine_.dialogs, dialog); }
  // The user's change of a control, as the control tells its dialog.
  void Change(CAdjustmentDlgBase& dialog, uint32_t controlId, float value) {
    CKV2Control* control = dialog.FindControl(controlId);
    ASSERT_NE(control, nullptr) << controlId;
    (void)dialog.HandleMessage(adjust_ids::kMsgControlValueChanged,
                               reinterpret_cast<uint64_t>(control),
                               reinterpret_cast<uint64_t>(&value), 1);
  }
  void Select(const IRect& rect, uint16_t inside, uint16_t outside) {
    CImage16* mask = painting_->canvas.GetSelectionMask();
    ASSERT_NE(mask, nullptr);
    CImNav16 nav(mask);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        nav.Row(y)[x] = in ? inside : outside;
      }
    painting_->canvas.SetSelectionOn(1);
  }

  std::unique_ptr<undotest::Painting> painting_;
  CKV3Renderer renderer_;
  std::unique_ptr<CanvasAdjustmentTarget> target_;
  std::unique_ptr<AdjustmentUndoPeers> peers_;
  adjtest::LineRecorder script_;
  AdjustEngine engine_;
};

}  // namespace adjdlg
