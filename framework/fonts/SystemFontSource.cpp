#include "framework/fonts/SystemFontSource.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace {

SystemFontSource* gInstalled = nullptr;
SystemFontSource* gSystem = nullptr;

// Bytes outside A to Z pass unchanged, so UTF-8 sequences are compared byte for byte whatever the
// locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares all of a with the first bLength bytes of b, so b may be the front of a longer string.
// "arial" equals the first 5 bytes of "Arial Bold"; "Arial Black" does not, as it runs on past
// them.
bool EqualsIgnoringAsciiCase(const char* a, const char* b, size_t bLength) {
  size_t i = 0;
  for (; i < bLength && a[i]; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return i == bLength && a[i] == 0;
}

// Whether "family style" spells the wanted name.
bool FamilyAndStyleSpell(const char* family, const char* style, const char* name) {
  const size_t familyLength = std::strlen(family);
  // For family "Arial" and name "Arial Bold", 10 > 6 and name[5] is the blank, leaving "Bold" to
  // compare with the style. The length test comes first, so the index stays inside the name and at
  // least one character of style remains.
  if (std::strlen(name) <= familyLength + 1 || name[familyLength] != ' ') return false;
  return EqualsIgnoringAsciiCase(name + familyLength + 1, style, std::strlen(style)) &&
         EqualsIgnoringAsciiCase(family, name, familyLength);
}

// A font may carry several full names, families and styles, often one per language. Each family is
// tried with each style, so a name that mixes two languages matches too.
bool NamesFont(FcPattern* font, const char* name) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FULLNAME, i, &value) == FcResultMatch; ++i) {
    const char* full = reinterpret_cast<const char*>(value);
    if (EqualsIgnoringAsciiCase(full, name, std::strlen(name))) return true;
  }
  FcChar8* family = nullptr;
  for (int f = 0; FcPatternGetString(font, FC_FAMILY, f, &family) == FcResultMatch; ++f) {
    FcChar8* style = nullptr;
    for (int s = 0; FcPatternGetString(font, FC_STYLE, s, &style) == FcResultMatch; ++s) {
      if (FamilyAndStyleSpell(reinterpret_cast<const char*>(family),
                              reinterpret_cast<const char*>(style), name)) {
        return true;
      }
    }
  }
  return false;
}

// Must run before the pattern is destroyed, as the file name points into it. A font without an
// index is face 0; an index of 0x20001 gives face 1.
gCStatus TakeFile(FcPattern* font, gCString* path, int32_t* faceIndex) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return kStatusPreference;
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  // The upper bits of a collection index name variable-font instances; the face is the lower.
  *faceIndex = index & 0xFFFF;
  return path->AssignUtf8(reinterpret_cast<const char*>(file));
}

// The outline font a name spells exactly, as a listing of the configuration's fonts.
gCStatus FindByName(FcConfig* config, const char* name, gCString* path, int32_t* faceIndex,
                    bool* found) {
  *found = false;
  FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr);
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  gCStatus status = pattern && objects ? kStatusOk : kStatusNoMemory;
  if (set) {
    // Stops at the first named font whose file can be taken. A later candidate's status replaces
    // an earlier failure, so a failure is returned only when the last one tried failed.
    for (int i = 0; i < set->nfont && !*found; ++i) {
      if (!NamesFont(set->fonts[i], name)) continue;
      status = TakeFile(set->fonts[i], path, faceIndex);
      *found = status == 0;
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return status;
}

// The configuration's best font for the pattern after its own substitutions, or null; the
// pattern is destroyed.
FcPattern* BestMatch(FcConfig* config, FcPattern* pattern) {
  // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
  // whatever is still unset. The match is a pattern of its own, which the caller destroys.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// What the configuration offers for "Arial".
gCStatus MatchStandIn(FcConfig* config, gCString* path, int32_t* faceIndex) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "Arial", FC_OUTLINE,
                                      FcTypeBool, FcTrue, nullptr);
  if (!pattern) return kStatusNoMemory;
  FcPattern* match = BestMatch(config, pattern);
  if (!match) return kStatusPreference;
  const gCStatus status = TakeFile(match, path, faceIndex);
  FcPatternDestroy(match);
  return status;
}

// The English family name where the font has names in several languages, else the first.
const char* EnglishFamily(FcPattern* font) {
  // FC_FAMILYLANG runs parallel to FC_FAMILY, so index i pairs a name with its language. The
  // pointer returned lives only as long as the font pattern; null means the font has no family.
  FcChar8* family = nullptr;
  FcChar8* language = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &language) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(language), "en") == 0) {
      return reinterpret_cast<const char*>(family);
    }
  }
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return nullptr;
  return reinterpret_cast<const char*>(family);
}

// A font that reports no format is refused, as are other outline formats such as Type 1.
bool IsTrueTypeOrCff(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const char* text = reinterpret_cast<const char*>(format);
  return std::strcmp(text, "TrueType") == 0 || std::strcmp(text, "CFF") == 0;
}

}  // namespace

SystemFontSource::~SystemFontSource() {
  if (config_) FcConfigDestroy(config_);
}

SystemFontSource* SystemFontSource::CreateFromFiles(const gCArray<gCString>& paths) {
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  for (const gCString& path : paths) {
    const gCByteString file = path.ToFileName();
    // One file that cannot be added drops the whole configuration, so a source never holds just
    // part of the list.
    if (file.Failed() ||
        !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.CStr()))) {
      FcConfigDestroy(config);
      return nullptr;
    }
  }
  auto* source = new SystemFontSource(config);
  if (!source) FcConfigDestroy(config);
  return source;
}

