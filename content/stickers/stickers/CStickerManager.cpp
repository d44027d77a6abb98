/*
 * Owns the sticker sheets and answers the messages by which other parts find sheets, draw
 * thumbnails and add stickers. Messages that look into the library scan it first if that has not
 * been done, then pick the sheet by id or by library index. One sheet can stand in both the
 * library and the used list, so code that deletes sheets has to allow for that. Commands and
 * dialog answers for the menus are passed on to the methods that act on them.
 */
#include "content/stickers/stickers/CStickerManager.h"

#include <cstring>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerGun.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// Reads all 16 bytes, so the pointer must not be null.
bool IsZeroId(const uint8_t* id) {
  for (int i = 0; i < 16; ++i)
    if (id[i]) return false;
  return true;
}

// A channel of the thumbnail moved from the background toward its own value by a factor of
// 0..257 in 256ths, rounded; mirrored below the background so both sides round alike.
uint32_t Toward(uint32_t bg, uint32_t c, uint32_t factor) {
  // The two branches keep the unsigned difference from wrapping below zero. With a factor of 129,
  // 100 moved toward 200 gives 100 + (13027 >> 8) = 150, and 200 moved toward 100 gives 200 - 50 =
  // 150.
  if (c >= bg) return bg + (((c - bg) * factor + 127) >> 8);
  return bg - (((bg - c) * factor + 127) >> 8);
}

// Lays a drawn thumbnail over a background colour: clear pixels take it, partial ones move
// from it toward their colour by their alpha and take its alpha, opaque ones stay.
void LayOverBackground(CImage* target, uint32_t background) {
  CImNav nav(target);
  const uint32_t bgAlpha = background & 0xFF000000u;
  for (int32_t y = 0; y < target->GetHeight(); ++y) {
    uint32_t* row = nav.Row(y);
    if (!row) return;
    for (int32_t x = 0; x < target->GetWidth(); ++x) {
      const uint32_t p = row[x], a = p >> 24;
      if (a == 0) {
        row[x] = background;
      } else if (a < 255) {
        // Turns alpha into a factor in 256ths without a division: 1 to 127 stay as they are and
        // 128 to 254 gain one, so 128 becomes 129 and 254 becomes 255. The largest product, 254 *
        // 0x40807F, still fits in 32 bits.
        const uint32_t f = a * 0x40807Fu >> 22;
        uint32_t out = bgAlpha;
        for (int shift = 0; shift < 24; shift += 8)
          out |= Toward(background >> shift & 0xFF, p >> shift & 0xFF, f) << shift;
        row[x] = out;
      }
    }
  }
}

}  // namespace

CStickerManager* gCurrent = nullptr;

// Managers form a chain: each new one takes over as current and remembers the one before it, which
// the destructor puts back.
CStickerManager::CStickerManager() : before_(gCurrent) { gCurrent = this; }

CStickerManager* CStickerManager::Current() { return gCurrent; }

CStickerManager::~CStickerManager() {
  if (gCurrent == this) gCurrent = before_;
  for (CStickerSheet* sheet : library_) {
    // A sheet that is also in use is set to null in the used list before it is deleted; otherwise
    // the next loop would delete it a second time. Deleting a null entry does nothing.
    for (int32_t i = 0; i < used_.Count(); ++i)
      if (used_[i] == sheet) used_[i] = nullptr;
    delete sheet;
  }
  for (CStickerSheet* sheet : used_) delete sheet;
  for (CStickerSheet* sheet : retired_) delete sheet;
}

bool CStickerManager::Holds(const gCArray<CStickerSheet*>& list, const CStickerSheet* sheet) {
  for (const CStickerSheet* s : list)
    if (s == sheet) return true;
  return false;
}

CStickerSheet* CStickerManager::FindSheet(const uint8_t* id) const {
  if (!id) return nullptr;
  for (CStickerSheet* sheet : used_)
    if (std::memcmp(sheet->GetId(), id, 16) == 0) return sheet;
  for (CStickerSheet* sheet : library_)
    if (std::memcmp(sheet->GetId(), id, 16) == 0) return sheet;
  return nullptr;
}

// An id that is not zero but matches no sheet gives null; the index is not tried in its place.
CStickerSheet* CStickerManager::Lookup(int32_t index, const uint8_t* id) const {
  if (!IsZeroId(id)) return FindSheet(id);
  return index >= 0 && index < library_.Count() ? library_[index] : nullptr;
}

// Sheets are matched by id and not by pointer, so kStatusOk can also mean that another sheet with
// the same id was already in use and this one was not added. Loading comes before adding, so a
// sheet that cannot be loaded stays out of the list.
gCStatus CStickerManager::AddUsedSheet(CStickerSheet* sheet) {
  if (!sheet) return kStatusBadParameter;
  for (const CStickerSheet* s : used_)
    if (std::memcmp(s->GetId(), sheet->GetId(), 16) == 0) return kStatusOk;
  const gCStatus status = sheet->LoadFromFile();
  if (status != kStatusOk) return status;
  return used_.Add(sheet);
}

// Only sheets the library does not hold are deleted; the others just leave the used and retired
// lists and stay available for the next painting.
void CStickerManager::NewPainting() {
  for (CStickerSheet* sheet : used_)
    if (!Holds(library_, sheet)) delete sheet;
  (void)used_.RemoveAll();
  // The history that could name a retired sheet went with the old painting.
  for (CStickerSheet* sheet : retired_)
    if (!Holds(library_, sheet)) delete sheet;
  (void)retired_.RemoveAll();
}

