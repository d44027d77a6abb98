/*
 * Puts the layout's origin at the application's pointer, or at 0,0 when there is no application,
 * and clears the area mode.
 */
#include "ui/panels/SidePanelPlacement.h"

#include "framework/core/PointRect.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/WidgetTypes.h"

gCStatus PlaceSidePanelAtPointer(WidgetLayout& layout, uint32_t& areaMode) {
  IPoint pointer{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
  layout.x = static_cast<float>(pointer.x);
  layout.y = static_cast<float>(pointer.y);
  areaMode = 0;
  return 2;
}
