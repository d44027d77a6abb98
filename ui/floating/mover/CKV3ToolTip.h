#pragma once
#include <cstdint>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/PointRect.h"
#include "ui/panes/CKV3Pane.h"

class CTxWidget;
class CWidget;

namespace tooltip_ids {
inline constexpr uint32_t kPane = 128400;
inline constexpr uint32_t kFrame = 128041;
inline constexpr uint32_t kText = 128402;
}  // namespace tooltip_ids

// The one-line help beside the pointer. The UI manager makes one on the first request and
// opens it with the text; the tip closes itself once the pointer has moved 5 pixels from where
// it appeared, and a new text while it shows moves it to the pointer. Its window never takes a
// press: what it covers does. Main thread only.
class CKV3ToolTip : public CKV3Pane, public ToolTipText {
 public:
  CKV3ToolTip();
  ~CKV3ToolTip() override = default;

  // 24 without the frame or the text child.
  gCStatus BuildContents(uint64_t creationParameter) override;
  // `openParameter` points to the text; 2 without one.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnClose() override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  void SetToolTipText(const gCString& text) override { (void)SetText(text, 1); }

  gCStatus SetText(const gCString& text, uint32_t redraw);
  // The frame's heartbeat, also run by the main backdrop's: closes the tip once the pointer has
  // moved, and takes itself off when the tip no longer shows.
  static gCStatus Track(void* pane, CWidget* widget);

  // ---- State read by tests ----
  bool IsShown() const { return shown_ != 0; }
  // Whether Track is the frame's heartbeat.
  bool IsTracking() const { return tracking_; }
  IPoint GetPointerAtText() const { return pointer_; }
  CWidget* GetFrameChild() const { return frameChild_; }
  CTxWidget* GetTextChild() const { return text_; }

 private:
  CWidget* frameChild_ = nullptr;
  CTxWidget* text_ = nullptr;
  IPoint pointer_{};
  uint32_t shown_ = 0;
  bool tracking_ = false;
};
