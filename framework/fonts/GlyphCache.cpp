/*
 * Hangs one table of glyph renderings on a FreeType face through its generic data, so the table is
 * found from the face alone and goes when FreeType closes the face or Drop is called.
 */
#include "framework/fonts/GlyphCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "framework/image/CImage.h"

namespace {

// FreeType hands the finalizer the face itself.
void FinalizeFace(void* object) { GlyphCache::Drop(static_cast<FT_Face>(object)); }

}  // namespace

GlyphCache::~GlyphCache() {
  for (GlyphCacheEntry& entry : entries_) delete entry.image;
}

GlyphCache* GlyphCache::Of(FT_Face face) {
  return face ? static_cast<GlyphCache*>(face->generic.data) : nullptr;
}

GlyphCache* GlyphCache::Ensure(FT_Face face) {
  if (!face) return nullptr;
  if (GlyphCache* cache = Of(face)) return cache;
  auto* cache = new GlyphCache;
  if (!cache) return nullptr;
  cache->entries_.SetGrowStep(0xFFFFFFFFu);
  if (cache->entries_.InsertAt(kEntryCount - 1, GlyphCacheEntry{}) != 0) {
    delete cache;
    return nullptr;
  }
  face->generic.data = cache;
  face->generic.finalizer = FinalizeFace;
  return cache;
}

void GlyphCache::Drop(FT_Face face) {
  if (!face) return;
  delete Of(face);
  // Cleared because the finalizer stays set: when the face closes it calls Drop again, which then
  // deletes null.
  face->generic.data = nullptr;
}
