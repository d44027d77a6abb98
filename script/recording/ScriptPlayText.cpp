// The text-layer commands played back: a text layer added where the text tool's click added
// one, and a text layer given its recorded rich text, which follows the command line up to the
// brace that closes it.
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

// Reads lines until the "}" that balances the command line's "{"; braces after a backslash do
// not count. The closing line's text before that "}" ends the block, what follows it stays the
// working line.
gCStatus CollectTextBlock(CScriptManager& manager, gCString* block) {
  int32_t depth = 0;
  for (;;) {
    const gCStatus read = manager.ReadLine();
    if (read != kStatusOk) return read;
    gCString line;
    if (line.AssignN(manager.lineRest.Data(), manager.lineRest.Length()) != kStatusOk)
      return kStatusNoMemory;
    const int64_t length = line.GetLength();
    for (int64_t i = 0; i < length; ++i) {
      const char16_t unit = line.CharAt(i);
      const bool escaped = i > 0 && line.CharAt(i - 1) == u'\\';
      if (unit == u'{' && !escaped) ++depth;
      if (unit == u'}' && !escaped && --depth < 0) {
        *block = block->Concat(line.Left(i));
        manager.SetCurrentLine(line.MidToEnd(i + 1));
        return kStatusOk;
      }
    }
    *block = block->Concat(line).Concat(gCString(u"\n"));
  }
}

}  // namespace

gCStatus PlayTextLayerAutoAdded(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0;
  const gCStatus status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  // The recorder names the added layer; it went above the one below it.
  auto layer = static_cast<int32_t>(index > 0 ? index - 1 : 0);
  const auto selected = scriptplay::StatusOf(
      scriptplay::ToEngine(scriptplay::msg::kCurrentLayer, 0, scriptplay::Param(&layer)));
  if (selected != kStatusOk) return selected;
  return scriptplay::StatusOf(scriptplay::ToEngine(scriptplay::msg::kAddLayer, 0, kLayerText));
}

gCStatus PlayTextLayer(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0;
  FPoint location{0.0f, 0.0f};
  float rotation = 0.0f;
  gCStatus status = fields.UInt(u"Idx:", &index);
  if (status == kStatusOk) status = fields.MappedPoint(u"Loc:", &location);
  if (status == kStatusOk) status = fields.Real(u"Rot:", &rotation);
  if (status != kStatusOk || !fields.Has(u"Text:")) return status;
  if (!fields.OpensBlock(u"Text:")) return kStatusBadParameter;
  rotation += manager.scriptState.transform.rotation;
  gCString rtf;
  status = CollectTextBlock(manager, &rtf);
  if (status != kStatusOk) return status;
  CCanvas* canvas = scriptplay::AskCanvas();
  if (!canvas) return kStatusCancelled;
  CLayerManager& layers = canvas->GetLayerManager();
  const int32_t count = layers.GetLayerCount();
  if (count == 0) return kStatusBadParameter;
  const int32_t at = index < static_cast<uint32_t>(count) ? static_cast<int32_t>(index) : count - 1;
  CLayerBase* layer = layers.GetLayer(at);
  if (!layer) return kStatusBadParameter;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  // The layer manager marks the layers it added by itself (for a stroke) as fresh.
  if (layer->GetFresh() != 0) {
    // Such a placeholder becomes a real text layer in its place. The new layer goes in first,
    // so that a layer that cannot be made leaves the placeholder where it was.
    status = layers.AddLayer(1, 0, kLayerText, at, 0);
    if (status != kStatusOk) return status;
    layers.DeleteLayer(at + 1);
    (void)layers.SetCurrentLayer(at);
    (void)scriptplay::ToUI(scriptplay::msg::kRedraw, 0, 1);
    layer = layers.GetCurrentLayer();
  }
  if (!layer || layer->GetType() != kLayerText) return kStatusBadParameter;
  const gCByteString bytes = rtf.ToUtf8();
  if (bytes.Failed()) return kStatusNoMemory;
  return host->SetTextLayerText(layer, reinterpret_cast<const uint8_t*>(bytes.CStr()), bytes.Size(),
                                scriptplay::SizeFactor(manager), location, rotation);
}
