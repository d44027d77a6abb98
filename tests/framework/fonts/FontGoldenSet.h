#pragma once
// Where the fonts tests' golden pictures live: one set per FreeType and DejaVu release.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <string>

#include "framework/shell/FontEngine.h"
#include "support/TestPaths.h"

// The set of golden pictures belongs to one FreeType and one DejaVu release: another version
// of either draws other pixels, so it gets (and must review) a set of its own.
inline std::string GoldenSet(FT_Face face) {
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(GetFontLibrary(), &major, &minor, &patch);
  std::string font = "unknown";
  FT_SfntName name;
  for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
    if (FT_Get_Sfnt_Name(face, i, &name) == 0 && name.name_id == 5 && name.platform_id == 1) {
      font.assign(reinterpret_cast<const char*>(name.string), name.string_len);
      break;
    }
  }
  const std::string prefix = "Version ";
  if (font.compare(0, prefix.size(), prefix) == 0) font = font.substr(prefix.size());
  return std::string(testpaths::kGoldenDir) + "/freetype-" + std::to_string(major) + "." +
         std::to_string(minor) + "." + std::to_string(patch) + "_dejavu-" + font;
}
