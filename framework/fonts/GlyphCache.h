#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"

class CImage8;
struct FT_FaceRec_;

// One character's rendering at the face's current size: its coverage image and where that
// image sits from the pen and baseline pixels, and its 26.6 advance.
struct GlyphCacheEntry {
  CImage8* image = nullptr;  // owned; null until drawn
  int32_t top = 0;           // rows from the baseline pixel up to the image's top edge
  int32_t left = 0;          // columns from the pen pixel to the image's left edge
  int32_t advance = -1;      // -1 until known
};

// The renderings of character codes 0 to 687 (through U+02AF) for one face at one size. It
// hangs on the face's generic data, whose finalizer deletes it when FreeType closes the face,
// so no face can outlive its cache or keep a stale one.
class GlyphCache : public gCBaseObject {
 public:
  static constexpr int32_t kEntryCount = 688;

  GlyphCache() = default;
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  GlyphCacheEntry& Entry(uint32_t code) { return entries_[static_cast<int32_t>(code)]; }

  // The face's cache, or null.
  static GlyphCache* Of(FT_FaceRec_* face);
  // The face's cache, made with empty entries when it has none; null when memory runs out.
  static GlyphCache* Ensure(FT_FaceRec_* face);
  // Deletes the face's cache and its images (DropGlyphCache); the next pass makes a new one.
  static void Drop(FT_FaceRec_* face);

 private:
  gCArray<GlyphCacheEntry> entries_;
};
