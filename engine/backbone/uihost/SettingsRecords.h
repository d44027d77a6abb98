#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCMemFile;

// What the owners of settings read while they start: the settings file's top-level records by
// tag. The persistency manager answers it; the UI manager forgets it when that object leaves.
class SettingsRecords {
 public:
  virtual ~SettingsRecords() = default;
  // Whether a settings file was found.
  virtual bool HasSettingsPath() const = 0;
  // The payload of the first record with the tag. kStatusHandled (2) when the file or the
  // record is missing; the destination is then unchanged.
  virtual gCStatus ReadBlob(uint32_t tag, gCMemFile* out) = 0;
  virtual gCStatus ReadValue(uint32_t tag, uint32_t* out) = 0;
};
