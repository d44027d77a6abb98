#pragma once
// The rich-text layout's fonts: each matched face opened once per file and kept, and for every
// size and rasterisation in use the glyph advances and coverage images, so a document measured
// and drawn again costs look-ups rather than FreeType loads.
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFont;
struct FT_FaceRec_;

namespace richtext {

// One glyph's coverage: `width` x `rows` bytes, placed `left` columns from the pen and `top`
// rows above the baseline.
struct GlyphImage {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  uint8_t* coverage = nullptr;
};

// What a sized face is: the file's face, its em in device pixels, the hinting (4 normal,
// 5 light) and the synthesised weight and slant.
struct SizedFaceKey {
  gCFont* font = nullptr;
  int32_t em = 0;
  uint32_t quality = 4;
  bool embolden = false;
  bool oblique = false;
  bool operator==(const SizedFaceKey&) const = default;
};

class SizedFace : public gCBaseObject {
 public:
  explicit SizedFace(const SizedFaceKey& key);
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  const SizedFaceKey& Key() const { return key_; }
  // Sizes the face to this em; false when FreeType refuses. The metrics are set on success.
  bool Select();

  uint32_t GlyphOf(uint32_t code) const;
  // The hinted advance in whole pixels, the emboldening's growth included; 0 for a glyph that
  // cannot be loaded.
  int32_t Advance(uint32_t glyph);
  // The pair's kerning of the font's 'kern' table in whole pixels; 0 without one.
  int32_t Kerning(uint32_t left, uint32_t right);
  // The glyph's coverage, or null when it cannot be drawn. Large sizes are rendered into one
  // slot that the next call reuses, so a caller uses the image before asking again.
  const GlyphImage* Image(uint32_t glyph);

  // Whole pixels: ascent above and descent below the baseline (descent negative), and the
  // underline's top offset below the baseline and thickness.
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t underlineOffset = 0;
  int32_t underlineThickness = 1;

 private:
  int32_t LoadFlags() const;
  bool Render(uint32_t glyph, GlyphImage* image);

  // What is known of 128 neighbouring glyphs; a face keeps only the pages its text touches.
  struct GlyphPage {
    GlyphPage();
    int32_t advances[128];  // -1 unknown
    GlyphImage* images[128];
  };
  // The glyph's page, made on first use; null past the face's glyphs or out of memory.
  GlyphPage* Page(uint32_t glyph);

  SizedFaceKey key_;
  FT_FaceRec_* face_ = nullptr;
  int32_t glyphCount_ = 0;
  int32_t boldGrowth_ = 0;  // 26.6
  GlyphPage** pages_ = nullptr;
  GlyphImage uncached_;
  bool cachesImages_ = false;
};

// Glyphs and pens of a stretch of units, the buffers reused from stretch to stretch.
class UnitPlacement : public gCBaseObject {
 public:
  static constexpr uint32_t kNotDrawn = 0xFFFFFFFFu;

  UnitPlacement() = default;
  ~UnitPlacement();
  UnitPlacement(const UnitPlacement&) = delete;
  UnitPlacement& operator=(const UnitPlacement&) = delete;

  // Pen(i) is unit i's left edge in pixels from the stretch's start, Pen(placed) the end. A
  // surrogate pair's glyph and advance sit on its first unit; its second unit is kNotDrawn and
  // shares the first one's edge. CR and LF are kNotDrawn with no advance. With kerning the 'kern'
  // pairs move the pens. Placing stops after the first unit whose end passes `limit` pixels. The
  // number of units placed; -1 when memory runs out.
  int32_t Place(SizedFace* face, const char16_t* text, int32_t count, bool kerning, int64_t limit);

  uint32_t Glyph(int32_t i) const { return glyphs_[i]; }
  int64_t Pen(int32_t i) const { return pens_[i]; }

 private:
  bool Reserve(int32_t count);

  uint32_t* glyphs_ = nullptr;
  int64_t* pens_ = nullptr;
  int32_t capacity_ = 0;
};

class RichTextFaces : public gCBaseObject {
 public:
  RichTextFaces() = default;
  ~RichTextFaces();
  RichTextFaces(const RichTextFaces&) = delete;
  RichTextFaces& operator=(const RichTextFaces&) = delete;

  // The installed face a name stands for in a weight and slant, with the generic family of
  // `family` (0 to 5) behind it. Each question is put to the font source once and each file
  // opened once. *embolden and *oblique say what the file lacks. kStatusOk, the source's status,
  // or kStatusCreateFailed when the file cannot be opened.
  gCStatus Resolve(const gCString& face, bool bold, bool italic, uint32_t family, gCFont** font,
                   bool* embolden, bool* oblique);

  // The face at that size, made and selected on first use; null when FreeType refuses the size
  // or memory runs out. Valid until the next call.
  SizedFace* Sized(const SizedFaceKey& key);

  int32_t OpenFileCount() const { return files_.Count(); }
  UnitPlacement& Placement() { return placement_; }

 private:
  struct Match {
    gCString face;
    bool bold = false;
    bool italic = false;
    uint32_t family = 0;
    gCFont* font = nullptr;
    bool embolden = false;
    bool oblique = false;
  };
  struct OpenFile {
    gCString path;
    int32_t faceIndex = 0;
    gCFont* font = nullptr;  // owned
  };

  gCStatus Open(const gCString& path, int32_t faceIndex, gCFont** font);

  gCArray<Match> matches_;
  gCArray<OpenFile> files_;
  gCArray<SizedFace*> sized_;
  SizedFace* last_ = nullptr;
  UnitPlacement placement_;
};

}  // namespace richtext