gCStatus CStickerManager::DrawThumbnail(StickerThumbnailRequest* request) {
  CImage* target = request->target;
  if (!target) return kStatusBadParameter;
  CStickerSheet* sheet = Lookup(request->index, request->id);
  if (!sheet) {
    // A sheet that cannot be found is no error: the caller gets a cleared image, without the
    // background laid in.
    target->Clear();
    return kStatusOk;
  }
  const gCStatus status = sheet->DrawThumbnail(target, request->sticker, request->fit != 0);
  if (status != kStatusOk) return status;
  if (request->background >> 24) LayOverBackground(target, request->background);
  return kStatusOk;
}

// What b points at depends on the id, and the casts cannot check it, so the sender must pass the
// matching struct. Some ids also insist on a flag, 0 for kSheetQuery or 1 for kAddUsedSheet for
// example, and answer 0 without acting when it differs.
int64_t CStickerManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  using namespace stickermsg;
  switch (id) {
    case kLibraryCount: {
      if (flag != 0 || !b) return 0;
      // The count is written even when the scan failed, so only the returned status tells a failed
      // scan from an empty library.
      const gCStatus status = ScanIfNeeded();
      *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(library_.Count());
      return status;
    }
    case kSheetQuery: {
      if (flag != 0 || !b) return 0;
      (void)ScanIfNeeded();
      auto* query = reinterpret_cast<StickerSheetQuery*>(b);
      CStickerSheet* sheet = nullptr;
      if (!IsZeroId(query->id)) {
        sheet = FindSheet(query->id);
        // Worked out afresh, since the index sent along with an id means nothing. A sheet that is
        // in use but not in the library keeps -1.
        query->index = -1;
        for (int32_t i = 0; i < library_.Count(); ++i)
          if (library_[i] == sheet) query->index = i;
      } else {
        sheet = Lookup(query->index, query->id);
      }
      // For an unknown sheet the category and name stay as they were sent, and the answer is 0 in
      // both cases.
      if (sheet) {
        std::memcpy(query->id, sheet->GetId(), 16);
        query->category = sheet->GetCategory();
        query->name = sheet->GetFileTitle().IsEmpty() ? sheet->GetName() : sheet->GetFileTitle();
      }
      return 0;
    }
    case kThumbnail: {
      if (flag != 0 || !b) return 0;
      (void)ScanIfNeeded();
      return DrawThumbnail(reinterpret_cast<StickerThumbnailRequest*>(b));
    }
    case kSheetRequest: {
      if (!b) return 0;
      (void)ScanIfNeeded();
      auto* request = reinterpret_cast<StickerSheetRequest*>(b);
      CStickerSheet* sheet = Lookup(request->index, request->id);
      // Stored before any loading, and null when there is no such sheet. That case answers 0, so
      // the caller has to test the pointer as well as the status.
      request->sheet = sheet;
      if (!sheet) return 0;
      std::memcpy(request->id, sheet->GetId(), 16);
      return sheet->IsLoaded() ? kStatusOk : sheet->LoadFromFile();
    }
    case kAddUsedSheet:
      if (flag != 1) return 0;
      return AddUsedSheet(reinterpret_cast<CStickerSheet*>(b));
    case kRescan:
      scanned_ = 0;
      return ScanLibrary();
    case kAddSticker: {
      if (!b) return 0;
      (void)ScanIfNeeded();
      const gCStatus placed = AddStickerToCanvas(*reinterpret_cast<const StickerAddRequest*>(b));
      if (placed != kStatusOk) return placed;
      // The new sticker comes under the transform overlay, to be placed by hand.
      CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
      if (!canvas) return kStatusOk;
      auto* layer = dynamic_cast<CStickerLayer*>(canvas->GetLayerManager().GetCurrentLayer());
      if (!layer) return kStatusNoMemory;
      // A locked layer took nothing and has said so already.
      if (layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0 || layer->GetStickerCount() == 0)
        return kStatusOk;
      // The last record is the topmost one; with three stickers on the layer that is index 2.
      return layer->BeginStickerXForm(layer->GetStickerCount() - 1);
    }
    case kAddImageSticker:
      if (flag != 1) return 0;
      return AddStickerFromImageStream(reinterpret_cast<gCStream*>(b));
    case kManager:
      if (flag != 0 || !b) return 0;
      *reinterpret_cast<CStickerManager**>(b) = this;
      return 0;
    case kSaveLibraryState:
      GetStickerUiHost()->SaveLibraryState(b);
      return 0;
    case kNewPainting:
      NewPainting();
      return 0;
    case stickermenu::kShowMenu:
      if (b) {
        const auto* request = reinterpret_cast<const StickerMenuRequest*>(b);
        (void)ShowStickerMenu(request->layer, request->sticker);
      }
      return 0;
    case stickermenu::kMenuCommand:
      // The two -1 values leave the sticker and layer to be taken from the menu's keys.
      return OnMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b), -1, -1);
    case stickermenu::kShadowAnswer:
      if (b) OnShadowAnswer(*reinterpret_cast<const shadow_edit::ShadowSettings*>(b));
      return 0;
    case stickermenu::kColourAnswer:
      if (b) OnColourAnswer(*reinterpret_cast<const CColourValue*>(b));
      return 0;
    case stickermenu::kPromptAnswer:
      if (b) OnOpacityAnswer(*reinterpret_cast<const StickerPromptAnswer*>(b));
      return 0;
    default:
      return 0;
  }
}

// The cast gives null for any other tool and for a null pointer, so neither needs a test of its
// own.
void CStickerManager::RefreshSheetList(CToolBase* stickerGun) {
  // A list that cannot be rebuilt keeps what it offered; the gun's next stroke asks again.
  if (auto* gun = dynamic_cast<CStickerGun*>(stickerGun)) (void)gun->BuildSheetList();
}
