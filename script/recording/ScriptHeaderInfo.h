#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCString.h"
#include "framework/image/CImage.h"

// The header of the loaded or recorded script: what the player shows about it and the size of
// the painting it was recorded on.
struct ScriptHeaderInfo {
  std::unique_ptr<CImage> previewImage;
  gCString scriptName;
  gCString authorName;
  gCString comment;
  gCString scriptType;
  gCString paintingName;
  uint32_t paintingWidth = 1024;
  uint32_t paintingHeight = 768;
  uint32_t maskEdgeWidth = 1024;
  uint32_t maskEdgeHeight = 768;
  float paintingDpi = 72.0f;
  uint32_t featureFlags = 0;
  uint32_t professionalEdition = 1;
  gCString versionText;
  gCString buildText;
  gCString scriptVersionText;

  void Reset() { *this = ScriptHeaderInfo(); }
};
