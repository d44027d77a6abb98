#pragma once
// The text layer tests' world: the rich-text world's fonts (DejaVu by file), scripted
// application, manual clock and memory clipboard, a real canvas with its view, layer manager and
// undo journal, an engine host that names that canvas, and the text layer's hooks installed over
// whatever stood before (put back afterwards).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SelectionTestSupport.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "tests/framework/textwidgets/RichTextWidgetTestSupport.h"

namespace texttest {

class TextEngine final : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue*) override {}
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint* size) override {
    if (!canvas) return false;
    *size = {canvas->GetWidth(), canvas->GetHeight()};
    return true;
  }
  CCanvas* GetDocumentCanvas() override { return canvas; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  CanvasTool* GetCurrentTool() override { return tool; }
  CCanvas* canvas = nullptr;
  CanvasTool* tool = nullptr;
};

class TextLayerWorld : public richtexttest::RichTextWorld {
 protected:
  void SetUp() override {
    richtexttest::RichTextWorld::SetUp();
    content_ = GetLayerContentHost();
    canvasContent_ = GetCanvasContentHost();
    pen_ = GetCanvasPenHost();
    overlays_ = GetCanvasViewOverlayHost();
    files_ = GetTextLayerFileHost();
    InstallTextLayerHooks();
    painting_ = std::make_unique<seltest::Painting>(200, 120, 200, 120);
    engine_.canvas = &painting_->canvas;
    SetLayerEngineHost(&engine_);
  }
  void TearDown() override {
    painting_.reset();
    SetLayerEngineHost(nullptr);
    SetLayerContentHost(content_);
    SetCanvasContentHost(canvasContent_);
    SetCanvasPenHost(pen_);
    SetCanvasViewOverlayHost(overlays_);
    SetTextLayerFileHost(files_);
    richtexttest::RichTextWorld::TearDown();
  }

  // A text layer added above the paint layer, sized to the canvas, holding the document.
  CTextLayer* AddText(const CRichText* doc = nullptr) {
    CLayerManager& layers = painting_->Layers();
    EXPECT_EQ(layers.InsertLayer(layers.GetLayerCount(), kLayerText), kStatusOk);
    auto* text = dynamic_cast<CTextLayer*>(layers.GetLayer(layers.GetLayerCount() - 1));
    EXPECT_NE(text, nullptr);
    if (!text) return nullptr;
    if (text->GetWidth() == 0) {
      EXPECT_EQ(text->SetSize(200, 120), kStatusOk);
    }
    if (doc) {
      EXPECT_EQ(text->Editor().SetDocument(*doc, 0), kStatusOk);
    }
    return text;
  }

  seltest::Painting& P() { return *painting_; }
  TextEngine engine_;

 private:
  std::unique_ptr<seltest::Painting> painting_;
  LayerContentHost* content_ = nullptr;
  CanvasContentHost* canvasContent_ = nullptr;
  CanvasPenHost* pen_ = nullptr;
  CanvasViewOverlayHost* overlays_ = nullptr;
  TextLayerFileHost* files_ = nullptr;
};

}  // namespace texttest
