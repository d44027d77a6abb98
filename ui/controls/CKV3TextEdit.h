#pragma once
#include "ui/controls/CKV2Control.h"

class CTxEdWidget;

// A text edit control (kind 10): frames the single-line edit field (child 130502) with a skin
// made for the control's size and gives the field its text colour. Typing and committing are
// the field's own; owners that need more hook the field's callbacks.
class CKV3TextEdit : public CKV3Control {
 public:
  static constexpr uint32_t kFieldId = 130502;

  CKV3TextEdit();

  // Always 0.
  gCStatus Attach(uint32_t argument) override;
  // Skins for 24- and 30-pixel heights, shared through image pool 1 by name; any other height
  // keeps the widget resource's image.
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }

  // A copy of the field's text; empty without a field.
  gCString& GetText(gCString& out) const;
  CTxEdWidget* Field() const;
};
