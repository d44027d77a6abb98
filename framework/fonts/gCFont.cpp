/*
 * Loads a font as a FreeType face, from a resource block or from a font file on disk, then sizes
 * it and looks up its kerning. The resource loaders locate a block and hand it to ReadPayload,
 * while OpenFile goes straight to FreeType; both routes end in AdoptFace, which decides whether
 * the face is kept. Each route begins with Close, so sizes and kerning pairs must be set after
 * opening, not before. At most one of the pixel and point sizes is on record at a time.
 */
#include "framework/fonts/gCFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/fonts/GlyphCache.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"

namespace {

// FreeType's own ceiling for a size in pixels.
constexpr double kLargestPixels = 65535.0;

// Larger left values come first, then larger right values. The value field takes no part, so pairs
// that differ only in value count as the same key, and GetKerning can search with a key that has
// no value set. Comparing avoids the wraparound of an unsigned subtraction.
int32_t CompareKerning(gCFont::CKerning* const& a, gCFont::CKerning* const& b, uint64_t) {
  if (a->left != b->left) return a->left > b->left ? -1 : 1;
  if (a->right != b->right) return a->right > b->right ? -1 : 1;
  return 0;
}

// A size or width scale FreeType can be asked for: positive and finite. NaN fails every
// comparison, so it is refused here too.
bool IsUsableSize(double value) { return value > 0.0 && value <= kLargestPixels; }
bool IsUsableScale(float scale) { return scale > 0.0f && std::isfinite(scale); }

// The reported code and the returned one may differ: a failed read is reported as
// kStatusResourceRead while the caller gets the stream's own status.
gCStatus FontFail(gCStatus code, const char16_t* detail, gCStatus result) {
  ReportError(code, gCString(detail));
  return result;
}

}  // namespace

gCFont::gCFont() : gCResourceObject(kResourceFont) { kerning_.SetKeyFunction(CompareKerning, 0); }

gCFont::~gCFont() { Close(); }

void gCFont::Close() {
  if (face_) {
    // The order matters: the cache is dropped while the face pointer is still valid, and the face
    // is closed before bytes_ is freed, because FreeType reads a memory face from that buffer
    // without copying it.
    GlyphCache::Drop(face_);
    FT_Done_Face(face_);
    face_ = nullptr;
  }
  (void)bytes_.SetSize(0, 0);  // freeing cannot fail
  // The setters never accept -1 as a size, so the first call after opening a face cannot take
  // their shortcut for an unchanged size.
  pixelSize_ = -1;
  charSize_ = -1.0f;
  widthScale_ = 1.0f;
  // The table holds plain pointers, so the pairs are deleted before their slots go.
  for (CKerning* pair : kerning_) delete pair;
  (void)kerning_.Free();  // freeing never fails
}

gCStatus gCFont::LoadByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  Close();
  const ResourceSource source = ResolveResourceSource(file, index);
  uint64_t end = 0;
  const gCStatus status = LocateResourceByName(this, kResourceFont, name, source, &end);
  return status ? status : ReadPayload(source.file, end);
}

gCStatus gCFont::LoadById(uint32_t id, gCStream* file, ResourceIndex* index) {
  Close();
  const ResourceSource source = ResolveResourceSource(file, index);
  uint64_t end = 0;
  const gCStatus status = LocateResourceById(this, kResourceFont, id, source, &end);
  return status ? status : ReadPayload(source.file, end);
}

gCStatus gCFont::ReadPayload(gCStream* file, uint64_t payloadEnd) {
  uint64_t at = 0;
  gCStatus status = file->GetPosition(&at);
  // The count must lie within the block too, not be taken from the next one.
  if (!status && (at > payloadEnd || payloadEnd - at < 4)) status = kStatusResourceRead;
  uint32_t size = 0;
  if (!status) status = file->ReadUInt32(&size);
  if (status) return FontFail(kStatusResourceRead, u"Font load size failed.", status);
  at += 4;
  // A count beyond the block is damage: nothing is allocated for it.
  if (at > payloadEnd || size > payloadEnd - at) {
    return FontFail(kStatusResourceRead, u"Font failed to load from resources.",
                    kStatusResourceRead);
  }
  if (!bytes_.SetSize(size, 0)) {
    return FontFail(kStatusNoMemory, u"Not enough memory to load font", kStatusNoMemory);
  }
  status = file->ReadBytes(bytes_.GetData(), size);
  if (status) {
    Close();
    return FontFail(kStatusResourceRead, u"Font failed to load from resources.", status);
  }
  FT_Library library = GetFontLibrary();
  FT_Face face = nullptr;
  if (!library ||
      FT_New_Memory_Face(library, bytes_.GetData(), static_cast<FT_Long>(size), 0, &face) != 0) {
    Close();
    return FontFail(kStatusCreateFailed, u"Font failed to create from loaded resources.",
                    kStatusCreateFailed);
  }
  // On refusal AdoptFace has already released the face and face_ is still null, so Close only has
  // the bytes to free.
  if (AdoptFace(face) != 0) {
    Close();
    return FontFail(kStatusCreateFailed, u"Font failed to create from loaded resources.",
                    kStatusCreateFailed);
  }
  return 0;
}

