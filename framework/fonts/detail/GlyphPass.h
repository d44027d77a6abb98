#pragma once
// The glyph steps every measuring, positioning and drawing pass of the text renderer shares:
// glyph lookup, kerning with letter spacing, and the advance through the face's glyph cache.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "framework/fonts/GlyphCache.h"
#include "framework/fonts/gCFont.h"

namespace textrender {

inline constexpr uint32_t kLastCachedCode = GlyphCache::kEntryCount - 1;

// The cache serves faces whose bounding box covers under 10000 square pixels, and only passes
// that snap to whole pixels.
inline bool CacheServes(FT_Face face, bool fractional) {
  if (fractional || !face->size || face->units_per_EM == 0) return false;
  const double scale = double(face->size->metrics.y_ppem) / double(face->units_per_EM);
  const double width = double(face->bbox.xMax - face->bbox.xMin) * scale;
  const double height = double(face->bbox.yMax - face->bbox.yMin) * scale;
  return width * height < 10000.0;
}

// (p + 31) with the low six bits cleared: horizontal positions.
inline int64_t SnapX(int64_t p) { return (p + 31) & ~int64_t{63}; }
// (p + 32) with the low six bits cleared: the baseline and the underline.
inline int64_t SnapY(int64_t p) { return (p + 32) & ~int64_t{63}; }

class GlyphPass {
 public:
  // `memo`, when given, holds kEntryCount advances (-1 unknown) of this face at this size for
  // passes without the cache; it lives for one operation.
  GlyphPass(FT_Face face, const gCFont* font, bool fractionalAdvances, bool fractionalVertical,
            int32_t letterSpacing, int32_t* memo)
      : face_(face),
        font_(font),
        memo_(memo),
        unfitted_(fractionalAdvances),
        letterSpacing_(letterSpacing),
        kerning_(FT_HAS_KERNING(face) && font && font->KerningCount() > 0) {
    if (CacheServes(face, fractionalAdvances || fractionalVertical)) {
      cache_ = GlyphCache::Ensure(face);
    }
  }

  GlyphCache* Cache() const { return cache_; }
  bool Cached(uint32_t c) const { return cache_ && c <= kLastCachedCode; }

  // Steps 1 and 2: the glyph of c, with the pen moved by kerning and letter spacing when both
  // this glyph and the one before are real.
  FT_UInt Begin(uint32_t c, int64_t& pen) const {
    const FT_UInt glyph = FT_Get_Char_Index(face_, c);
    if (glyph != 0 && previousGlyph_ != 0) {
      int64_t kern = 0;
      if (kerning_) {
        int32_t own = 0;
        if (font_->GetKerning(previousChar_, c, &own) == 0) {
          kern = own;
        } else {
          FT_Vector delta{0, 0};
          if (FT_Get_Kerning(face_, previousGlyph_, glyph,
                             unfitted_ ? FT_KERNING_UNFITTED : FT_KERNING_DEFAULT, &delta) == 0) {
            kern = delta.x;
          }
        }
      }
      pen += letterSpacing_ + kern;
    }
    return glyph;
  }

  // Step 3: the glyph's 26.6 advance; false (no advance) when it cannot be loaded.
  bool Advance(FT_UInt glyph, uint32_t c, int64_t* advance) const {
    if (Cached(c)) {
      GlyphCacheEntry& entry = cache_->Entry(c);
      if (entry.advance == -1) {
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT) != 0) return false;
        entry.advance = static_cast<int32_t>(face_->glyph->advance.x);
      }
      *advance = entry.advance;
      return true;
    }
    const bool remembered = memo_ && c <= kLastCachedCode;
    if (remembered && memo_[c] != -1) {
      *advance = memo_[c];
      return true;
    }
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT) != 0) return false;
    *advance = face_->glyph->advance.x;
    if (remembered) memo_[c] = static_cast<int32_t>(*advance);
    return true;
  }

  // Step 4.
  void End(FT_UInt glyph, uint32_t c) {
    previousGlyph_ = glyph;
    previousChar_ = c;
  }

 private:
  FT_Face face_;
  const gCFont* font_;
  int32_t* memo_;
  bool unfitted_;
  int32_t letterSpacing_;
  bool kerning_;
  GlyphCache* cache_ = nullptr;
  FT_UInt previousGlyph_ = 0;
  uint32_t previousChar_ = 0;
};

// The advances one block operation measures again and again (a wrapped line's break is found
// by measuring up to 64 units past it) for faces the glyph cache does not serve. FreeType gives
// the same advance for a glyph at one size every time, so nothing measured changes.
class AdvanceMemo {
 public:
  explicit AdvanceMemo(int32_t*& slot) : slot_(slot), saved_(slot) {
    for (int32_t& advance : advances_) advance = -1;
    if (!slot_) slot_ = advances_;
  }
  ~AdvanceMemo() { slot_ = saved_; }
  AdvanceMemo(const AdvanceMemo&) = delete;
  AdvanceMemo& operator=(const AdvanceMemo&) = delete;

 private:
  int32_t*& slot_;
  int32_t* saved_;
  int32_t advances_[GlyphCache::kEntryCount];
};

}  // namespace textrender
