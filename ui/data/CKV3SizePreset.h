#pragma once
#include <cstdint>

#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// The header text of size preset files, followed by the format version.
inline constexpr uint32_t kSizePresetHeaderText = 267;
inline constexpr uint32_t kSizePresetSaveFailed = 3000000243u;
inline constexpr uint32_t kSizeWidthTag = 0xFF003401u;
inline constexpr uint32_t kSizeHeightTag = 0xFF003402u;
inline constexpr uint32_t kSizeResolutionTag = 0xFF003101u;
inline constexpr uint32_t kSizeUnitTag = 0xFF003400u;
inline constexpr uint32_t kSizePixelPageTag = 0xFF003404u;

// A named painting size: width and height in a unit, a resolution and the page it was shown on.
// A width, height or resolution of -1 or a unit of -1 leaves it incomplete.
class CKV3SizePreset : public gCCmdTarget {
 public:
  ~CKV3SizePreset() override = default;

  // Reads a size preset file (an empty path asks with the open dialog). The open's status, 6
  // for a wrong header, 17 for a damaged value, a read or seek status, or 0.
  gCStatus LoadFile(const gCFPath& path);
  // Writes the preset whole or not at all (no path: the save dialog). 0 after a cancel and after
  // every failure it shows; a header line that cannot be written is returned as its status.
  gCStatus SaveFile(const gCFPath* path);
  // The same values from a stream whose header line was read.
  gCStatus ReadValues(gCStream* stream);
  gCStatus Write(gCStream* stream) const;
  // Whether the stream begins with the header text (untrimmed); rewound on a match.
  static uint32_t IsSizePresetStream(gCStream* stream);

  float width = -1.0f;
  float height = -1.0f;
  float resolution = -1.0f;  // pixels per inch
  int32_t unit = -1;         // 0 pixels, 1 inches, 2 millimetres, 3 centimetres
  gCString name;
  uint32_t pixelPage = 1;
};
