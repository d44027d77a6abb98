#pragma once
#include <cstdint>

#include "ui/panes/CKV3ControlPane.h"

class CImage;
class CKV4Slider;

// The tracing panel: a thumbnail of the picture laid over the canvas to trace from, its opacity
// slider and buttons that show or hide it, transform it on the canvas and open its menu. The
// tracing manager keeps the picture; the panel asks for it and follows its notices.
class CKV3TracingPane : public CKV3ControlPane {
 public:
  CKV3TracingPane();
  ~CKV3TracingPane() override;

  // Without a saved place: at the pointer, as the reference images panel.
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;

  // Null asks the tracing manager for its picture.
  void UpdateThumbnail(const CImage* image, bool ask, uint32_t redraw);
  // -1 asks the tracing manager for its opacity.
  void UpdateOpacitySlider(float value, uint32_t redraw);
  void UpdateShowButton(uint32_t redraw);
  // All ones asks the tracing manager for its scale mode.
  void UpdateTransformButton(uint32_t mode, uint32_t redraw);

  CKV4Slider* GetSlider() const { return slider_; }

 private:
  CKV4Slider* slider_ = nullptr;
};
