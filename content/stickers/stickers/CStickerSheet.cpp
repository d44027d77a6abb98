/*
 * Keeps a sheet's stickers in an indexed list that may hold null entries, and turns them into
 * pictures: a preview of the whole sheet and thumbnails of single stickers. The drawing methods
 * load the file first when the list is empty, so a library sheet fills itself on its first use.
 * Each sticker is drawn through a temporary PlacedSticker, then scaled into its target. The sheet
 * owns its stickers and sheetImage_. The preview takes its shape from sheetSize_, so that must be
 * set before BuildSheetImage is called.
 */
#include "content/stickers/stickers/CStickerSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "framework/core/Geometry.h"
#include "framework/core/Uuid.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"

namespace {

int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::round(v)); }

// Scales the whole source into the rectangle of the target, bilinearly; kStatusNoMemory when
// either cannot be walked.
gCStatus ScaleInto(CImageBase* target, const IRect& rect, CImageBase* source) {
  CImNav to(target, &rect);
  CImNav from(source);
  if (!to.IsLocked() || !from.IsLocked()) return kStatusNoMemory;
  return ScaleNavBilinear(&to, &from);
}

// The source fitted centred into the whole target (kept when it fits, else scaled down).
gCStatus FitInto(CImageBase* target, CImageBase* source) {
  const IRect box{0, 0, target->GetWidth(), target->GetHeight()};
  const IRect fitted = FitRectCentred(IRect{0, 0, source->GetWidth(), source->GetHeight()}, box);
  // A side that scales down to nothing counts as success and leaves the target as it was.
  if (fitted.right <= fitted.left || fitted.bottom <= fitted.top) return kStatusOk;
  return ScaleInto(target, fitted, source);
}

// A sticker drawn upright at the given base size, as previews show it.
void PreviewState(PlacedSticker& placed, CStickerSheet* sheet, int32_t index, float baseSize) {
  PlacedStickerState state;
  state.sheet = sheet;
  state.stickerIndex = index;
  state.baseSize = baseSize;
  state.shadowColour = 0;
  // Only the PlacedStickerState part is overwritten; whatever PlacedSticker adds to it keeps its
  // value, so a caller can reuse one object for several stickers.
  static_cast<PlacedStickerState&>(placed) = state;
}

}  // namespace

CStickerSheet::~CStickerSheet() { Clear(); }

void CStickerSheet::Clear() {
  for (CSticker* sticker : stickers_) delete sticker;
  (void)stickers_.RemoveAll();  // freeing storage cannot fail
  grid_ = {-1, -1};
  sheetSize_ = {};
  delete sheetImage_;
  sheetImage_ = nullptr;
  loaded_ = 0;
  stickerSize_ = {};
}

gCStatus CStickerSheet::SetStickerImage(int32_t index, int32_t slot, CImageBase* image) {
  // INT32_MAX is refused because index + 1 below would overflow.
  if (index < 0 || index == INT32_MAX) return kStatusBadParameter;
  if (stickers_.Count() <= index) {
    // Reserving everything first means the list either grows fully or not at all. Index 3 on an
    // empty list gives four entries, with 0 to 2 left null; that is why every walk over stickers_
    // has to test for null.
    if (stickers_.Reserve(index + 1) != kStatusOk) return kStatusNoMemory;
    while (stickers_.Count() <= index) (void)stickers_.Add(nullptr);  // room reserved above
  }
  // A reference into the list, so a new sticker is owned by the sheet at once. It stays there even
  // when SetImage then fails.
  CSticker*& entry = stickers_[index];
  if (!entry) entry = new CSticker();
  if (!entry) return kStatusNoMemory;
  return entry->SetImage(slot, image);
}

CSticker* CStickerSheet::GetSticker(int32_t index) const {
  return index >= 0 && index < stickers_.Count() ? stickers_[index] : nullptr;
}

void CStickerSheet::SetId(const uint8_t* id) {
  if (id)
    std::memcpy(id_, id, sizeof id_);
  else
    std::memset(id_, 0, sizeof id_);
}

void CStickerSheet::Copy(gCString& field, const gCString* text) {
  if (!text || text->IsEmpty())
    field = gCString();
  else
    field = *text;
}

void CStickerSheet::SetSheetImage(CImage* image) {
  // Setting the image already held must do nothing, otherwise the delete below would free the
  // image being stored.
  if (image == sheetImage_) return;
  delete sheetImage_;
  sheetImage_ = image;
}

