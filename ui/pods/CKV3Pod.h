#pragma once
#include <cstdint>

#include "framework/core/gCString.h"
#include "ui/controls/CKV3PushButton.h"

class CTxWidget;

// A small push button on the edge of the main window that stands for a collapsed panel or
// pop-up. Its widget may hold a caption (109013) and an icon (109012); the kinds with a live
// face (PodKinds.h) find it in RefreshFace. The pod manager owns every pod, is its owner as a
// control and decides what its presses and clicks do. Main thread only.
class CKV3Pod : public CKV3PushButton {
 public:
  CKV3Pod();

  // The pod's set-up, called once after the widget, owner and control id are set: the press
  // callbacks, the tinted highlight, the fitted caption, the icon (0 for none), the face, the
  // skin. The skin's answer.
  gCStatus Attach(uint32_t iconImageId) override;
  // The skin for the widget's size, shared by every pod of that size through image pool 1.
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus RebuildImages(uint32_t redraw) override { return BuildImages(redraw); }
  // Fills the face from the state the pod stands for; 0 here.
  virtual gCStatus RefreshFace(uint32_t iconImageId);
  // The pod's panel opened (1) or closed (0); 0 here.
  virtual gCStatus OnPanelToggled(uint32_t opening);

  // Off: the pod shows its widget's own image.
  void SetSkinImages(uint32_t on) { skinImages_ = on; }
  CWidget* GetFace() const { return face_; }
  // The pod's widgets went with their container: the pod keeps no pointer to them.
  void ForgetWidgets() {
    SetWidget(nullptr);
    face_ = nullptr;
  }
  CTxWidget* GetCaption() const;

  // "CKV4Pod_<w>x<h>".
  static gCString SkinCacheName(int32_t width, int32_t height);
  // 109058 for pods 30 pixels high, 109057 for every other height.
  static uint32_t SkinFor(int32_t height);
  // While the caption is wider than `room` and its font above 9 points, the font shrinks by half
  // a point, at most 12 times; then its top goes to 4 (9 or 10 points), 3 (11) or 2.
  static void FitCaption(CTxWidget* caption, int32_t room);

 protected:
  // A question to the engine without the flag; the value stays as it was when nobody answers.
  int64_t AskEngine(uint32_t id, void* value);
  CWidget* face_ = nullptr;

 private:
  void AttachHighlight();
  void SetCaptionText();
  void AttachIconImage(uint32_t iconImageId);
  uint32_t skinImages_ = 1;
};
