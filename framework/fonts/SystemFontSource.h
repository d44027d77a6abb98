#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

struct _FcConfig;

// Where the installed fonts come from: one fontconfig configuration, the system's unless a
// caller installs another. Every question the font code asks about installed fonts goes
// through here, so tests can answer them from a few named files and count the questions.
class SystemFontSource : public gCBaseObject {
 public:
  // Takes the configuration over (it is destroyed with the source).
  explicit SystemFontSource(_FcConfig* config) : config_(config) {}
  ~SystemFontSource();
  SystemFontSource(const SystemFontSource&) = delete;
  SystemFontSource& operator=(const SystemFontSource&) = delete;

  // A configuration of these font files only: no configuration files, no system fonts. Null
  // when fontconfig cannot make one or a file cannot be added.
  static SystemFontSource* CreateFromFiles(const gCArray<gCString>& paths);

  // The file of the installed font a face name stands for: an outline font whose full name,
  // or family and style joined by a blank, equals the name (ASCII case ignored); otherwise the
  // font fontconfig matches for the family "Arial". kStatusOk; kStatusPreference when there is
  // no font at all; kStatusNoMemory when memory runs out.
  gCStatus FindFaceFile(const gCString& face, gCString* path, int32_t* faceIndex);

  // The installed outline font fontconfig matches best for a face name in a weight (OpenType
  // scale: 400 regular, 700 bold) and slant, with a generic family ("sans-serif", "serif",
  // "monospace", "cursive", "fantasy") behind the name, or none. The match says the weight and
  // slant the file really has, so a caller can synthesise what it lacks. kStatusOk;
  // kStatusPreference when there is no font at all; kStatusNoMemory when memory runs out.
  struct StyledMatch {
    gCString path;
    int32_t faceIndex = 0;
    int32_t weight = 400;
    bool italic = false;
  };
  gCStatus MatchStyledFace(const gCString& face, const char* generic, int32_t weight, bool italic,
                           StyledMatch* match);
  // The family of the font MatchStyledFace gives a regular upright face name without a generic
  // family, by its English name: the face a missing one is drawn in. Its statuses.
  gCStatus MatchFamily(const gCString& face, gCString* family);

  // The families of the installed TrueType and CFF outline fonts, each once, by its English
  // name where it has one. kStatusOk, or kStatusNoMemory when memory runs out (the families so
  // far stay).
  gCStatus ListOutlineFamilies(gCArray<gCString>* families);

  // How many FindFaceFile questions reached fontconfig.
  uint32_t FaceQueries() const { return faceQueries_; }
  // How many MatchStyledFace questions reached fontconfig.
  uint32_t StyledQueries() const { return styledQueries_; }
  _FcConfig* GetConfig() const { return config_; }

 private:
  _FcConfig* config_;
  uint32_t faceQueries_ = 0;
  uint32_t styledQueries_ = 0;
};

// The source in use; the system's configuration, loaded on first use, while none is installed
// (null only when fontconfig cannot load it). Main thread only.
SystemFontSource* GetSystemFontSource();
// The caller keeps the source and removes it (null) before deleting it.
void SetSystemFontSource(SystemFontSource* source);
