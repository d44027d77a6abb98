/*
 * Ties the ids of the dialog panes to functions that create them, so that a pane can be made from
 * its id alone. The table is local to the call; its ids and function pointers are handed on one
 * row at a time.
 */
#include "ui/panes/DialogPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/CBlurDlg.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CEULAPrompt.h"
#include "ui/panes/CKV2Busy.h"
#include "ui/panes/CKV2Progress.h"
#include "ui/panes/CKV3About.h"
#include "ui/panes/CKV3YesNoDialog.h"
#include "ui/panes/CMLStringPrompt.h"
#include "ui/panes/CSavePrompt.h"
#include "ui/panes/CSimpleNoiseDialog.h"
#include "ui/panes/CStringPrompt.h"

namespace {
// Needs a default constructor for each pane type, since the id is not passed on. The new pane is
// returned as a raw pointer, so the caller takes it over.
template <typename Pane>
CKV3UIBaseObject* DialogPaneMakersMake(PaneId) {
  return new Pane();
}
}  // namespace

gCStatus RegisterDialogPaneMakers() {
  struct Entry {
    PaneId id;
    PaneMaker maker;
  };
  const Entry entries[] = {
      {static_cast<PaneId>(kYesNoDialogId), &DialogPaneMakersMake<CKV3YesNoDialog>},
      {static_cast<PaneId>(kStringPromptId), &DialogPaneMakersMake<CStringPrompt>},
      {static_cast<PaneId>(kMLStringPromptId), &DialogPaneMakersMake<CMLStringPrompt>},
      {static_cast<PaneId>(kSavePromptId), &DialogPaneMakersMake<CSavePrompt>},
      {static_cast<PaneId>(kBusyPaneId), &DialogPaneMakersMake<CKV2Busy>},
      {static_cast<PaneId>(kProgressPaneId), &DialogPaneMakersMake<CKV2Progress>},
      {static_cast<PaneId>(kLicencePaneId), &DialogPaneMakersMake<CEULAPrompt>},
      {static_cast<PaneId>(kAboutPaneId), &DialogPaneMakersMake<CKV3About>},
      {static_cast<PaneId>(adjust_ids::kBlurPane), &DialogPaneMakersMake<CBlurDlg>},
      {static_cast<PaneId>(adjust_ids::kColourPane), &DialogPaneMakersMake<CContrastDlg>},
      {static_cast<PaneId>(adjust_ids::kNoisePane), &DialogPaneMakersMake<CSimpleNoiseDialog>},
  };
  // The first failing status ends the loop and is returned. Rows before it have been registered by
  // then, and those after it are not tried.
  for (const Entry& entry : entries)
    if (const gCStatus status = RegisterPaneMaker(entry.id, entry.maker); status != 0)
      return status;
  return 0;
}
