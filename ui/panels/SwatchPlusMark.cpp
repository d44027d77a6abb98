/*
 * Greys the colour box, hangs a plus sign in it and writes the add text into the name widget; the
 * two halves run independently, so a null box or name skips just its own half.
 */
#include "ui/panels/SwatchPlusMark.h"

#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/panels/SwatchPaneIds.h"

void DressSwatchAddCell(CWidget* box, CWidget* name) {
  if (box != nullptr) {
    if (auto* coloured = dynamic_cast<CCoWidget*>(box)) (void)coloured->SetColour(0xFFAAAAAAu, 0);
    // A mask widget's resource: the panes' tree loader makes only the containers' kinds.
    CMaskWidget* plus = CMaskWidget::Create(swatch_pane_ids::kAddItem, nullptr, nullptr);
    CImage8* mask = CImage8::Get(swatch_pane_ids::kAddItem, nullptr, nullptr);
    auto* own = mask != nullptr ? new CImage8(mask->GetWidth(), mask->GetHeight()) : nullptr;
    if (plus != nullptr && own != nullptr && own->GetPixels() != nullptr &&
        ConvertImage(own, mask) == kStatusOk && plus->SetImage(own, 1, 0) == kStatusOk) {
      // Each pointer is cleared once its new owner accepts it, image to widget and then widget to
      // box, so the deletes below free just what was not handed over.
      own = nullptr;
      if (box->AddChild(plus, 0) == kStatusOk) plus = nullptr;
    }
    delete own;
    delete plus;
  }
  if (auto* text = dynamic_cast<CTxWidget*>(name)) {
    gCString add;
    GetAppString(&add, swatch_pane_ids::kAddText, 0);
    (void)text->SetText(add, 1, 0);
  }
}
