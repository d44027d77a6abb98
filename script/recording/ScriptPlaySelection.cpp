// The selection, gradient, fill-texture and tool-effect commands played back. The polygon and
// the gradient only set up what their points block needs; the block's reader applies them.
#include "engine/backbone/core/EngineMessages.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/base/TextureFillDef.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

constexpr int32_t kSelectionToolId = 4922;
constexpr int32_t kPointsArrayBlock = 7;

// The engine answers through the request itself: it is handed the address, and the tool is read
// back from the same record. The status of the message is dropped, so a null pointer is the one
// sign that no tool was found. The callers then return kStatusOk, which skips the command and lets
// the script go on.
CToolBase* AskSelectionTool() {
  FindToolRequest request;
  request.toolId = kSelectionToolId;
  (void)scriptplay::AskEngine(scriptplay::msg::kFindTool, 0, scriptplay::Param(&request));
  return static_cast<CToolBase*>(request.tool);
}

// The points block of a polygon or gradient: its own named scope, read as a points array.
gCStatus OpenPointsBlock(CScriptManager& manager, const char16_t* operation) {
  gCString name(operation);
  if (manager.blockOperation.Assign(name) != kStatusOk) return kStatusNoMemory;
  const gCStatus pushed = manager.context.frame.PushScope(name);
  if (pushed != kStatusOk) return pushed;
  // Written only after the push has succeeded, so that the id goes with the new scope; a failed
  // push returns before this line.
  manager.context.frame.current.blockId = kPointsArrayBlock;
  return kStatusOk;
}

}  // namespace

// The corners are read as plain pairs and mapped in a second pass, once the whole line has been
// read without failure. Reading stops at the first field that fails, and then nothing is selected.
gCStatus PlaySelectionQuad(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t mode = 0;
  gCStatus status = fields.UInt(u"Mode:", &mode);
  static constexpr const char16_t* kCorners[] = {u"PtA:", u"PtB:", u"PtC:", u"PtD:"};
  FPoint corners[4];
  for (int k = 0; k < 4 && status == kStatusOk; ++k) {
    // A corner that the line does not give stays at (0, 0) and is mapped from there.
    corners[k] = {0.0f, 0.0f};
    status = fields.RealPair(kCorners[k], &corners[k].x, &corners[k].y);
  }
  if (status != kStatusOk) return status;
  // Every corner is mapped, a missing one too: the recorder always writes all four.
  for (FPoint& corner : corners) manager.ApplyPlaybackTransform(corner);
  CToolBase* tool = AskSelectionTool();
  return tool ? GetScriptInterfaceHost()->SelectQuad(tool, corners, mode) : kStatusOk;
}

// The three kinds of value reach the playing canvas in different ways: the centre is mapped as a
// point, the radii are lengths and take only the size factor, and the rotation has the playback
// rotation added. With a factor of 2 and a playback rotation of 15, a long radius of 50 becomes
// 100 and a rotation of 10 becomes 25.
gCStatus PlaySelectionEllipse(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t mode = 0;
  FPoint centre{0.0f, 0.0f};
  float longRadius = 0.0f, shortRadius = 0.0f, rotation = 0.0f;
  gCStatus status = fields.UInt(u"Mode:", &mode);
  if (status == kStatusOk) status = fields.MappedPoint(u"Loc:", &centre);
  if (status == kStatusOk) status = fields.Real(u"LongRad:", &longRadius);
  if (status == kStatusOk) status = fields.Real(u"ShortRad:", &shortRadius);
  if (status == kStatusOk) status = fields.Real(u"Rot:", &rotation);
  if (status != kStatusOk) return status;
  const float factor = scriptplay::SizeFactor(manager);
  longRadius *= factor;
  shortRadius *= factor;
  rotation += manager.scriptState.transform.rotation;
  CToolBase* tool = AskSelectionTool();
  if (!tool) return kStatusOk;
  return GetScriptInterfaceHost()->SelectEllipse(tool, centre, longRadius, shortRadius, rotation,
                                                 mode);
}

// Only the clicked point and the mode are recorded, so the selected area is worked out anew from
// the image as it stands during playback.
gCStatus PlaySelectionMagicWand(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t mode = 0;
  FPoint point{0.0f, 0.0f};
  gCStatus status = fields.UInt(u"Mode:", &mode);
  if (status == kStatusOk) status = fields.MappedPoint(u"Loc:", &point);
  if (status != kStatusOk) return status;
  CToolBase* tool = AskSelectionTool();
  return tool ? GetScriptInterfaceHost()->SelectMagicWand(tool, point, mode) : kStatusOk;
}

