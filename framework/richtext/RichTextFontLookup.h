#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// The installed font families, as the rich-text document asks for them when it replaces faces
// that this machine lacks. The list of families lives with the fonts, above this library, so the
// document only sees this interface; the fonts library's CRichTextFontList implements it and
// the document's callers pass one in. Without one, ResolveFonts leaves the faces alone.
class IRichTextFontLookup {
 public:
  virtual ~IRichTextFontLookup() = default;
  // The index of the family that `face` names, tolerating spelling variants; negative when none
  // matches. `bold` and `italic` are 1 when a style word was taken out of the name to find it.
  virtual int32_t FindFamily(const gCString& face, uint32_t& bold, uint32_t& italic) const = 0;
  // The listed name of the family at `index` (as FindFamily answered it).
  virtual gCString GetFamilyName(int32_t index) const = 0;
};
