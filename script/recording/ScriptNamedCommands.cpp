/*
 * Maps the name at the start of a recorded command to the function that reads its fields and plays
 * it. FindScriptNamedCommand walks one constant table from the top and returns the first entry
 * whose whole name begins the text. Because the first match wins, the order of the table is part
 * of how commands are told apart.
 */
#include "script/recording/ScriptNamedCommands.h"

#include <iterator>

#include "script/recording/ScriptCommandPlayers.h"

namespace {

// The order in which recordings have always been matched; only the prefix rule above may
// reorder it.
const ScriptNamedCommand kNamedCommands[] = {
    {u"LayerXForm", PlayLayerXForm},
    {u"LayerName", PlayLayerName},
    {u"PaperChange", PlayPaperChange},
    {u"CanvasXForm", PlayCanvasXForm},
    {u"ToolPreset", PlayToolPreset},
    {u"StickerAdded", PlayStickerAdded},
    {u"StickerXForm", PlayStickerXForm},
    {u"StickerDelete", PlayStickerDelete},
    {u"LoadTraceImage", PlayLoadTraceImage},
    {u"TracingXForm", PlayTracingXForm},
    {u"LoadReferenceImage", PlayLoadReferenceImage},
    {u"DeleteReferenceImage", PlayDeleteReferenceImage},
    {u"ShowReferenceImage", PlayShowReferenceImage},
    {u"ReferenceImageXForm", PlayReferenceImageXForm},
    {u"CloneSourceChange", PlayCloneSourceChange},
    {u"LayerAdjustment", PlayLayerAdjustment},
    {u"FrisketLoaded", PlayFrisketLoaded},
    {u"ShowFrisket", PlayShowFrisket},
    {u"DeleteFrisket", PlayDeleteFrisket},
    {u"FrisketXForm", PlayFrisketXForm},
    {u"SelectionQuad", PlaySelectionQuad},
    {u"SelectionEllipse", PlaySelectionEllipse},
    {u"SelectionPolygon", PlaySelectionPolygon},
    {u"SelectionMagicWand", PlaySelectionMagicWand},
    {u"SelectionPan", PlaySelectionPan},
    {u"TextLayerAutoAdded", PlayTextLayerAutoAdded},
    {u"TextLayer", PlayTextLayer},
    {u"ExportLayer", PlayExportLayer},
    {u"ImportLayer", PlayImportLayer},
    {u"PaintingResize", PlayPaintingResize},
    {u"PaintingRotate90", PlayPaintingRotate90},
    {u"PaintingRotate180", PlayPaintingRotate180},
    {u"CurrentGradient", PlayCurrentGradient},
    {u"CurrentFillTexture", PlayCurrentFillTexture},
    {u"ToolSettingEffect", PlayToolSettingEffect},
    {u"SymmetryChange", PlaySymmetryChange},
};

// A text shorter than the name stops at its own closing zero, which differs from the name's next
// character, so nothing beyond it is read. The comparison is exact, case included.
bool NameBeginsText(const gCString& text, const char16_t* name) {
  const char16_t* t = text.Text();
  for (; *name != 0; ++name, ++t)
    if (*t != *name) return false;
  return true;
}

}  // namespace

// The text must start with the name itself, without "CommandID: " before it. "TextLayerAutoAdded"
// meets its own entry before "TextLayer" is tried; the other way round it would be played as a
// text layer. The entry returned belongs to the table and must not be freed.
const ScriptNamedCommand* FindScriptNamedCommand(const gCString& text) {
  for (const ScriptNamedCommand& entry : kNamedCommands)
    if (NameBeginsText(text, entry.name)) return &entry;
  return nullptr;
}

// A null count is allowed for callers that want just the table.
const ScriptNamedCommand* ScriptNamedCommands(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kNamedCommands));
  return kNamedCommands;
}
