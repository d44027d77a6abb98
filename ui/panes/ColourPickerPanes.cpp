/*
 * Pairs four colour pane ids with functions that create the panes, and registers the pairs in
 * turn.
 */
#include "ui/panes/ColourPickerPanes.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/CKV2CustomColour.h"
#include "ui/panes/CKV3FloatingColourPicker.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace {

// Each pane type gets its own plain function whose address serves as a PaneMaker; the id is
// ignored.
template <typename Pane>
CKV3UIBaseObject* Make(PaneId) {
  return new Pane();
}

}  // namespace

gCStatus RegisterColourPickerPanes() {
  const struct {
    PaneId id;
    PaneMaker maker;
  } rows[] = {
      {static_cast<PaneId>(precise_ids::kPane), &Make<CKV3PreciseColourPane>},
      {static_cast<PaneId>(floating_precise_ids::kPane), &Make<CKV3FloatingPreciseColourPane>},
      {static_cast<PaneId>(floating_picker_ids::kPane), &Make<CKV3FloatingColourPicker>},
      {static_cast<PaneId>(custom_colour_ids::kPane), &Make<CKV2CustomColour>},
  };
  // Stops at the first failure and returns its status; earlier rows are not withdrawn here.
  for (const auto& row : rows)
    if (const gCStatus status = RegisterPaneMaker(row.id, row.maker); status != 0) return status;
  return kStatusOk;
}
