#pragma once
// The glyphs one drawing operation renders again and again for faces the glyph cache does not
// serve (a large size): a wrapped paragraph draws each letter many times, and FreeType's load
// and rendering were most of its cost. A glyph rendered with its origin on whole pixels is the
// same bitmap wherever it is placed, so its bytes are kept as FreeType gave them, with where
// they sit from the pen and baseline pixels; drawing them again gives the same pixels.
#include <cstdint>
#include <new>

#include "framework/fonts/GlyphCache.h"

struct FT_FaceRec_;

namespace textrender {

struct RenderedGlyph {
  uint8_t* bytes = nullptr;  // owned; rows x pitch, the bitmap's own
  int64_t pitch = 0;
  int32_t width = 0, rows = 0;
  bool mono = false;
  int32_t left = 0, top = 0;  // from the pen and baseline pixels to the bitmap's corner
  int32_t advance = 0;        // 26.6
  bool kept = false;
};

// Whether block operations keep their renderings; tests turn it off to draw the plain way.
// Returns the setting before.
bool SetGlyphRenderMemo(bool allow);
bool GlyphRenderMemoAllowed();

// Lives for one operation on one face at one size; installs itself in `slot` unless an outer
// operation's memo is there.
class GlyphRenderMemo {
 public:
  explicit GlyphRenderMemo(GlyphRenderMemo*& slot) : slot_(slot), saved_(slot) {
    if (!slot_ && GlyphRenderMemoAllowed()) slot_ = this;
  }
  ~GlyphRenderMemo() {
    slot_ = saved_;
    if (!glyphs_) return;
    for (int32_t i = 0; i < GlyphCache::kEntryCount; ++i) delete[] glyphs_[i].bytes;
    delete[] glyphs_;
  }
  GlyphRenderMemo(const GlyphRenderMemo&) = delete;
  GlyphRenderMemo& operator=(const GlyphRenderMemo&) = delete;

  // The kept rendering of code c at this face and size, or null (none kept, or another face).
  const RenderedGlyph* Find(const FT_FaceRec_* face, int64_t ppem, uint32_t c) const {
    if (!glyphs_ || face != face_ || ppem != ppem_ || c >= GlyphCache::kEntryCount) return nullptr;
    const RenderedGlyph& g = glyphs_[c];
    return g.kept ? &g : nullptr;
  }

  // Keeps a copy of a rendering of code c; false (nothing kept) for another face or size, a
  // code past the table, or no memory, which leaves the drawing to go the plain way.
  bool Keep(const FT_FaceRec_* face, int64_t ppem, uint32_t c, const uint8_t* bytes,
            const RenderedGlyph& shape) {
    if (c >= GlyphCache::kEntryCount || shape.pitch < 0) return false;
    if (!face_) {
      face_ = face;
      ppem_ = ppem;
    }
    if (face != face_ || ppem != ppem_) return false;
    // Made at the first rendering kept: an operation the cache serves never needs it.
    if (!glyphs_) glyphs_ = new (std::nothrow) RenderedGlyph[GlyphCache::kEntryCount];
    if (!glyphs_) return false;
    RenderedGlyph& g = glyphs_[c];
    if (g.kept) return true;
    const int64_t size = shape.pitch * shape.rows;
    uint8_t* copy = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (!copy) return false;
    for (int64_t i = 0; i < size; ++i) copy[i] = bytes[i];
    g = shape;
    g.bytes = copy;
    g.kept = true;
    return true;
  }

 private:
  GlyphRenderMemo*& slot_;
  GlyphRenderMemo* saved_;
  const FT_FaceRec_* face_ = nullptr;
  int64_t ppem_ = 0;
  RenderedGlyph* glyphs_ = nullptr;  // kEntryCount, owned
};

}  // namespace textrender
