#include "script/recording/ScriptNamedCommands.h"

#include <iterator>

namespace {

// The order in which recordings have always been matched; only the prefix rule above may
// reorder it.
const ScriptNamedCommand kNamedCommands[] = {
    {u"LayerXForm", nullptr},         {u"LayerName", nullptr},
    {u"PaperChange", nullptr},        {u"CanvasXForm", nullptr},
    {u"ToolPreset", nullptr},         {u"StickerAdded", nullptr},
    {u"StickerXForm", nullptr},       {u"StickerDelete", nullptr},
    {u"LoadTraceImage", nullptr},     {u"TracingXForm", nullptr},
    {u"LoadReferenceImage", nullptr}, {u"DeleteReferenceImage", nullptr},
    {u"ShowReferenceImage", nullptr}, {u"ReferenceImageXForm", nullptr},
    {u"CloneSourceChange", nullptr},  {u"LayerAdjustment", nullptr},
    {u"FrisketLoaded", nullptr},      {u"ShowFrisket", nullptr},
    {u"DeleteFrisket", nullptr},      {u"FrisketXForm", nullptr},
    {u"SelectionQuad", nullptr},      {u"SelectionEllipse", nullptr},
    {u"SelectionPolygon", nullptr},   {u"SelectionMagicWand", nullptr},
    {u"SelectionPan", nullptr},       {u"TextLayerAutoAdded", nullptr},
    {u"TextLayer", nullptr},          {u"ExportLayer", nullptr},
    {u"ImportLayer", nullptr},        {u"PaintingResize", nullptr},
    {u"PaintingRotate90", nullptr},   {u"PaintingRotate180", nullptr},
    {u"CurrentGradient", nullptr},    {u"CurrentFillTexture", nullptr},
    {u"ToolSettingEffect", nullptr},  {u"SymmetryChange", nullptr},
};

bool NameBeginsText(const gCString& text, const char16_t* name) {
  const char16_t* t = text.Text();
  for (; *name != 0; ++name, ++t)
    if (*t != *name) return false;
  return true;
}

}  // namespace

const ScriptNamedCommand* FindScriptNamedCommand(const gCString& text) {
  for (const ScriptNamedCommand& entry : kNamedCommands)
    if (NameBeginsText(text, entry.name)) return &entry;
  return nullptr;
}

const ScriptNamedCommand* ScriptNamedCommands(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kNamedCommands));
  return kNamedCommands;
}
