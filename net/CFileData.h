#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"

// One file of an update list.
class CFileData : public gCBaseObject {
 public:
  CFileData() = default;
  CFileData(const CFileData&) = default;
  CFileData& operator=(const CFileData&) = default;
  virtual ~CFileData() = default;

  gCString folder;
  gCString fileName;
  uint32_t revision = 0;
  // The two-digit file id.
  uint32_t id = 0;
  // 1 when no installed file has the same id and revision.
  uint32_t needsUpdate = 0;
  uint32_t reserved = 0;
  // Where the file is stored on disk.
  gCFRelative path;
};
