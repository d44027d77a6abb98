// Placing stickers on the canvas from the manager: a sheet's sticker (0xFF0010F5) or an image
// from a stream (0xFF0010FB), on the current sticker layer, recorded for undo.
#include <algorithm>
#include <cstring>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

// A request whose x is exactly this value asks for a random place; y is not looked at.
constexpr float kRandomPlace = -10000.0f;
constexpr float kMaxBaseSize = 300.0f;

// An id of sixteen zero bytes counts as no id.
bool StickerPlacingIsZeroId(const uint8_t* id) {
  for (int i = 0; i < 16; ++i)
    if (id[i]) return false;
  return true;
}

// The current layer when it is a sticker layer, else one asked of the engine; null without.
CStickerLayer* CurrentStickerLayer(CCanvas* canvas) {
  CLayerManager& layers = canvas->GetLayerManager();
  if (auto* layer = dynamic_cast<CStickerLayer*>(layers.GetCurrentLayer())) return layer;
  (void)canvas->ForwardToEngine(kMsgAddLayer, 0, uint64_t(kLayerSticker));
  // The engine's answer is ignored; asking for the current layer again shows whether a sticker
  // layer is there now.
  return dynamic_cast<CStickerLayer*>(layers.GetCurrentLayer());
}

IPoint CanvasSize() {
  IPoint size;
  // Without a canvas size this is zero, and a random place then falls on the origin.
  return GetLayerEngineHost()->GetCanvasSize(&size) ? size : IPoint{};
}

float BaseSizeOf(const CStickerSheet& sheet) {
  const IPoint size = sheet.GetStickerSize();
  // The longer side, capped: 512 by 200 gives 300, 120 by 80 gives 120.
  return std::min(float(std::max(size.x, size.y)), kMaxBaseSize);
}

}  // namespace

// Inserts the sticker on top of the current layer's stickers, redraws the changed area and tells
// the engine. The current layer must already be a sticker layer; the callers see to that. They
// also set placed to false beforehand, as the early failures leave it untouched.
gCStatus CStickerManager::PlaceOnCanvas(const PlacedStickerState& state, bool* placed) {
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas) return kStatusNoMemory;
  auto* layer = dynamic_cast<CStickerLayer*>(canvas->GetLayerManager().GetCurrentLayer());
  if (!layer) return kStatusNoMemory;
  // A locked layer answers with its notice: nothing is placed, so nothing is recorded either.
  if (layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0) {
    *placed = false;
    // The UI's answer becomes the status, so it can be kStatusOk with nothing placed. Callers that
    // act on success must check placed as well.
    return static_cast<uint32_t>(
        ForwardToUI(kMsgLayerLocked, reinterpret_cast<uint64_t>(layer), 0));
  }
  *placed = true;
  IRect changed;
  gCStatus status = layer->InsertSticker(state, layer->GetStickerCount(), &changed, 1);
  if (status != kStatusOk) return status;
  // An empty rectangle means nothing visible changed, so there is nothing to redraw.
  if (changed.right > changed.left && changed.bottom > changed.top) {
    if ((status = canvas->RefreshRect(&changed, 0)) != kStatusOk) return status;
    layer->NoteChangedRect(changed);
  }
  CLayerManager& layers = canvas->GetLayerManager();
  (void)layers.ClampCurrentLayer();
  (void)ForwardToEngine(kMsgLayerChangedNotice, reinterpret_cast<uint64_t>(canvas),
                        uint64_t(uint32_t(layers.GetCurrentIndex())));
  return kStatusOk;
}

