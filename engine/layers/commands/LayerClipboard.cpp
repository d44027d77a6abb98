/*
 * Moves layers and images between the layer list and the clipboard, and clears the selected part
 * of a layer. A copy offers the painting's image in common formats and the layer itself in a
 * private one. A paste tries the private format first and then an image, which is sent as a
 * message for someone else to place; AddImageLayer turns an image into a new layer above the
 * current one. Clearing works on paint cells or on placed stickers, with the old state recorded
 * for undo. The status kStatusHandled travels between these steps as "nothing came of it", and the
 * paste turns it into a notice to the user.
 */
#include "engine/layers/commands/LayerClipboard.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/richtext/CRichText.h"
#include "framework/shell/AppClipboard.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/ClipboardImage.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"
#include "platform/Clipboard.h"

namespace {

constexpr uint32_t kCopyProgressSteps = 12;
constexpr uint32_t kImageProgressSteps = 100;
// A layer's serialisation is never this short: anything smaller is no layer at all.
constexpr uint64_t kSmallestLayerBytes = 16;
constexpr uint32_t kStringRedrawingStickers = 3000000202u;
// Farther than any painting reaches (its sides are at most 32000).
constexpr float kFarthestOffset = 1.0e6f;

// Zero means that no private format is set: a copy then leaves the layer's own bytes out, and a
// paste does not look for them.
uint32_t gLayerFormat = 0;

// Four times -1 counts as empty, and so does a rectangle without width or height, such as {5, 5,
// 5, 9}.
bool IsEmptyBounds(const IRect& r) {
  return (r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1) || r.right <= r.left ||
         r.bottom <= r.top;
}

// A request of the engine; without one the manager's own canvas answers, as the engine passes
// on every message it does not answer itself.
int64_t AskEngine(CLayerManager* manager, uint32_t id, uint64_t b) {
  if (GetEngineCommandTarget() != nullptr)
    return manager->ForwardToEngine(id, PointerParam(manager), b);
  // Without a canvas either, the answer is 0, which a caller reading it as a status takes for
  // success.
  CCanvas* canvas = manager->GetCanvasObject();
  return canvas ? canvas->HandleMessage(id, PointerParam(manager), b, 1) : 0;
}

// The bytes of a memory stream, or false when memory runs out.
bool StreamBytes(gCMemFile& stream, std::vector<uint8_t>& out) {
  // A stream without data gives an empty vector and still counts as success.
  const unsigned char* data = stream.GetData();
  const int64_t size = stream.GetSize();
  try {
    out.assign(data, data + (data ? size : 0));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void SetLayerClipboardFormat(uint32_t format) { gLayerFormat = format; }
uint32_t GetLayerClipboardFormat() { return gLayerFormat; }

// An index out of range is clamped to the nearest layer, and a layer of another kind than paint is
// passed over with kStatusOk.
gCStatus CLayerManager::CopyLayerToClipboard(int32_t index) {
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  auto* layer = dynamic_cast<CLayer*>(layers_.GetAtChecked(std::clamp(index, 0, count - 1)));
  if (!layer || !IsPaintTypeLayer(layer->GetType())) return kStatusOk;
  CCanvas* canvas = GetCanvasObject();
  // A null mask stands for no selection, so the whole layer is measured and written.
  CImage16* mask = canvas && canvas->GetSelectionOn() ? canvas->GetSelectionMask() : nullptr;
  if (IsEmptyBounds(layer->GetContentBounds(mask))) {
    (void)ForwardToUI(kMsgNothingToCopy, 0, 0);  // a notice
    return kStatusOk;
  }
  gCProgress progress(kCopyProgressSteps, gCString(), 0);
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  std::vector<plat::ClipboardItem> items;
  // Each format on its own: one that cannot be made does not keep the others off.
  PaintingImageRecord request;
  (void)AskEngine(this, kMsgPaintingImage, PointerParam(&request));  // the image, or none
  // The image belongs to this method once the request is answered and is released below, after the
  // last encoder has read it.
  CImage* image = request.image;
  if (image) {
    plat::ClipboardItem bitmap{plat::kClipboardBitmap, {}};
    if (WriteClipboardBitmap(image, bitmap.bytes) == 0) items.push_back(std::move(bitmap));
    const ClipboardImageCodecs& codecs = GetClipboardImageCodecs();
    // The desktop's other programs mostly read PNG.
    for (const auto& [format, save] : {std::pair{plat::PngClipboardFormat(), codecs.savePng},
                                       std::pair{plat::kClipboardTiff, codecs.saveTiff}}) {
      plat::ClipboardItem encoded{format, EncodeClipboardImage(save, image)};
      if (!encoded.bytes.empty()) items.push_back(std::move(encoded));
    }
    ReleaseOwnedObject(image);
  }
  if (gLayerFormat != 0) {
    gCMemFile stream;
    plat::ClipboardItem own{gLayerFormat, {}};
    // If writing fails or memory runs out, the private format alone is left out and the images
    // still go to the clipboard.
    if (layer->WriteFile(&stream, 1, mask, &progress) == 0 && StreamBytes(stream, own.bytes))
      items.push_back(std::move(own));
  }
  // Every format that could be made goes over in one call, so the formats on offer come from the
  // same copy.
  if (!plat::ActiveClipboard().Set(std::move(items))) return kStatusCreateFailed;
  return kStatusOk;
}

// Answers 1 when any format that a paste could use is on offer. While a text layer is being
// edited, its editor decides instead.
uint32_t CLayerManager::CanPasteLayer() {
  CLayerBase* current = layers_.GetAtChecked(current_);
  LayerContentHost* content = GetLayerContentHost();
  if (current && current->GetType() == kLayerText && content->IsEditing(current))
    return content->EditorCanPaste(current);
  plat::Clipboard& clipboard = plat::ActiveClipboard();
  const bool any =
      CRichText::CanPaste() || (gLayerFormat != 0 && clipboard.IsOffered(gLayerFormat)) ||
      clipboard.IsOffered(plat::kClipboardTiff) || clipboard.IsOffered(plat::kClipboardBitmap) ||
      clipboard.IsOffered(plat::PngClipboardFormat());
  return any ? 1 : 0;
}

// Builds a layer from private clipboard bytes and inserts it above the current one. The layer
// joins the list before its records are read, so a failed read has to take it out again through
// drop.
gCStatus CLayerManager::PastePrivateLayer(const uint8_t* bytes, uint64_t size) {
  // This also guarantees the four bytes that the tag is read from below.
  if (size <= kSmallestLayerBytes) return kStatusNoMemory;
  // One step per byte; a size beyond 32 bits is capped.
  gCProgress progress(static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)), gCString(), 0);
  gCOSMemBlock block(const_cast<unsigned char*>(bytes), size);
  gCMemFile stream(&block);
  // With layer 2 current the new one goes to 3; with no layer at all it goes to 0.
  const int32_t at = (ClampCurrentLayer() ? current_ : -1) + 1;
  (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
  // The tag is stored low byte first: the bytes 1, 2, 3, 4 give 0x04030201.
  const uint32_t tag = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                       uint32_t{bytes[3]} << 24;
  CLayer* layer = nullptr;
  if (tag == kTextLayerRecordTag || tag == kStickerLayerRecordTag) {
    const int32_t type = tag == kTextLayerRecordTag ? kLayerText : kLayerSticker;
    layer = GetLayerContentHost()->CreateContentLayer(type);
    if (!layer) return kStatusNoMemory;
    layer->SetType(type);
    // Text and sticker layers take the canvas size before their records are read; a plain paint
    // layer is given no size here.
    const gCStatus sized = layer->SetSize(CanvasWidth(), CanvasHeight());
    if (sized != 0) {
      DestroyLayer(layer);
      return sized;
    }
  } else {
    // A group's tag, too: a paste makes no group.
    layer = new CLayer();
    if (!layer) return kStatusNoMemory;
  }
  // Until the insertion succeeds the list does not own the layer, so a failure destroys it
  // directly.
  gCStatus status = layers_.InsertAt(at, layer);
  if (status != 0) {
    DestroyLayer(layer);
    return status;
  }
  // Takes the layer out of the list, destroys it and passes the reason on. It counts on the layer
  // still standing at this index, and current_ needs no repair because it is set only after the
  // last use of drop.
  auto drop = [&](gCStatus why) {
    layers_.RemoveAt(at);
    DestroyLayer(layer);
    return why;
  };
  const int32_t kind = layer->GetType();
  if ((status = layer->ReadRecords(&stream, static_cast<int64_t>(size), &progress)) != 0)
    return drop(status);
  // The kind was chosen by the first tag; the records read cannot make it another.
  layer->SetType(kind);
  // A layer without content is not worth keeping; kStatusHandled makes the caller report that
  // there was nothing to paste.
  if (IsEmptyBounds(layer->GetContentBounds(nullptr))) return drop(kStatusHandled);
  const IPoint thumb = CLayer::GetThumbnailSize();
  (void)layer->SetImageSize(thumb.x, thumb.y);  // a stale thumbnail is redrawn on a change
  (void)layer->SetName(MakeUniqueLayerName(layer->GetName(), 0));  // the read name stays
  (void)layer->RebuildThumbnail();  // the panel's; the layer stands without it
  UpdateGroups();
  current_ = at;
  CDynamicRenderer* live = InstalledLiveView();
  CCanvas* canvas = GetCanvasObject();
  if (live) {
    live->ResetLiveTransform();
    // Bytes from the clipboard: an offset that is no finite number, or one far past any
    // painting, would overflow the placement's rounding; the layer is centred instead.
    FPoint o = layer->GetContentOffset();
    // The comparisons are negated on purpose: a comparison with NaN is false, so NaN ends up here
    // as well.
    if (!(std::fabs(o.x) <= kFarthestOffset) || !(std::fabs(o.y) <= kFarthestOffset))
      o = {0.0f, 0.0f};
    const double cw = CanvasWidth(), ch = CanvasHeight();
    const double w = layer->GetWidth(), h = layer->GetHeight();
    // The layer's far edge in 1/256 of a pixel: canvas centre plus offset plus half the layer. A
    // layer 101 wide on a canvas 200 wide gives 38528, which is 150.5 pixels, and the remainder of
    // 128 adds a shift of 0.5 to reach a whole pixel. A layer 100 wide gives 38400 and no shift.
    const int64_t x8 = std::llround(w * 128.0 + (cw / 2.0 + o.x) * 256.0);
    const int64_t y8 = std::llround(h * 128.0 + (ch / 2.0 + o.y) * 256.0);
    const float hx = (x8 & 0xFF) != 0 ? 0.5f : 0.0f;
    const float hy = (y8 & 0xFF) != 0 ? 0.5f : 0.0f;
    FPoint offset{o.x + hx, o.y + hy};
    // A layer from a much larger painting would land off the canvas: centred instead.
    if ((offset.x != 0.0f || offset.y != 0.0f) &&
        (std::fabs(offset.x) > static_cast<float>(CanvasWidth() / 2) ||
         std::fabs(offset.y) > static_cast<float>(CanvasHeight() / 2)))
      offset = {hx, hy};
    // The live view now carries the placement, for the whole of the new layer.
    live->offsetX = offset.x;
    live->offsetY = offset.y;
    live->layerIndex = at;
    live->wholeLayer = 1;
    CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
    // Other kinds than text are drawn at once into the display image, and the view updates from it
    // after that. Without a canvas or a view there is nothing to draw on.
    if (layer->GetType() != kLayerText && view) {
      canvas->GetUpdater().InvalidateCanvasRect({0, 0, CanvasWidth(), CanvasHeight()}, 0);
      live->DropBackground();
      CRegion region;
      if ((status = region.AddRect({0, 0, view->GetWidth(), view->GetHeight()})) != 0)
        return status;
      status = live->RenderRegionToImage(canvas->GetDisplayImage(), canvas, region, at, 1,
                                         layers_.Count() - 1);
      if (status != 0) return status;
      view->Update();
    }
  }
  (void)GetLayerInterfaceCommands()->HandleCommand(kCommandTransformSpecificLayer, current_,
                                                   canvas);    // the placement is the user's
  (void)ForwardToUI(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
  return kStatusOk;
}

// Pastes the private layer if one is on offer and an image otherwise. Three outcomes are told
// apart: success, an error, and kStatusHandled, which ends as a notice and kStatusOk.
gCStatus CLayerManager::PasteLayerFromClipboard() {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  NoteEditedLines(0);
  plat::Clipboard& clipboard = plat::ActiveClipboard();
  // Starts as "nothing found" and keeps that value when the private format is not on offer.
  gCStatus own = kStatusHandled;
  if (gLayerFormat != 0 && clipboard.IsOffered(gLayerFormat)) {
    std::vector<uint8_t> bytes;
    if (!clipboard.Get(gLayerFormat, bytes)) return kStatusCreateFailed;
    own = PastePrivateLayer(bytes.data(), bytes.size());
    if (own == 0) return kStatusOk;
  }
  gCStatus status = own;
  // The image is tried when no private layer was offered or when reading it failed. A private
  // layer that was read but turned out empty skips the image and goes on to the notice.
  if (own != kStatusHandled || !(gLayerFormat != 0 && clipboard.IsOffered(gLayerFormat))) {
    gCProgress progress(kImageProgressSteps, gCString(), 0);
    auto* image = new CImage();
    if (!image) return kStatusNoMemory;
    status = GetClipboardImage(image);
    if (status == 0) {
      // The image is the receiver's from here on.
      if (GetEngineCommandTarget() == nullptr && !GetCanvasObject()) {
        ReleaseOwnedObject(image);  // nobody to place it
        // Asking with nobody there would give 0, which would pass for a placed image.
        status = kStatusHandled;
      } else {
        // The 64-bit answer carries a status in its low half.
        status = static_cast<uint32_t>(AskEngine(this, kMsgPlaceImageAsLayer, PointerParam(image)));
      }
      if (status == 0) (void)ForwardToUI(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
    } else {
      ReleaseOwnedObject(image);
    }
    // Damaged layer bytes and no image to fall back on: the damage is what the user learns.
    if (status == kStatusHandled && own != kStatusHandled) return own;
  }
  // Nothing usable was found, which is not an error for the user: a notice goes out and the paste
  // counts as done.
  if (status == kStatusHandled) {
    (void)ForwardToUI(kMsgNothingToCopy, 0, 0);  // a notice
    return kStatusOk;
  }
  return status;
}

// Takes over the image whatever the outcome: every return releases it, except that a pooled image
// is left alone. The new layer has the size of the image and not of the canvas.
gCStatus CLayerManager::AddImageLayer(CImage* image) {
  if (!image || !image->IsAllocated() || !image->GetPixels()) {
    // Null, or an image without pixels: still the receiver's to free.
    if (image && !image->GetPooled()) ReleaseOwnedObject(image);
    return kStatusBadParameter;
  }
  // Releases the image on each return below, so no path has to do it by hand. It runs last, after
  // the image has been placed.
  struct ImageRelease {
    CImage*& image;
    ~ImageRelease() {
      if (image && !image->GetPooled()) ReleaseOwnedObject(image);
    }
  } release{image};
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  CLayerBase* below = ClampCurrentLayer();
  const int32_t at = (below ? current_ : -1) + 1;
  NoteEditedLines(0);
  auto* layer = new CLayer();
  if (!layer) return kStatusNoMemory;
  LayerScriptRecorder* recorder = GetLayerScriptRecorder();
  // A script played back at another size scales the image too: 100x50 at a scale of 1.5 by 2
  // becomes 150x100.
  const FPoint scale = recorder->IsPlayingBack() ? recorder->GetPlaybackScale() : FPoint{1, 1};
  const bool scaled = scale.x != 1.0f || scale.y != 1.0f;
  int32_t w = image->GetWidth(), h = image->GetHeight();
  if (scaled) {
    w = RoundHalfAway(static_cast<float>(w) * scale.x);
    h = RoundHalfAway(static_cast<float>(h) * scale.y);
  }
  gCStatus status = layer->SetSize(w, h);
  if (status != 0) {
    DestroyLayer(layer);
    return status;
  }
  // The new layer takes over the paper of the paint layer below it, so both show the same grain;
  // above another kind of layer it keeps its own defaults.
  if (auto* paint = dynamic_cast<CLayer*>(below); paint && below->GetType() == kLayerPaint) {
    (void)layer->SetPaperImage(paint->GetPaperImage());  // a new layer is never locked
    layer->SetPaperDepth(paint->GetPaperDepth());
    layer->SetPaperScale(paint->GetPaperScale());
  }
  if ((status = layers_.InsertAt(at, layer)) != 0) {
    DestroyLayer(layer);
    return status;
  }
  // This has to come before the image is placed, because PlaceImageInLayer works on the current
  // layer.
  current_ = at;
  UpdateGroups();
  if (CDynamicRenderer* live = InstalledLiveView()) live->ResetLiveTransform();
  // Mode 0 stretches the image to the scaled size. Without scaling the sizes match and the pixels
  // are copied as they are. The last argument of 0 leaves the paint depth out.
  status = PlaceImageInLayer(image, scaled ? 0 : 3, 0);
  if (status != 0) return status;
  (void)layer->RebuildThumbnail();  // the panel's; the layer stands without it
  // A fully transparent image leaves no content, so the layer is removed again and current_ is
  // brought back into range.
  if (IsEmptyBounds(layer->GetContentBounds(nullptr))) {
    layers_.RemoveAt(at);
    DestroyLayer(layer);
    ClampCurrent();
    UpdateGroups();
    return kStatusHandled;
  }
  return kStatusOk;
}

// Clears what is selected on one layer. Paint layers and sticker layers have their own ways; any
// other kind is left as it is with kStatusOk.
gCStatus CLayerManager::ClearSelectedArea(int32_t index) {
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  index = std::clamp(index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (!layer) return kStatusOk;
  // The locks are checked before the selection, so a locked layer refuses with or without one.
  if (layer->GetLockAll() || layer->GetPositionLocked()) return layer->RefuseLocked();
  CCanvas* canvas = GetCanvasObject();
  // Without a selection the request becomes one to clear the whole layer, and it is passed on as a
  // message.
  if (!canvas || !canvas->GetSelectionOn() || !canvas->GetSelectionMask())
    return static_cast<uint32_t>(AskEngine(this, kMsgClearLayer, static_cast<uint64_t>(index)));
  CImage16* mask = canvas->GetSelectionMask();
  if (layer->GetType() == kLayerPaint)
    return ClearSelectedCells(static_cast<CLayer*>(layer), mask, index);
  if (layer->GetType() == kLayerSticker) return ClearSelectedStickers(layer, mask);
  return kStatusOk;
}

gCStatus CLayerManager::ClearSelectedCells(CLayer* layer, CImage16* mask, int32_t index) {
  CCanvas* canvas = GetCanvasObject();
  CImNav16 selection(mask);
  if (!selection.IsLocked()) return kStatusNoMemory;
  // Starts inside out, so the first changed cell sets all four sides, and right stays below left
  // if no cell changes.
  IRect box{INT32_MAX, INT32_MAX, -1, -1};
  gCStatus status = kStatusOk;
  {
    CPaintCellNav cells(&layer->Cells(), nullptr);
    if ((status = cells.GetStatus()) != 0) return status;
    // The record is begun with current_ pointing at the layer being cleared. The old value returns
    // before the status is looked at, so a failure does not leave another layer current.
    const int32_t saved = current_;
    current_ = index;
    status = canvas->UndoBeginTileRecord(kUndoTiles);
    current_ = saved;
    if (status != 0) return status;
    const PaintCell empty{0, 0, 0, 0};
    // The mask and the layer may differ in size; cells beyond either are not touched.
    const int32_t width = std::min(cells.GetWidth(), selection.GetWidth());
    const int32_t height = std::min(cells.GetHeight(), selection.GetHeight());
    int32_t lastTile = -1;
    for (int32_t y = 0; y < height && status == 0; ++y) {
      const uint16_t* m = selection.Row(y);
      // Span reports the length of each run in n, and the loop moves on by it even where there are
      // no cells.
      for (int32_t x = 0, n = 0; x < width && status == 0; x += n) {
        PaintCell* run = cells.Span(x, y, &n, false);
        if (n > width - x) n = width - x;
        if (!run) continue;
        for (int32_t i = 0; i < n; ++i) {
          // The mask's high byte says how much stays: 0xFF keeps the cell and 0 empties it. A mask
          // value of 0x4000 keeps 64, so the cell is mixed with the empty one by 191 of 255.
          const uint32_t kept = m[x + i] >> 8;
          if ((run[i].colour >> 24) == 0 || kept == 0xFF) continue;
          // Each tile goes into the record once, before its first cell changes.
          const int32_t tile = (y >> 7) * 0x10000 + ((x + i) >> 7);
          if (tile != lastTile) {
            const IRect tileRect{((x + i) >> 7) << 7, (y >> 7) << 7, (((x + i) >> 7) + 1) << 7,
                                 ((y >> 7) + 1) << 7};
            if ((status = canvas->UndoSaveTilesInRect(layer, tileRect)) != 0) break;
            lastTile = tile;
          }
          MixPaintCellsByte(&run[i], empty, 255 - kept);
          box = {std::min(box.left, x + i), std::min(box.top, y), std::max(box.right, x + i + 1),
                 std::max(box.bottom, y + 1)};
        }
      }
    }
    // The record is flushed even after an error, since cells may have changed already; the first
    // error is the one reported.
    const gCStatus flushed = canvas->UndoFlushRecord();
    if (status == 0) status = flushed;
  }
  {
    CPaintCellNav hold(&layer->Cells(), nullptr);
    (void)layer->Cells().FreeEmptyTiles();  // true when nothing is left: nothing to act on
  }
  if (status != 0) return status;
  if (box.right > box.left) {
    canvas->MarkDirtyRect(box);
    // The box excludes its right and bottom edge while RefreshRect is given the last row and
    // column, hence the two minus ones.
    IRect inclusive{box.left, box.top, box.right - 1, box.bottom - 1};
    status = canvas->RefreshRect(&inclusive, 0);
    canvas->ResetDirtyRows();
    if (status != 0) return status;
  }
  (void)ForwardToEngine(kMsgLayerChangedNotice, PointerParam(canvas), static_cast<uint64_t>(index));
  return kStatusOk;
}

// Takes off the stickers whose centre lies in the selection, then redraws the area they covered in
// one go.
gCStatus CLayerManager::ClearSelectedStickers(CLayerBase* layer, CImage16* mask) {
  CCanvas* canvas = GetCanvasObject();
  LayerContentHost* content = GetLayerContentHost();
  canvas->ResetDirtyRows();
  CImNav16 selection(mask);
  if (!selection.IsLocked()) return kStatusNoMemory;
  CRegion region;
  int32_t taken = 0;
  gCStatus status = kStatusOk;
  // Runs from the last sticker down, so that taking one off does not shift the ones still to be
  // visited.
  for (int32_t i = content->PlacedStickerCount(layer) - 1; i >= 0 && status == 0; --i) {
    const IPoint at = content->PlacedStickerPosition(layer, i);
    if (at.x < 0 || at.y < 0 || at.x >= selection.GetWidth() || at.y >= selection.GetHeight())
      continue;
    // Only a sticker whose centre is selected by more than half goes.
    if ((selection.Row(at.y)[at.x] >> 8) >= 0x80) continue;
    // The undo record is begun at the first sticker that goes, so a selection without stickers
    // leaves no empty record behind.
    if (taken == 0 && (status = canvas->UndoBeginTileRecord(kUndoStickers)) != 0) break;
    IRect covered{0, 0, 0, 0};
    if ((status = content->TakeStickerOff(layer, i, &covered)) != 0) break;
    ++taken;
    // The covered areas add up to one region, and overlapping stickers need no redraw of their
    // own.
    status = region.AddRect(covered);
  }
  if (taken == 0) return status;
  // The stickers already taken off are recorded even if a later one failed, and the earlier error
  // wins over one from the flush.
  const gCStatus flushed = canvas->UndoFlushRecord();
  if (status == 0) status = flushed;
  if (status != 0) return status;
  gCString title;
  if (CAppBase* app = GetApp()) app->GetString(title, kStringRedrawingStickers, 0);
  gCProgress progress(static_cast<uint32_t>((region.Count() + taken) * 2), title, 0);
  return content->RenderStickerRegion(layer, region, &progress);
}
