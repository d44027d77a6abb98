#include "engine/tools/brushes/BrushRegistry.h"

#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/PaintTube.h"

void RegisterBrushTools() {
  // Ids of the tool range that make a tool: registration cannot fail.
  (void)RegisterTool(kToolOilPaint, COilPaintNew::Make);
  (void)RegisterTool(kToolTube, CTubeNew::Make);
}
