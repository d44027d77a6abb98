/*
 * Finds a font by face name, loading it into the application's font pool when it is not there yet.
 * FindOrLoadFont tries the pool, then font resources, then the system's installed fonts; the
 * loaders return only a status, so it searches the pool again to get the pointer. The pool owns
 * what it accepts, and callers merely borrow the fonts.
 */
#include "framework/fonts/FontLookup.h"

#include "framework/core/gCString.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/fonts/gCFont.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"

namespace {

constexpr int32_t kFontPool = 5;

// Returns the first match in pool order. Entries that are not a gCFont fail the cast and are
// passed over.
gCFont* FindPooledFont(const gCString& face) {
  CResourcePool* pool = GetAppPool(kFontPool);
  if (!pool) return nullptr;
  for (int32_t i = 0; i < pool->Count(); ++i) {
    auto* font = dynamic_cast<gCFont*>(pool->GetAt(i));
    if (font && font->Name() == face) return font;
  }
  return nullptr;
}

// The pool takes the font, or the font is deleted: kStatusCreateFailed without a pool, else the
// pool's answer.
gCStatus AddToPool(gCFont* font) {
  CResourcePool* pool = GetAppPool(kFontPool);
  const gCStatus status = pool ? pool->Add(font) : kStatusCreateFailed;
  if (status) delete font;
  return status;
}

}  // namespace

gCStatus FindOrLoadFont(gCFont** font, const gCString& face) {
  if (!GetFontLibrary()) return kStatusCreateFailed;
  // A miss also sets *font to null, so a later failure does not leave the caller with the previous
  // font.
  if ((*font = FindPooledFont(face)) != nullptr) return 0;
  if (LoadFontResource(face, nullptr, nullptr) == 0) {
    *font = FindPooledFont(face);
    // A resource that loads but is not pooled under `face` ends the search here; the system fonts
    // are tried only when loading itself fails.
    return *font ? kStatusOk : kStatusResourceNotFound;
  }
  const gCStatus status = FindSystemFontFile(face, 0);
  if (status) return status;
  *font = FindPooledFont(face);
  return *font ? kStatusOk : kStatusCreateFailed;
}

gCStatus LoadFontResource(const gCString& face, gCStream* file, ResourceIndex* index) {
  auto* font = new gCFont;
  if (!font) return kStatusNoMemory;
  const gCStatus status = font->LoadByName(face, file, index);
  if (status) {
    delete font;
    return status;
  }
  return AddToPool(font);
}

gCStatus FindSystemFontFile(const gCString& face, uint32_t id) {
  if (!GetFontLibrary()) return kStatusCreateFailed;
  SystemFontSource* source = GetSystemFontSource();
  if (!source) return kStatusPreference;
  gCString path;
  int32_t faceIndex = 0;
  gCStatus status = source->FindFaceFile(face, &path, &faceIndex);
  if (status) return status;
  auto* font = new gCFont;
  if (!font) return kStatusNoMemory;
  // The font takes the requested name, not one from the file, because FindOrLoadFont looks for
  // exactly that name afterwards. Until AddToPool is called the font belongs to this function, so
  // either failure deletes it.
  if ((status = font->OpenFile(path, faceIndex)) != 0 || (status = font->Name().Assign(face))) {
    delete font;
    return status;
  }
  font->SetId(id);
  // An installed font the pool cannot take counts as one that could not be opened.
  return AddToPool(font) ? kStatusCreateFailed : kStatusOk;
}

gCString FontResourceFace(uint32_t id, const char16_t* fallback) {
  if (gCResourceObject* pooled = FindResourceById(kFontPool, id))
    if (!pooled->Name().IsEmpty()) return pooled->Name();
  auto* font = new gCFont;
  if (font != nullptr) {
    if (font->LoadById(id, nullptr, nullptr) == kStatusOk && !font->Name().IsEmpty()) {
      // The name is copied before the pool gets the font, as a refused font is gone by the time
      // the status is known. For the same reason the delete below covers only fonts that never
      // reached AddToPool.
      const gCString face = font->Name();
      if (AddToPool(font) == kStatusOk) return face;  // the pool deletes a font it refuses
    } else {
      delete font;
    }
  }
  return gCString(fallback);
}
