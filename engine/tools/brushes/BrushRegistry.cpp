/*
 * Ties tool ids to the static Make functions that construct the tools, for the painting brushes as
 * well as the sampler, fill, text, move, rotate and zoom tools, so that the factory can create a
 * tool from its id alone.
 */
#include "engine/tools/brushes/BrushRegistry.h"

#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/FeltPen.h"
#include "engine/tools/brushes/FillTool.h"
#include "engine/tools/brushes/GlitterGun.h"
#include "engine/tools/brushes/GloopPen.h"
#include "engine/tools/brushes/InkPen.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/PaintRoller.h"
#include "engine/tools/brushes/PaintTube.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/brushes/SampleTool.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/utility/TextTool.h"
#include "engine/tools/utility/ViewTools.h"

// Hands over function pointers only, so no tool is constructed here and the order of the lines
// carries no dependency between tools. A new tool needs its header included above, an id from
// ToolIds.h and one line here. The status is dropped on purpose, so an id outside the factory's
// range would go unnoticed at this point.
void RegisterBrushTools() {
  // Ids of the tool range that make a tool: registration cannot fail.
  (void)RegisterTool(kToolOilPaint, COilPaintNew::Make);
  (void)RegisterTool(kToolPencil, CPencilNew::Make);
  (void)RegisterTool(kToolCrayon, CCrayonNew::Make);
  (void)RegisterTool(kToolPen, CPenNew::Make);
  (void)RegisterTool(kToolEraser, CEraserNew::Make);
  (void)RegisterTool(kToolTube, CTubeNew::Make);
  (void)RegisterTool(kToolPaintRoller, CPaintRoller::Make);
  (void)RegisterTool(kToolWaterColour, CWaterColour::Make);
  (void)RegisterTool(kToolInkPen, CInkPen::Make);
  (void)RegisterTool(kToolPaletteKnife, CPaletteKnifeNew::Make);
  (void)RegisterTool(kToolSampler, CSampleTool::Make);
  (void)RegisterTool(kToolFill, CFillTool::Make);
  (void)RegisterTool(kToolAirBrush, CAirBrushNew::Make);
  (void)RegisterTool(kToolCloneBrush, CCloneBrush::Make);
  (void)RegisterTool(kToolGlitter, CGlitterGun::Make);
  (void)RegisterTool(kToolGloopPen, CGloopPen::Make);
  (void)RegisterTool(kToolMove, CMoveTool::Make);
  (void)RegisterTool(kToolRotate, CRotateTool::Make);
  (void)RegisterTool(kToolZoom, CZoomTool::Make);
  (void)RegisterTool(kToolText, CTextTool::Make);
}
