// The sticker, tracing-image, reference-image and clone-source commands played back. Stickers
// and the tracing image answer engine messages; the sticker layer's transform, the reference
// panes are reached through the interface host.
#include <cmath>

#include "content/stickers/stickers/CStickerManager.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

// PlayCloneSourceChange compares the current tool's id with this number before casting the tool.
// The tool table in ScriptPlayPainting.cpp ends with the same number, so the two must change
// together.
constexpr uint32_t kClonerToolId = 4923;
constexpr uint64_t kStickerSound = 6;

// Gives 0 to 15 for a digit in either letter case and -1 for any other character, so the caller
// has to test the sign before packing the value into a byte.
int HexDigit(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return -1;
}

bool SheetBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// "{ 32 hexadecimal digits }" after the key; false for anything else.
bool ReadSheetId(const scriptplay::CommandFields& fields, uint8_t id[16]) {
  const int64_t key = fields.Find(u"Sheet ID:");
  // A sticker cannot be added without its sheet, so a missing key is a failure here, unlike the
  // optional fields read through CommandFields. PlayStickerAdded turns it into
  // kStatusBadParameter.
  if (key < 0) return false;
  const gCString& text = fields.Text();
  int64_t open = key;
  while (open < text.GetLength() && text.CharAt(open) != u'{') ++open;
  // The scan passes over whatever stands between the key and the brace; reaching the end of the
  // text means that no block was opened.
  if (open >= text.GetLength()) return false;
  int64_t close = open + 1;
  while (close < text.GetLength() && text.CharAt(close) != u'}') ++close;
  // A span this short cannot hold 32 digits. The exact count is checked further down, once the
  // blanks are trimmed.
  if (close >= text.GetLength() || close - open < 32) return false;
  // The character just before the "}" is the recorder's blank; the rest, trimmed, is the id.
  int64_t first = open + 1;
  // last is one past the final character kept. With the brace at 0, a blank, 32 digits, a blank
  // and "}", close is 35 and last is 34; first moves from 1 to 2, and 34 - 2 gives 32. Without the
  // blank before the "}", the last digit would be cut off and the count would come to 31.
  int64_t last = close - 1;
  while (first < last && SheetBlank(text.CharAt(first))) ++first;
  while (last > first && SheetBlank(text.CharAt(last - 1))) --last;
  if (last - first != 32) return false;
  // Two digits make one byte, the high half first: "AF" gives 10 << 4 | 15, which is 175. A bad
  // digit stops the loop with the earlier bytes already written, so id has a meaning only when the
  // result is true.
  for (int i = 0; i < 16; ++i) {
    const int high = HexDigit(text.CharAt(first + 2 * i));
    const int low = HexDigit(text.CharAt(first + 2 * i + 1));
    if (high < 0 || low < 0) return false;
    id[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace

// Reads the whole line before it changes anything, then sends one message for a sticker layer and
// a second one for the sticker. Apart from the sheet id the fields are optional and keep the
// values set here or the request's own defaults.
gCStatus PlayStickerAdded(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  StickerAddRequest request;
  if (!ReadSheetId(fields, request.id)) return kStatusBadParameter;
  uint32_t sticker = 0;
  FPoint location{0.0f, 0.0f};
  float scale[2] = {1.0f, 1.0f};
  gCStatus status = fields.UInt(u"Idx:", &sticker);
  // Moved into the coordinates of the playing painting. If the key is absent, the point stays at
  // 0, 0 and is not transformed.
  if (status == kStatusOk) status = fields.MappedPoint(u"Loc:", &location);
  if (status == kStatusOk) status = fields.RealPair(u"Scale:", &scale[0], &scale[1]);
  if (status == kStatusOk) status = fields.Real(u"Rot:", &request.rotation);
  if (status == kStatusOk) status = fields.Flag(u"Shadow:", &request.shadow);
  if (status != kStatusOk) return status;
  request.sticker = static_cast<int32_t>(sticker);
  request.x = location.x;
  request.y = location.y;
  // The request takes a single factor, so the first of the pair is used; the second must still be
  // a finite number for the line to be accepted. A recorded 0 becomes 0.001.
  request.scale = scriptplay::Limit(scale[0], 0.001f, 1000.0f);
  auto added =
      scriptplay::StatusOf(scriptplay::ToEngine(scriptplay::msg::kAddLayer, 0, kLayerSticker));
  // The layer has to be there before the sticker is sent. If it is refused, neither the sound nor
  // the sticker follows.
  if (added != kStatusOk) return added;
  (void)scriptplay::ToUI(scriptplay::msg::kInterfaceSound, 0, kStickerSound);
  added = scriptplay::StatusOf(
      scriptplay::ToEngine(scriptplay::msg::kAddSticker, 0, scriptplay::Param(&request)));
  if (added != kStatusOk) return added;
  (void)scriptplay::ToEngine(scriptplay::msg::kNotice, 0, 1);
  return kStatusOk;
}

// Changes a sticker on the current layer. The command carries no layer index, so playback relies
// on earlier commands having made the right layer current.
gCStatus PlayStickerXForm(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  ScriptStickerTransform transform;
  uint32_t sticker = 0xFFFFFFFFu;
  gCStatus status = fields.UInt(u"Idx:", &sticker);
  if (status == kStatusOk)
    status = fields.RealPair(u"Scale:", &transform.scaleX, &transform.scaleY);
  if (status == kStatusOk) status = fields.Real(u"Rot:", &transform.rotation);
  if (status == kStatusOk) status = fields.MappedPoint(u"Off:", &transform.offset);
  if (status == kStatusOk) status = fields.Flag(u"MirH:", &transform.mirrorH);
  if (status == kStatusOk) status = fields.Flag(u"MirV:", &transform.mirrorV);
  if (status != kStatusOk) return status;
  transform.scaleX = scriptplay::Limit(transform.scaleX, 0.001f, 1000.0f);
  transform.scaleY = scriptplay::Limit(transform.scaleY, 0.001f, 1000.0f);
  CCanvas* canvas = scriptplay::AskCanvas();
  if (!canvas) return kStatusCancelled;
  CLayerBase* layer = canvas->GetCurrentLayer();
  // Any other kind of layer refuses the command, so the host is either given a sticker layer or
  // not called at all.
  if (!layer || layer->GetType() != kLayerSticker) return kStatusBadParameter;
  return GetScriptInterfaceHost()->TransformSticker(layer, sticker, transform);
}

gCStatus PlayStickerDelete(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t layer = 0xFFFFFFFFu;
  uint32_t sticker = 0xFFFFFFFFu;
  gCStatus status = fields.UInt(u"LayerIdx:", &layer);
  if (status == kStatusOk) status = fields.UInt(u"StickerIdx:", &sticker);
  if (status != kStatusOk) return status;
  // The layer index goes first and the sticker index second. An absent key leaves 0xFFFFFFFF,
  // which becomes -1 here. The array is a local, so the receiver can use it only while the message
  // is being handled.
  int32_t pair[2] = {static_cast<int32_t>(layer), static_cast<int32_t>(sticker)};
  return scriptplay::StatusOf(
      scriptplay::ToEngine(scriptplay::msg::kDeleteSticker, 0, scriptplay::Param(pair)));
}

gCStatus PlayLoadTraceImage(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // A line without the key has no image to load and counts as played, while the key without an
  // opening brace is malformed. The image data is not read here: this call just opens the scope
  // for it.
  if (!fields.Has(u"Tracing Image:")) return kStatusOk;
  if (!fields.OpensBlock(u"Tracing Image:")) return kStatusBadParameter;
  return scriptplay::OpenDataBlock(manager, u"Tracing Image");
}

gCStatus PlayTracingXForm(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // Stays exactly 1 when Scale is absent: the size factor is applied to a recorded scale, not to
  // this default.
  float scale = 1.0f;
  if (fields.Has(u"Scale:")) {
    float pair[2] = {1.0f, 1.0f};
    const gCStatus status = fields.RealPair(u"Scale:", &pair[0], &pair[1]);
    if (status != kStatusOk) return status;
    // The image takes one factor, so the pair is averaged and multiplied by the size factor: a
    // factor of 2 and a pair of 1 and 3 give 2 * 4 / 2 = 4.
    scale = scriptplay::Limit(scriptplay::SizeFactor(manager) * (pair[0] + pair[1]) / 2.0f, 0.001f,
                              1000.0f);
  }
  FPoint offset{0.0f, 0.0f};
  // The offset message below is sent whether or not the line has this key, so a line without it
  // sends 0, 0.
  const gCStatus status = fields.MappedPoint(u"Off:", &offset);
  if (status != kStatusOk) return status;
  (void)scriptplay::ToEngine(scriptplay::msg::kNotice, 0, 0);
  CCanvas* canvas = scriptplay::AskCanvas();
  if (!canvas) return kStatusCancelled;
  // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
  IPoint place{scriptplay::RoundToInt32(offset.x), scriptplay::RoundToInt32(offset.y)};
  (void)scriptplay::ToEngine(scriptplay::msg::kTracingScale, 0, scriptplay::Param(&scale));
  (void)scriptplay::ToEngine(scriptplay::msg::kTracingOffset, 0, scriptplay::Param(&place));
  // The image is drawn over the view: its new place shows once the view is drawn again.
  CWindowBase* window = GetMainWindow();
  // The window may be missing, or its root may not be a CWidget. The new scale and offset have
  // been sent by then; just the redraw is left out.
  auto* root = window ? dynamic_cast<CWidget*>(window->GetRootWidget()) : nullptr;
  CWidget* view = canvas->GetViewWidget();
  if (view && root) {
    canvas->GetUpdater().UpdateShadow();
    const IRect shown = canvas->GetViewRect();
    // An empty view rectangle has nothing to repaint, so the view is not invalidated, but the root
    // is still updated.
    if (shown.right > shown.left && shown.bottom > shown.top) view->Invalidate(0);
    root->Update();
  }
  return kStatusOk;
}

gCStatus PlayLoadReferenceImage(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // Cleared before anything can fail, so that a refused line does not leave the index of an
  // earlier reference behind.
  manager.pendingReference = ScriptPendingReference();
  uint32_t index = 0xFFFFFFFFu;
  const gCStatus status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  manager.pendingReference.index = static_cast<int32_t>(index);
  // An index alone is a complete command. With an image, the index waits in the manager, because
  // the data is handled after this call has returned.
  if (!fields.Has(u"Reference Image:")) return kStatusOk;
  if (!fields.OpensBlock(u"Reference Image:")) return kStatusBadParameter;
  return scriptplay::OpenDataBlock(manager, u"Reference Image");
}

gCStatus PlayDeleteReferenceImage(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  if (!fields.Has(u"Idx:")) return kStatusOk;
  uint32_t index = 0xFFFFFFFFu;
  const gCStatus status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  if (!host->HasReferenceManager()) return kStatusOk;
  const auto at = static_cast<int32_t>(index);
  // An index above 0x7FFFFFFF turns negative and is not looked up. The message is sent with
  // whatever was found, so its parameter is 0 when pane is null.
  CKV2Reference* pane = at >= 0 ? host->ReferencePaneAt(at) : nullptr;
  (void)scriptplay::ToEngine(scriptplay::msg::kCloseReference, 0, scriptplay::Param(pane));
  return kStatusOk;
}

gCStatus PlayShowReferenceImage(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0;
  uint32_t visible = 1;
  bool given = false;
  const gCStatus status = fields.ShownIndex(&index, &visible, &given);
  // ShownIndex sets given when both Idx and Visible were read, so a line with just one of them
  // changes nothing.
  if (status != kStatusOk || !given) return status;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  if (host->HasReferenceManager()) host->ShowReference(index, visible);
  return kStatusOk;
}

gCStatus PlayReferenceImageXForm(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0xFFFFFFFFu;
  FPoint location{0.0f, 0.0f};
  FPoint size{0.0f, 0.0f};
  FPoint offset{0.0f, 0.0f};
  float scale = 1.0f;
  float rotation = 0.0f;
  gCStatus status = fields.UInt(u"Idx:", &index);
  // The location is read so that a damaged one still refuses the line; the pane places itself
  // by its offset.
  if (status == kStatusOk) status = fields.RealPair(u"Loc:", &location.x, &location.y);
  // Size, scale, rotation and offset go to the pane as recorded. Unlike a sticker's offset, they
  // pass through neither the playback transform nor the size factor.
  if (status == kStatusOk) status = fields.RealPair(u"Size:", &size.x, &size.y);
  if (status == kStatusOk) status = fields.Real(u"Scale:", &scale);
  if (status == kStatusOk) status = fields.Real(u"Rot:", &rotation);
  if (status == kStatusOk) status = fields.RealPair(u"Off:", &offset.x, &offset.y);
  if (status != kStatusOk) return status;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  // A missing index, a host without a reference manager and an index with no pane all count as
  // played, so the script goes on where the references do not exist.
  if (index == 0xFFFFFFFFu || !host->HasReferenceManager()) return kStatusOk;
  CKV2Reference* pane = host->ReferencePaneAt(static_cast<int32_t>(index));
  if (!pane) return kStatusOk;
  return host->SetReferenceTransform(pane, size, scale, rotation, offset);
}

gCStatus PlayCloneSourceChange(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // These are the values the cloner receives for a point that the line leaves out.
  FPoint source{-1000000.0f, -1000000.0f};
  FPoint target{-1000000.0f, -1000000.0f};
  uint32_t reference = 0xFFFFFFFFu;
  gCStatus status = fields.RealPair(u"SrcLoc:", &source.x, &source.y);
  if (status == kStatusOk) status = fields.RealPair(u"DstLoc:", &target.x, &target.y);
  if (status == kStatusOk) status = fields.UInt(u"RefID:", &reference);
  if (status != kStatusOk) return status;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  CKV2Reference* pane = nullptr;
  // 0xFFFFFFFF, whether written in the line or left by an absent RefID, means that no reference is
  // named; pane then stays null.
  if (reference != 0xFFFFFFFFu && host->HasReferenceManager())
    pane = host->ReferencePaneAt(static_cast<int32_t>(reference));
  // The engine writes the tool through this pointer. It starts as null, so a question that nobody
  // answers ends as "no cloner" below.
  CToolBase* tool = nullptr;
  (void)scriptplay::AskEngine(scriptplay::msg::kCurrentTool, 0, scriptplay::Param(&tool));
  // The id is compared first and the cast then confirms the class. With another tool in use the
  // command has nothing to act on and counts as played.
  auto* cloner =
      tool && tool->GetToolId() == kClonerToolId ? dynamic_cast<CCloneBrush*>(tool) : nullptr;
  if (!cloner) return kStatusOk;
  // The source keeps its fraction while the target is rounded to whole numbers. Neither point goes
  // through the playback transform.
  return cloner->SetSourceFromScript(pane, source.x, source.y, scriptplay::RoundToInt32(target.x),
                                     scriptplay::RoundToInt32(target.y));
}
