#pragma once
#include "ui/controls/CKV2Control.h"

class CWidgetEffectBase;
class CTxWidget;

// The common button of panes (kind 6): a skin built for its size, a caption from the string
// table fitted to its width, an optional icon, and a highlight (the widget's front effect 0)
// that rises to 180 while the pointer is over it. Its widget: the button (an image widget),
// caption 130301 (a text label) and icon 130303 (a mask widget); either child may be missing.
// Push buttons stamp the application's push-button time when they act, so a canvas press
// that arrives with the click is not taken for a stroke.
class CKV3PushButton : public CKV3Control {
 public:
  static constexpr uint32_t kCaptionId = 130301;
  static constexpr uint32_t kIconId = 130303;

  CKV3PushButton();

  // The id names the caption string and the icon; 0 takes the caption of the widget's own id
  // and hides the icon. Always 0.
  gCStatus Attach(uint32_t resourceId) override;
  // The skin for the widget's size, shared through image pool 1 by name.
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus ResetState() override;
  gCStatus RebuildImages(uint32_t redraw) override { return BuildImages(redraw); }
  gCStatus SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw) override;
  gCStatus ClearPressed() override { return ClearPressedState(); }
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  // Tints the highlight: a colour of saturation or lightness below 0.2 gives grey 0xFFD0D0D0
  // with blend mode 5, others the colour itself with blend mode 27.
  gCStatus SetColour(const uint32_t* colour) override;

  gCStatus SetCaptionFitted(const gCString& text, uint32_t redraw);
  gCStatus SetIconFrame(int32_t index, uint32_t redraw);

  void SetAlternateSkin(uint32_t on) { alternateSkin_ = on; }
  uint32_t GetAlternateSkin() const { return alternateSkin_; }
  void SetBuildSkin(uint32_t on) { buildSkin_ = on; }
  uint32_t GetOrientation() const { return orientation_; }
  CWidgetEffectBase* GetHighlight() const { return highlight_; }

  // The cache name of a skin: "CKV3PushButton_<w>x<h>", with "_alt" for the alternate
  // 40-pixel skin, which would otherwise share the plain skin's name.
  static gCString SkinCacheName(int32_t width, int32_t height, bool alternate);
  // The skin image id for a size, or 0 for a size without one.
  static uint32_t SkinFor(int32_t width, int32_t height, bool alternate);

  // The shared body of the family's SetEnabled: opacity 255 and tracking, or 128 and the
  // released look.
  static gCStatus SetEnabledDimmed(CKV2Control& control, uint32_t enabled, uint32_t apply,
                                   uint32_t redraw);

  // The skin routines of dialogs: a decoration child (widget 130048) over a widget, drawn
  // from image 130049 keeping its corners.
  static gCStatus AttachIconWidget(CWidget* parent);
  static gCStatus SetIconImage(CWidget* parent);

  static gCStatus OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnRightDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnHeartbeat(void* context, CWidget* widget);

 protected:
  explicit CKV3PushButton(ControlKind kind);

 private:
  CTxWidget* Caption() const;
  // The y of a fitted caption by its final size; other sizes keep their place.
  static void PlaceFittedCaption(CTxWidget* caption);
  void AttachIcon(uint32_t resourceId);

  float rest_ = 0.0f;
  float hover_ = 180.0f;
  CWidgetEffectBase* highlight_ = nullptr;
  uint32_t alternateSkin_ = 0;
  uint32_t orientation_ = 1;
  uint32_t buildSkin_ = 1;
};
