/*
 * Waits out a right press in a nested loop, then asks the installed shower for a menu. Ticking the
 * application may delete the control or the row, so a life token and a widget watch are tested
 * before either is used again.
 */
#include "ui/controls/ControlRightMenu.h"

#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlPopupMenu.h"

bool RunRowRightPress(CKV2Control* control, CWidget* row, uint32_t listId, int32_t current) {
  CAppBase* app = GetApp();
  if (app == nullptr || row == nullptr) return true;
  const CLifeToken alive(&control->Life());
  {
    const CWidgetWatch watch(row);
    const int32_t depth = CBackdrop::GetCaptureDepth();
    (void)CBackdrop::PushCapture(row);  // a full stack leaves the wait uncaptured
    while (app->IsSecondaryDown() != 0 && app->IsQuitting() == 0) {
      (void)app->TickOnce();  // a failed tick is the application's to report
      if (!alive.Alive() || !watch.Alive()) break;
    }
    // Going back to the recorded depth also works when the push failed.
    CBackdrop::PopCaptureTo(depth);
    if (!alive.Alive() || !watch.Alive()) return alive.Alive();
  }
  IPoint at;
  app->GetPointerPosition(at);
  // The pointer must be in the parent's coordinates for the test against the bounds, whose four
  // edges count as inside.
  row->WindowToLocal(at);
  row->LocalToParent(at);
  const IRect& bounds = row->GetContentBounds();
  if (at.x < bounds.left || at.x > bounds.right || at.y < bounds.top || at.y > bounds.bottom ||
      listId == 0) {
    return true;
  }
  CTextList* list = CTextList::Get(listId, nullptr, nullptr, nullptr);
  if (list == nullptr) return true;
  ControlMenuRequest request;
  request.list = list;
  request.menuId = listId;
  // An index outside the list leaves the request's default, 0xFFFFFFFF.
  if (current >= 0 && current < list->Count()) request.checkedValue = list->GetValue(current);
  request.owner = control;
  (void)GetControlMenuShower()->ShowMenu(request);  // a menu that cannot open shows nothing
  return alive.Alive();
}
