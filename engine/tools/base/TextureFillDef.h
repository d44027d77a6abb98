#pragma once
#include <memory>

#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"

// A fill texture on its way from a file to the engine: the name it is shown by, the decoded
// image and a temporary copy of the file's bytes, which saved paintings carry unchanged. The
// holder owns the image and the copy; the engine moves both out when it takes the texture.
struct TextureFillDef {
  TextureFillDef() = default;
  ~TextureFillDef() { Release(); }
  TextureFillDef(const TextureFillDef&) = delete;
  TextureFillDef& operator=(const TextureFillDef&) = delete;

  // Deletes the copy's file, the image and the name.
  void Release();

  gCString name;
  std::unique_ptr<CImageBase> image;
  // No path: no copy.
  gCFRef cacheFile;
};
