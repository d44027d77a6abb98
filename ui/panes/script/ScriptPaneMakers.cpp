/*
 * Fills the pane registry from a local table that pairs each script pane's id with a maker, so
 * that a pane can be created from its id alone. The makers are instances of one template.
 */
#include "ui/panes/script/ScriptPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/script/CKV3PlaybackControls.h"
#include "ui/panes/script/CKV3ScriptInputPane.h"
#include "ui/panes/script/CKV3ScriptPlayer.h"
#include "ui/panes/script/CKV3ScriptRecordControls.h"
#include "ui/panes/script/CKV3ScriptRecorder.h"
#include "ui/panes/script/CKV3ScriptSaver.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

// The id is ignored because the template argument already fixes the type; it is there to match
// PaneMaker. The caller receives a new object.
template <typename Pane>
CKV3UIBaseObject* MakeScriptPane(PaneId) {
  return new Pane();
}

}  // namespace

gCStatus RegisterScriptPanes() {
  const struct {
    PaneId id;
    PaneMaker maker;
  } rows[] = {
      {static_cast<PaneId>(strip_ids::kRecorder), &MakeScriptPane<CKV3ScriptRecorder>},
      {static_cast<PaneId>(strip_ids::kRecordStrip), &MakeScriptPane<CKV3ScriptRecordControls>},
      {static_cast<PaneId>(strip_ids::kSaver), &MakeScriptPane<CKV3ScriptSaver>},
      {static_cast<PaneId>(strip_ids::kPlaybackStrip), &MakeScriptPane<CKV3PlaybackControls>},
      {static_cast<PaneId>(strip_ids::kPlayer), &MakeScriptPane<CKV3ScriptPlayer>},
      {static_cast<PaneId>(input_ids::kPane), &MakeScriptPane<CKV3ScriptInputPane>},
  };
  // The first failure ends the loop and its status is returned; rows registered before it are not
  // undone here.
  for (const auto& row : rows)
    if (const gCStatus status = RegisterPaneMaker(row.id, row.maker); status != 0) return status;
  return kStatusOk;
}
