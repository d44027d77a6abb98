/*
 * Turns a face name, weight, slant and generic family into an open font, and that font at one em
 * into advances, kerning and coverage images. Resolve remembers its answers and shares one open
 * file between them; Sized keeps a SizedFace per key, which fills its glyph pages on demand.
 * Several SizedFace objects can share one FreeType face, so each selects its own pixel size before
 * it loads a glyph. UnitPlacement walks UTF-16 text over a SizedFace and records a glyph and a pen
 * position per unit.
 */
#include "framework/fonts/detail/RichTextFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <new>

#include "framework/fonts/SystemFontSource.h"
#include "framework/fonts/gCFont.h"

namespace richtext {
namespace {

// Past this em a glyph's image is rendered anew each time: a handful of large letters would
// otherwise hold megabytes.
constexpr int32_t kLargestCachedEm = 256;
// Sizes kept at once; a document of more starts the collection over.
constexpr int32_t kMostSizes = 128;

const char* GenericFamily(uint32_t family) {
  switch (family) {
    case 1:
      return "sans-serif";
    case 2:
      return "serif";
    case 3:
      return "monospace";
    case 4:
      return "cursive";
    case 5:
      return "fantasy";
    default:
      return nullptr;
  }
}

// Rounds 26.6 units to the nearest pixel, halves upward: 96 (1.5 pixels) gives 128 >> 6 = 2, and
// -96 gives -64 >> 6 = -1.
int32_t WholePixels(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

// Frees the coverage but not the GlyphImage itself, so it also serves the uncached_ member.
void FreeImage(GlyphImage* image) {
  delete[] image->coverage;
  image->coverage = nullptr;
}

}  // namespace

SizedFace::SizedFace(const SizedFaceKey& key) : key_(key), face_(key.font->GetFace()) {
  glyphCount_ = face_ && face_->num_glyphs > 0 ? static_cast<int32_t>(face_->num_glyphs) : 0;
  cachesImages_ = key.em <= kLargestCachedEm;
}

SizedFace::GlyphPage::GlyphPage() {
  for (int32_t i = 0; i < 128; ++i) {
    advances[i] = -1;
    images[i] = nullptr;
  }
}

SizedFace::~SizedFace() {
  if (pages_) {
    for (int32_t p = 0; p < (glyphCount_ + 127) / 128; ++p) {
      if (!pages_[p]) continue;
      for (GlyphImage* image : pages_[p]->images) {
        if (image) FreeImage(image);
        delete image;
      }
      delete pages_[p];
    }
    delete[] pages_;
  }
  FreeImage(&uncached_);
}

// Null for a glyph past the face's count or when memory runs out; callers then work without
// remembering. The pointer table starts zeroed, so an untouched page reads as null here and in the
// destructor. Glyph 300 lies in page 300 >> 7 = 2, at slot 300 & 127 = 44.
SizedFace::GlyphPage* SizedFace::Page(uint32_t glyph) {
  if (glyph >= static_cast<uint32_t>(glyphCount_)) return nullptr;
  if (!pages_) {
    pages_ = new (std::nothrow) GlyphPage*[static_cast<size_t>((glyphCount_ + 127) / 128)]();
    if (!pages_) return nullptr;
  }
  GlyphPage*& page = pages_[glyph >> 7];
  if (!page) page = new (std::nothrow) GlyphPage;
  return page;
}

bool SizedFace::Select() {
  if (!face_ || key_.font->SetPixelSize(static_cast<uint32_t>(key_.em), 1.0f) != 0) return false;
  // A 16.16 factor from font units to 26.6 pixels; it belongs to the size just set, so it is read
  // after SetPixelSize.
  const FT_Fixed scale = face_->size->metrics.y_scale;
  // The line's extent is the 'hhea' table's, where the face has one.
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  ascent = WholePixels(FT_MulFix(hhea ? hhea->Ascender : face_->ascender, scale));
  descent = WholePixels(FT_MulFix(hhea ? hhea->Descender : face_->descender, scale));
  // FreeType's position is negative below the baseline; the turned sign makes the offset count
  // downward.
  underlineOffset = WholePixels(FT_MulFix(-face_->underline_position, scale));
  underlineThickness = WholePixels(FT_MulFix(face_->underline_thickness, scale));
  if (underlineThickness < 1) underlineThickness = 1;
  // A 24th of the em, in whole pixels and at least one, as synthetic bold widens a glyph.
  const int32_t growth = (key_.em * 64 / 24 + 32) & ~63;
  // An em of 40 gives 106, plus 32 is 138, masked to 128: two pixels. An em of 10 gives 26 + 32 =
  // 58, masked to 0 and raised here to 64.
  boldGrowth_ = key_.embolden ? (growth < 64 ? 64 : growth) : 0;
  return true;
}

int32_t SizedFace::LoadFlags() const {
  return FT_LOAD_NO_BITMAP | (key_.quality == 5 ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_NORMAL);
}

uint32_t SizedFace::GlyphOf(uint32_t code) const {
  return face_ ? FT_Get_Char_Index(face_, code) : 0;
}

// A stored -1 means unknown, so an advance of 0 counts as known, and a negative advance is kept as
// 0. A failed load also returns 0 but is not remembered, so the next call tries again.
int32_t SizedFace::Advance(uint32_t glyph) {
  GlyphPage* page = Page(glyph);
  int32_t* known = page ? &page->advances[glyph & 127] : nullptr;
  if (known && *known >= 0) return *known;
  if (!Select() || FT_Load_Glyph(face_, glyph, LoadFlags()) != 0) return 0;
  const FT_Pos advance = face_->glyph->advance.x + boldGrowth_;
  const int32_t pixels = advance > 0 ? WholePixels(advance) : 0;
  if (known) *known = pixels;
  return pixels;
}

int32_t SizedFace::Kerning(uint32_t left, uint32_t right) {
  // Glyph 0 is the missing-glyph box and is not kerned. Select comes before the look-up because
  // FreeType scales kerning to the face's current size.
  if (!face_ || !FT_HAS_KERNING(face_) || left == 0 || right == 0 || !Select()) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return WholePixels(delta.x);
}

// Copies the bitmap out of the face's glyph slot, since the next load on that face overwrites it.
// Assigns image->coverage without freeing an earlier one, so the caller passes an image that holds
// none.
bool SizedFace::Render(uint32_t glyph, GlyphImage* image) {
  if (!Select() || FT_Load_Glyph(face_, glyph, LoadFlags()) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (boldGrowth_) (void)FT_Outline_Embolden(&slot->outline, boldGrowth_);  // drawn unbold
    if (key_.oblique) FT_GlyphSlot_Oblique(slot);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  image->left = slot->bitmap_left;
  image->top = slot->bitmap_top;
  image->width = static_cast<int32_t>(bitmap.width);
  image->rows = static_cast<int32_t>(bitmap.rows);
  const size_t bytes = size_t(bitmap.width) * size_t(bitmap.rows);
  // A blank glyph has no bytes: its coverage stays null, yet it counts as rendered and can be
  // cached.
  image->coverage = bytes ? new (std::nothrow) uint8_t[bytes] : nullptr;
  if (bytes && !image->coverage) return false;
  const int pitch = bitmap.pitch;
  for (uint32_t y = 0; y < bitmap.rows; ++y) {
    // With a negative pitch the top row is read from the end of the buffer: for 3 rows of pitch
    // -8, y = 0 starts at byte 16. The copy drops the padding, leaving rows exactly width bytes
    // apart.
    const uint8_t* row = pitch >= 0 ? bitmap.buffer + ptrdiff_t(y) * pitch
                                    : bitmap.buffer + ptrdiff_t(bitmap.rows - 1 - y) * -pitch;
    std::memcpy(image->coverage + size_t(y) * bitmap.width, row, bitmap.width);
  }
  return true;
}

// The image stays owned by this object. One from uncached_ lasts only until the next uncached
// request, while a page's image lasts as long as the SizedFace. A failed rendering leaves its slot
// null and is tried again.
const GlyphImage* SizedFace::Image(uint32_t glyph) {
  GlyphPage* page = cachesImages_ ? Page(glyph) : nullptr;
  if (!page) {
    FreeImage(&uncached_);
    return Render(glyph, &uncached_) ? &uncached_ : nullptr;
  }
  GlyphImage*& slot = page->images[glyph & 127];
  if (slot) return slot;
  auto* image = new (std::nothrow) GlyphImage;
  if (!image) return nullptr;
  if (!Render(glyph, image)) {
    FreeImage(image);
    delete image;
    return nullptr;
  }
  slot = image;
  return image;
}

UnitPlacement::~UnitPlacement() {
  delete[] glyphs_;
  delete[] pens_;
}

// Makes room for count units and one more, because Place writes the final pen at pens_[count].
// From a capacity of 16, a count of 20 gives 32 and a count of 40 gives 41. Old contents are not
// carried over, and the old arrays go only once both new ones exist.
bool UnitPlacement::Reserve(int32_t count) {
  if (count < capacity_) return true;
  const int64_t wanted =
      int64_t{count} + 1 > int64_t{capacity_} * 2 ? int64_t{count} + 1 : int64_t{capacity_} * 2;
  if (wanted > INT32_MAX) return false;
  auto* glyphs = new (std::nothrow) uint32_t[static_cast<size_t>(wanted)];
  auto* pens = new (std::nothrow) int64_t[static_cast<size_t>(wanted)];
  if (!glyphs || !pens) {
    delete[] glyphs;
    delete[] pens;
    return false;
  }
  delete[] glyphs_;
  delete[] pens_;
  glyphs_ = glyphs;
  pens_ = pens;
  capacity_ = static_cast<int32_t>(wanted);
  return true;
}

// Returns how many units were placed, or -1 for a negative count or no memory; the pen after them
// is at that index in pens_. The unit that carries the pen past the limit is still included.
int32_t UnitPlacement::Place(SizedFace* face, const char16_t* text, int32_t count, bool kerning,
                             int64_t limit) {
  if (count < 0 || !Reserve(count)) return -1;
  int64_t pen = 0;
  uint32_t previous = 0;
  int32_t i = 0;
  while (i < count) {
    pens_[i] = pen;
    const char16_t unit = text[i];
    // A line end takes no width and breaks the kerning pair across it.
    if (unit == u'\r' || unit == u'\n') {
      glyphs_[i++] = kNotDrawn;
      previous = 0;
      continue;
    }
    uint32_t code = unit;
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
                      text[i + 1] < 0xE000;
    // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is
    // looked up as its own code.
    if (pair) code = 0x10000u + ((uint32_t(unit) - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
    const uint32_t glyph = face->GlyphOf(code);
    if (kerning && previous != 0 && glyph != 0) {
      pen += face->Kerning(previous, glyph);
      pens_[i] = pen;
    }
    glyphs_[i] = glyph;
    if (pair) {
      // The second half of a pair shares the first's pen, so both arrays keep one entry per UTF-16
      // unit.
      pens_[i + 1] = pens_[i];
      glyphs_[++i] = kNotDrawn;
    }
    pen += face->Advance(glyph);
    previous = glyph;
    ++i;
    if (pen > limit) break;
  }
  pens_[i] = pen;
  return i;
}

RichTextFaces::~RichTextFaces() {
  for (SizedFace* sized : sized_) delete sized;
  for (OpenFile& file : files_) delete file.font;
}

gCStatus RichTextFaces::Open(const gCString& path, int32_t faceIndex, gCFont** font) {
  for (OpenFile& file : files_) {
    if (file.faceIndex == faceIndex && file.path == path) {
      *font = file.font;
      return 0;
    }
  }
  auto* opened = new gCFont;
  if (!opened) return kStatusNoMemory;
  gCStatus status = opened->OpenFile(path, faceIndex);
  OpenFile entry;
  if (status == 0) status = entry.path.Assign(path);
  entry.faceIndex = faceIndex;
  entry.font = opened;
  if (status == 0) status = files_.Add(entry);
  // On each failing path the font is not in files_, so nothing else would delete it.
  if (status) {
    delete opened;
    return status;
  }
  *font = opened;
  return 0;
}

gCStatus RichTextFaces::Resolve(const gCString& face, bool bold, bool italic, uint32_t family,
                                gCFont** font, bool* embolden, bool* oblique) {
  for (const Match& match : matches_) {
    if (match.bold == bold && match.italic == italic && match.family == family &&
        match.face == face) {
      *font = match.font;
      *embolden = match.embolden;
      *oblique = match.oblique;
      return 0;
    }
  }
  SystemFontSource* source = GetSystemFontSource();
  if (!source) return kStatusPreference;
  SystemFontSource::StyledMatch found;
  gCStatus status =
      source->MatchStyledFace(face, GenericFamily(family), bold ? 700 : 400, italic, &found);
  if (status) return status;
  Match match;
  if ((status = Open(found.path, found.faceIndex, &match.font)) != 0 ||
      (status = match.face.Assign(face)) != 0) {
    return status;
  }
  match.bold = bold;
  match.italic = italic;
  match.family = family;
  // A file lighter than semibold is emboldened, an upright one slanted.
  match.embolden = bold && found.weight < 600;
  match.oblique = italic && !found.italic;
  // A match that cannot be remembered is asked again next time.
  (void)matches_.Add(match);
  *font = match.font;
  *embolden = match.embolden;
  *oblique = match.oblique;
  return 0;
}

// Selects the size even for the key used last, as another SizedFace may have changed it on the
// same face. The pointer returned lasts until a new key finds the collection full, when all sizes
// are deleted.
SizedFace* RichTextFaces::Sized(const SizedFaceKey& key) {
  if (last_ && last_->Key() == key) return last_->Select() ? last_ : nullptr;
  SizedFace* found = nullptr;
  for (SizedFace* sized : sized_) {
    if (sized->Key() == key) found = sized;
  }
  if (!found) {
    if (sized_.Count() >= kMostSizes) {
      for (SizedFace* sized : sized_) delete sized;
      (void)sized_.RemoveAll();  // emptying only frees
      last_ = nullptr;
    }
    found = new SizedFace(key);
    if (!found) return nullptr;
    if (sized_.Add(found) != 0) {
      delete found;
      return nullptr;
    }
  }
  last_ = found;
  return found->Select() ? found : nullptr;
}

}  // namespace richtext