gCStatus CStickerSheet::LoadFromFile() {
  if (loaded_) return kStatusOk;
  gCFile file;
  // A failed open returns before Read has cleared anything, so the sheet keeps its summary and a
  // later call can try again.
  const gCStatus status = file.Open(&path_, 1);
  if (status != kStatusOk) return status;
  return Read(&file);
}

CStickerSheet* CStickerSheet::Clone() {
  gCMemFile stream;
  // Writing leaves the position at the end of the stream, hence the rewind before Read.
  if (Write(&stream, false) != kStatusOk || stream.Rewind() != kStatusOk) return nullptr;
  auto* copy = new CStickerSheet();
  if (!copy) return nullptr;
  if (copy->Read(&stream) != kStatusOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

gCStatus CStickerSheet::InitFromImage(CImageBase* image) {
  if (!image) return kStatusBadParameter;
  // The size is taken before the image is handed over to the sticker.
  const IPoint size{image->GetWidth(), image->GetHeight()};
  grid_ = {1, 1};
  gCStatus status = SetStickerImage(0, 4, image);
  if (status != kStatusOk) return status;
  stickers_[0]->SetSheetPosition({0.5f, 0.5f});
  stickerSize_ = size;
  sheetSize_ = size;
  if ((status = CreateUuid(id_)) != kStatusOk) return status;
  return BuildSheetImage();
}

gCStatus CStickerSheet::BuildSheetImage() {
  delete sheetImage_;
  sheetImage_ = nullptr;
  if (stickers_.Count() == 0) {
    const gCStatus status = LoadFromFile();
    if (status != kStatusOk) return status;
    if (stickers_.Count() == 0) return kStatusOk;
  }
  for (const CSticker* sticker : stickers_) {
    if (!sticker) continue;
    // The size only grows here: a larger value set earlier or read from the file is kept.
    // DrawSheetImage scales by it.
    stickerSize_.x = std::max(stickerSize_.x, sticker->GetSize().x);
    stickerSize_.y = std::max(stickerSize_.y, sticker->GetSize().y);
  }
  // The file's own preview came with the load.
  if (sheetImage_ && sheetImage_->IsAllocated()) return kStatusOk;
  return DrawSheetImage();
}

gCStatus CStickerSheet::DrawSheetImage() {
  delete sheetImage_;
  sheetImage_ = nullptr;
  const int64_t sw = sheetSize_.x, sh = sheetSize_.y;
  // Without a size there is no shape to draw into.
  if (sw < 1 || sh < 1) return kStatusOk;
  int64_t w = sw, h = sh;
  if (w > kMaxSheetImageSide || h > kMaxSheetImageSide) {
    // The longer side becomes 400, the other keeps the proportion.
    if (sw >= sh) {
      // A 1200 x 600 sheet gives 400 wide and 600 * 400 / 1200 = 200 high. A 2000 x 3 sheet would
      // give a height of 0, so the shorter side is held at 1. The products are 64-bit and cannot
      // overflow.
      w = kMaxSheetImageSide;
      h = std::max<int64_t>(1, sh * kMaxSheetImageSide / sw);
    } else {
      h = kMaxSheetImageSide;
      w = std::max<int64_t>(1, sw * kMaxSheetImageSide / sh);
    }
  }
  auto* image = new CImage();
  if (!image || image->Create(int32_t(w), int32_t(h)) != kStatusOk) {
    delete image;
    return kStatusNoMemory;
  }
  // Truncation can make the two ratios differ, and the smaller keeps stickers within both sides:
  // 1000 x 333 becomes 400 x 133, with ratios 0.4 and about 0.3994.
  const float r = std::min(float(w) / float(sw), float(h) / float(sh));
  // The longer side of the largest sticker in preview pixels: 300 x 200 at r = 0.4 gives 120.
  const float baseSize = r * float(std::max(stickerSize_.x, stickerSize_.y));
  PlacedSticker placed;
  for (int32_t i = 0; i < stickers_.Count(); ++i) {
    const CSticker* sticker = stickers_[i];
    if (!sticker) continue;
    PreviewState(placed, this, i, baseSize);
    // The object is reused, so the previous sticker's picture is freed before the next is drawn.
    delete placed.image;
    placed.image = nullptr;
    // A sticker that cannot be drawn is left out; the rest of the preview still appears.
    if (DrawStickerImage(&placed, 0) != kStatusOk || !placed.image) continue;
    if (placed.image->IsCompressed() && placed.image->Decompress() != kStatusOk) continue;
    const int32_t dw = RoundHalfAway(double(sticker->GetSize().x) * r);
    const int32_t dh = RoundHalfAway(double(sticker->GetSize().y) * r);
    if (dw < 1 || dh < 1) continue;
    const int32_t cx = RoundHalfAway(double(sticker->GetSheetPosition().x) * double(w));
    const int32_t cy = RoundHalfAway(double(sticker->GetSheetPosition().y) * double(h));
    // Right and bottom are built from left and top, so odd sizes stay exact: cx 10 and dw 5 give 8
    // to 13.
    const IRect place{cx - dw / 2, cy - dh / 2, cx - dw / 2 + dw, cy - dh / 2 + dh};
    // Scaled whole into its own rectangle, then the part on the sheet copied across, so a
    // sticker at the edge is cut rather than squeezed.
    CImage scaled;
    if (scaled.Create(dw, dh) != kStatusOk ||
        ScaleInto(&scaled, IRect{0, 0, dw, dh}, placed.image) != kStatusOk)
      continue;
    CImNav to(image);
    CImNav from(&scaled);
    if (!to.IsLocked() || !from.IsLocked()) continue;
    // Clipping moves the source start too: with place.top at -3, sheet row 0 reads scaled row 3.
    // Pixels are replaced, not blended, so a later sticker covers an earlier one.
    for (int32_t y = std::max(place.top, 0); y < std::min(place.bottom, int32_t(h)); ++y)
      for (int32_t x = std::max(place.left, 0); x < std::min(place.right, int32_t(w)); ++x)
        to.Row(y)[x] = from.Row(y - place.top)[x - place.left];
  }
  sheetImage_ = image;
  return kStatusOk;
}

gCStatus CStickerSheet::DrawThumbnail(CImageBase* target, int32_t index, bool fit) {
  if (!target || !target->IsAllocated() || target->IsCompressed() || target->GetWidth() < 1 ||
      target->GetHeight() < 1)
    return kStatusBadParameter;
  target->Clear();
  gCStatus status = kStatusOk;
  if (index == -1) {
    if (!sheetImage_ && (status = BuildSheetImage()) != kStatusOk) return status;
    if (!sheetImage_ || !sheetImage_->IsAllocated()) return kStatusOk;
    return FitInto(target, sheetImage_);
  }
  if (stickers_.Count() == 0 && (status = LoadFromFile()) != kStatusOk) return status;
  // When no entry holds a sticker the index stays 0, GetSticker returns null and the cleared
  // target is the result.
  if (index == -2) {
    index = 0;
    for (int32_t i = 0; i < stickers_.Count(); ++i)
      if (stickers_[i]) {
        index = i;
        break;
      }
  }
  CSticker* sticker = GetSticker(index);
  if (!sticker) return kStatusOk;
  if (!fit) {
    // Without fit the stored picture is used directly: slot 0 if present, else slot 4, the one
    // InitFromImage fills.
    CImageBase* source = sticker->GetImage(0) ? sticker->GetImage(0) : sticker->GetImage(4);
    return source ? FitInto(target, source) : kStatusOk;
  }
  PlacedSticker placed;
  // The base size is 0.9 of the target's shorter side, so a 200 x 100 target asks for 90.
  PreviewState(placed, this, index,
               0.9f * float(std::min(target->GetWidth(), target->GetHeight())));
  if ((status = DrawStickerImage(&placed, 0)) != kStatusOk) return status;
  if (!placed.image) return kStatusNoMemory;
  if (placed.image->IsCompressed() && (status = placed.image->Decompress()) != kStatusOk)
    return status;
  return FitInto(target, placed.image);
}

int32_t CStickerSheet::FindNearestSticker(const FPoint& point) const {
  int32_t best = -1;
  double nearest = 1e23;
  for (int32_t i = 0; i < stickers_.Count(); ++i) {
    const CSticker* sticker = stickers_[i];
    if (!sticker) continue;
    // Distances are in sheet fractions, not pixels: on a 400 x 200 sheet, 0.1 across (40 pixels)
    // weighs the same as 0.1 down (20 pixels). Squares are enough for comparing, so no root is
    // taken.
    const double dx = double(point.x) - sticker->GetSheetPosition().x;
    const double dy = double(point.y) - sticker->GetSheetPosition().y;
    const double d = dx * dx + dy * dy;
    if (d < nearest) {
      nearest = d;
      best = i;
    }
  }
  return best;
}