gCStatus SystemFontSource::FindFaceFile(const gCString& face, gCString* path, int32_t* faceIndex) {
  ++faceQueries_;
  if (!config_) return kStatusPreference;
  const gCByteString name = face.ToUtf8();
  if (name.Failed()) return kStatusNoMemory;
  bool found = false;
  if (!face.IsEmpty()) {
    const gCStatus status = FindByName(config_, name.CStr(), path, faceIndex, &found);
    if (status) return status;
  }
  return found ? kStatusOk : MatchStandIn(config_, path, faceIndex);
}

namespace {

// The configuration's best outline font for a face name in a weight and slant, with the
// generic family behind it; null with the status when there is none.
FcPattern* BestStyledMatch(FcConfig* config, const gCString& face, const char* generic,
                           int32_t weight, bool italic, gCStatus* status) {
  *status = kStatusOk;
  const gCByteString name = face.ToUtf8();
  if (name.Failed()) {
    *status = kStatusNoMemory;
    return nullptr;
  }
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) {
    *status = kStatusNoMemory;
    return nullptr;
  }
  // Fontconfig has its own weight scale: OpenType 400 becomes 80 and 700 becomes 200. The chain
  // stops at the first value that cannot be added, which is reported as running out of memory.
  bool built = FcPatternAddBool(pattern, FC_OUTLINE, FcTrue) &&
               FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight)) &&
               FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (built && !face.IsEmpty()) {
    built = FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.CStr()));
  }
  // Added after the face name because fontconfig prefers earlier families: the generic one counts
  // when the name finds nothing closer.
  if (built && generic) {
    built = FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  }
  if (!built) {
    FcPatternDestroy(pattern);
    *status = kStatusNoMemory;
    return nullptr;
  }
  FcPattern* found = BestMatch(config, pattern);
  if (!found) *status = kStatusPreference;
  return found;
}

}  // namespace

gCStatus SystemFontSource::MatchStyledFace(const gCString& face, const char* generic,
                                           int32_t weight, bool italic, StyledMatch* match) {
  ++styledQueries_;
  if (!config_) return kStatusPreference;
  gCStatus status = kStatusOk;
  FcPattern* found = BestStyledMatch(config_, face, generic, weight, italic, &status);
  if (!found) return status;
  status = TakeFile(found, &match->path, &match->faceIndex);
  double foundWeight = FC_WEIGHT_REGULAR;
  if (FcPatternGetDouble(found, FC_WEIGHT, 0, &foundWeight) != FcResultMatch) {
    foundWeight = FC_WEIGHT_REGULAR;
  }
  int slant = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) != FcResultMatch) slant = FC_SLANT_ROMAN;
  // Back on the OpenType scale, where fontconfig's 200 is 700. The conversion can give a fraction,
  // so 0.5 is added before the cast cuts it off.
  match->weight = static_cast<int32_t>(FcWeightToOpenTypeDouble(foundWeight) + 0.5);
  // An oblique font counts as italic here, so a caller does not slant it a second time.
  match->italic = slant != FC_SLANT_ROMAN;
  FcPatternDestroy(found);
  return status;
}

gCStatus SystemFontSource::MatchFamily(const gCString& face, gCString* family) {
  ++styledQueries_;
  if (!config_) return kStatusPreference;
  gCStatus status = kStatusOk;
  FcPattern* found = BestStyledMatch(config_, face, nullptr, 400, false, &status);
  if (!found) return status;
  const char* name = EnglishFamily(found);
  // The name points into the match, so it is assigned before the pattern is destroyed. The cast
  // gives both branches one type.
  status = name ? family->AssignUtf8(name) : static_cast<gCStatus>(kStatusPreference);
  FcPatternDestroy(found);
  return status;
}

gCStatus SystemFontSource::ListOutlineFamilies(gCArray<gCString>* families) {
  if (!config_) return 0;
  FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr);
  // Fontconfig folds fonts that agree in all the listed properties into one entry, so a family's
  // regular and bold files do not appear twice. Adding FC_STYLE here would split them again.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config_, pattern, objects) : nullptr;
  gCStatus status = pattern && objects ? kStatusOk : kStatusNoMemory;
  for (int i = 0; set && i < set->nfont && status == 0; ++i) {
    if (!IsTrueTypeOrCff(set->fonts[i])) continue;
    const char* family = EnglishFamily(set->fonts[i]);
    if (!family) continue;
    gCString name;
    // Either failure is reported as kStatusNoMemory and ends the loop; the names added before it
    // remain in the caller's array.
    if (name.AssignUtf8(family) != 0 || families->Add(name) != 0) status = kStatusNoMemory;
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return status;
}

SystemFontSource* GetSystemFontSource() {
  if (gInstalled) return gInstalled;
  if (!gSystem) {
    // A failed load is not remembered, so the next call tries again.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return nullptr;
    gSystem = new SystemFontSource(config);
    if (!gSystem) FcConfigDestroy(config);
  }
  return gSystem;
}

// Only the pointer changes: the previous source is not deleted, and null brings back the system's
// source.
void SetSystemFontSource(SystemFontSource* source) { gInstalled = source; }