gCStatus PlaySelectionPan(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  FPoint offset{0.0f, 0.0f};
  // The offset is a distance, not a position, so it is read as a plain pair and scaled, without
  // the mapping that a point gets. With a factor of 1.5, (10, -4) becomes (15, -6).
  const gCStatus status = fields.RealPair(u"Off:", &offset.x, &offset.y);
  if (status != kStatusOk) return status;
  const float factor = scriptplay::SizeFactor(manager);
  offset.x *= factor;
  offset.y *= factor;
  CCanvas* canvas = scriptplay::AskCanvas();
  // Without a canvas the command is cancelled, unlike the selection commands above, which pass
  // over a missing tool with kStatusOk.
  if (!canvas) return kStatusCancelled;
  (void)GetScriptInterfaceHost()->OffsetSelectionMask(canvas, offset);
  return kStatusOk;
}

gCStatus PlaySelectionPolygon(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // Mode and count are kept on the manager because the points come in later lines, after this call
  // has returned. Both are reset first, so that a line that fails or lacks a field does not leave
  // the values of the polygon before it.
  manager.pendingPolygonCount = 0;
  manager.pendingPolygonMode = 0;
  gCStatus status = fields.UInt(u"Mode:", &manager.pendingPolygonMode);
  if (status == kStatusOk) status = fields.UInt(u"PointCount:", &manager.pendingPolygonCount);
  // A line without "Points:" ends here with the mode and count stored, but with no block opened
  // and the old points still in place.
  if (status != kStatusOk || !fields.Has(u"Points:")) return status;
  if (!fields.OpensBlock(u"Points:")) return kStatusBadParameter;
  (void)manager.polygonPoints.RemoveAll();
  return OpenPointsBlock(manager, u"Selection Polygon");
}

gCStatus PlayCurrentGradient(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  manager.pendingGradient.Clear();
  manager.announcedColourPoints = 0;
  manager.announcedAlphaPoints = 0;
  gCString name;
  // Read after Clear, so a line without "Smooth:" keeps the value of a cleared gradient and not
  // that of the last one played.
  float smoothness = manager.pendingGradient.GetSmoothness();
  gCStatus status = fields.String(u"Name:", &name);
  if (status == kStatusOk) status = fields.Real(u"Smooth:", &smoothness);
  if (status == kStatusOk)
    status = fields.UInt(u"ColourPointCount:", &manager.announcedColourPoints);
  if (status == kStatusOk) status = fields.UInt(u"AlphaPointCount:", &manager.announcedAlphaPoints);
  if (status != kStatusOk) return status;
  if (manager.pendingGradient.SetName(name) != kStatusOk) return kStatusNoMemory;
  // A recorded value outside 0 to 1 is brought to the nearer end: 1.4 is stored as 1.0.
  manager.pendingGradient.SetSmoothness(scriptplay::Limit(smoothness, 0.0f, 1.0f));
  if (!fields.Has(u"Points:")) return kStatusOk;
  if (!fields.OpensBlock(u"Points:")) return kStatusBadParameter;
  return OpenPointsBlock(manager, u"Gradient");
}

// A texture comes in one of two ways. With a name alone, a record holding just that name goes to
// the engine at once; with an "Image:" block, the name waits on the manager while the data block
// is opened and read.
gCStatus PlayCurrentFillTexture(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  manager.pendingFillTextureName = gCString();
  const gCStatus status = fields.String(u"Name:", &manager.pendingFillTextureName);
  if (status != kStatusOk) return status;
  if (!fields.Has(u"Image:")) {
    // This record lives on the stack and the engine gets its address, so the pointer is good only
    // until the message returns.
    TextureFillDef texture;
    if (texture.name.Assign(manager.pendingFillTextureName) != kStatusOk) return kStatusNoMemory;
    (void)scriptplay::ToEngine(scriptplay::msg::kFillTexture, 0, scriptplay::Param(&texture));
    return kStatusOk;
  }
  if (!fields.OpensBlock(u"Image:")) return kStatusBadParameter;
  return scriptplay::OpenDataBlock(manager, u"FillTexture Image");
}

gCStatus PlayToolSettingEffect(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  int32_t input = 0, tool = 0, property = 0;
  float effect = 0.0f;
  gCStatus status = fields.Int(u"Input:", &input);
  if (status == kStatusOk) status = fields.Int(u"ToolID:", &tool);
  if (status == kStatusOk) status = fields.Int(u"ToolProp:", &property);
  if (status == kStatusOk) status = fields.Real(u"Effect:", &effect);
  // A tool or property of 0, which is also the starting value when the label is missing, makes the
  // command do nothing and still succeed. An input of 0 is accepted.
  if (status != kStatusOk || tool == 0 || property == 0) return status;
  ToolModifierValue record;
  record.toolId = static_cast<uint32_t>(tool);
  record.list = static_cast<uint32_t>(input);
  record.propertyId = static_cast<uint32_t>(property);
  record.amount = effect;
  (void)scriptplay::ToEngine(scriptplay::msg::kToolEffect, 0, scriptplay::Param(&record));
  return kStatusOk;
}