gCStatus gCFont::OpenFile(const gCString& path, int32_t faceIndex) {
  Close();
  FT_Library library = GetFontLibrary();
  if (!library) return kStatusCreateFailed;
  const gCByteString file = path.ToFileName();
  if (file.Failed()) return kStatusNoMemory;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.CStr(), faceIndex, &face) != 0) return kStatusCreateFailed;
  return AdoptFace(face);
}

gCStatus gCFont::AdoptFace(FT_Face face) {
  // Text geometry divides by the em size, which a face without outlines does not have.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return kStatusCreateFailed;
  }
  face_ = face;
  return 0;
}

gCStatus gCFont::SetPixelSize(uint32_t pixels, float widthScale) {
  if (!face_ || !IsUsableSize(pixels) || !IsUsableScale(widthScale)) return kStatusCreateFailed;
  if (static_cast<int64_t>(pixels) == pixelSize_ && widthScale == widthScale_) {
    charSize_ = -1.0f;
    return 0;
  }
  // 20 pixels at scale 0.5 give a width of 10. A width that rounds to 0 is refused, since FreeType
  // would take 0 to mean the same as the height.
  const int64_t width = RoundToInt64(double(pixels) * double(widthScale));
  if (width < 1 || width > int64_t(kLargestPixels)) return kStatusCreateFailed;
  GlyphCache::Drop(face_);
  if (FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(width), pixels) != 0) {
    return kStatusCreateFailed;
  }
  pixelSize_ = static_cast<int32_t>(pixels);
  widthScale_ = widthScale;
  charSize_ = -1.0f;
  return 0;
}

gCStatus gCFont::SetCharSize(float points, float widthScale) {
  if (!face_ || !IsUsableSize(points) || !IsUsableScale(widthScale)) return kStatusCreateFailed;
  if (points == charSize_ && widthScale == widthScale_) {
    pixelSize_ = -1;
    return 0;
  }
  // FreeType takes 26.6 fixed point here: 12 points at scale 0.5 become height 768 and width 384.
  // At 72 dots per inch a point is one pixel.
  const int64_t width = RoundToInt64(double(points) * double(widthScale) * 64.0);
  const int64_t height = RoundToInt64(double(points) * 64.0);
  if (width < 1 || width > int64_t(kLargestPixels * 64.0) || height < 1) {
    return kStatusCreateFailed;
  }
  GlyphCache::Drop(face_);
  if (FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(width), static_cast<FT_F26Dot6>(height), 72,
                       72) != 0) {
    return kStatusCreateFailed;
  }
  charSize_ = points;
  widthScale_ = widthScale;
  pixelSize_ = -1;
  return 0;
}

gCStatus gCFont::GetKerning(uint32_t left, uint32_t right, int32_t* value) const {
  if (kerning_.Count() == 0 || !face_ || !face_->size) return 1;
  CKerning key;
  key.left = left;
  key.right = right;
  CKerning* keyPointer = &key;
  const int32_t found = kerning_.Find(keyPointer);
  if (found < 0) return 1;
  // x_scale is a 16.16 factor from font units to 26.6 pixels. With a value of -100 and x_scale
  // 50332 this gives -77; adding 32 and clearing the low six bits gives -64, one whole pixel to
  // the left.
  const int64_t scaled = FT_MulFix(kerning_[found]->value, face_->size->metrics.x_scale);
  *value = static_cast<int32_t>((scaled + 32) & ~int64_t{63});
  return 0;
}

gCStatus gCFont::AddKerning(uint32_t left, uint32_t right, int32_t value) {
  auto* pair = new CKerning;
  if (!pair) return kStatusNoMemory;
  pair->left = left;
  pair->right = right;
  pair->value = value;
  const gCStatus status = kerning_.AddKey(pair);
  // Once added, the pair belongs to the table until Close; a refused one is still owned here.
  if (status) delete pair;
  return status;
}