// Finds and loads the sheet, makes sure of a sticker layer, fills in the state, marks the sheet as
// used and places the sticker.
gCStatus CStickerManager::AddStickerToCanvas(const StickerAddRequest& request) {
  CStickerSheet* sheet = nullptr;
  // Without an id the request's index picks from the library and is range-checked; with one, the
  // index is ignored.
  if (StickerPlacingIsZeroId(request.id)) {
    if (request.sheetIndex < 0 || request.sheetIndex >= library_.Count())
      return kStatusBadParameter;
    sheet = library_[request.sheetIndex];
  } else {
    sheet = FindSheet(request.id);
  }
  if (!sheet) return kStatusBadParameter;
  // Loaded before the canvas is touched, so a sheet that fails to load does not cause a new layer.
  gCStatus status = sheet->LoadFromFile();
  if (status != kStatusOk) return status;
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas || !CurrentStickerLayer(canvas)) return kStatusNoMemory;
  PlacedStickerState state;
  state.sheet = sheet;
  state.stickerIndex = request.sticker;
  // A random place leaves scale and rotation at the state's defaults, whatever the request holds.
  if (request.x != kRandomPlace) {
    state.position = {request.x, request.y};
    state.scale = request.scale;
    state.rotation = request.rotation;
  } else {
    StickerRandom random = StickerRandom::FromClock();
    state.position = RandomStickerPlace(CanvasSize(), random, false);
  }
  state.baseSize = BaseSizeOf(*sheet);
  // Black at alpha 128, about half strength; 0 has no alpha and so draws no shadow.
  state.shadowColour = request.shadow ? 0x80000000u : 0;
  state.shadowBlur = request.shadow ? 4.0f : 0.0f;
  state.shadowOffset = request.shadow ? IPoint{2, 2} : IPoint{0, 0};
  // Comes before placing, so the sheet is in the used list by the time a sticker points to it.
  if ((status = AddUsedSheet(sheet)) != kStatusOk) return status;
  bool placed = false;
  if ((status = PlaceOnCanvas(state, &placed)) != kStatusOk) return status;
  StickerScriptRecorder* recorder = GetStickerScriptRecorder();
  // The sheet's own id goes along, because the request may hold only a library index.
  if (placed && recorder->IsRecording()) recorder->RecordStickerAdded(request, sheet->GetId());
  return kStatusOk;
}

// Builds a sheet around the decoded image, adds it to the used sheets and places its sticker on a
// newly requested layer. Until the sheet is in used_, this method must free both objects on
// failure.
gCStatus CStickerManager::AddStickerFromImageStream(gCStream* stream) {
  if (!stream || !IsKnownImageFormat(stream)) return kStatusReadWrite;
  auto* image = new CImage();
  if (!image) return kStatusNoMemory;
  gCStatus status = LoadImageFromStream(stream, image);
  // Decoding can report success yet leave no pixels; that counts as a failure too.
  if (status == kStatusOk && !image->IsAllocated()) status = kStatusNoMemory;
  auto* sheet = status == kStatusOk ? new CStickerSheet() : nullptr;
  if (status == kStatusOk && !sheet) status = kStatusNoMemory;
  if (status == kStatusOk) status = sheet->InitFromImage(image);  // takes the image on success
  if (status == kStatusOk) {
    uint8_t id[16] = {};
    std::memcpy(id, sheet->GetId(), 16);
    if (StickerPlacingIsZeroId(id)) {
      // Only the id matters here; the written bytes are dropped with the scratch file.
      gCMemFile scratch;  // a written sheet gets its id
      status = sheet->Write(&scratch, false);
    }
  }
  if (status == kStatusOk) status = used_.Add(sheet);
  if (status != kStatusOk) {
    // A sheet that holds a sticker has taken the image and frees it itself, so clearing the
    // pointer prevents a second delete.
    if (sheet && sheet->GetStickerCount() > 0) image = nullptr;  // the sheet owns it now
    delete sheet;
    delete image;
    return status;
  }
  // The sheet is in use from here on, whatever fails after.
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas) return kStatusNoMemory;
  // Asks for a new layer even if the current one is a sticker layer, unlike AddStickerToCanvas.
  if ((status = static_cast<uint32_t>(ForwardToEngine(kMsgAddLayer, 0, uint64_t(kLayerSticker)))) !=
      kStatusOk)
    return status;
  (void)ForwardToUI(0xFF00001F, 0, 6);
  if (!dynamic_cast<CStickerLayer*>(canvas->GetLayerManager().GetCurrentLayer()))
    return kStatusNoMemory;
  PlacedStickerState state;
  state.sheet = sheet;
  state.baseSize = BaseSizeOf(*sheet);
  state.shadowColour = 0x80000000u;
  state.shadowBlur = 4.0f;
  StickerRandom random = StickerRandom::FromClock();
  state.position = RandomStickerPlace(CanvasSize(), random, true);
  bool placed = false;
  // Whether it was placed is not needed here, as nothing is recorded for scripts on this path.
  return PlaceOnCanvas(state, &placed);
}
