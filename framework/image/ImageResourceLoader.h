#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;
class gCString;
class ResourceIndex;

// Which image resource to read, from where, and the details the failure reports carry. A null
// name means the resource is looked up by id.
struct ImageResourceRequest {
  const gCString* name = nullptr;
  uint32_t id = 0;
  // Null, or the application's resource file, means the application's own file and index.
  gCStream* file = nullptr;
  ResourceIndex* index = nullptr;
  // Shown under kStatusResourceRead when the record's size or its bytes cannot be read or decoded.
  const char16_t* sizeFailedDetail = u"";
  const char16_t* loadFailedDetail = u"";
};

// The image library sits below the application shell, which owns the resource file, its index
// and the resource pools. The shell installs its loader at start-up; until then every load
// answers kStatusBadParameter, as when no resource file exists.
class ImageResourceLoader {
 public:
  virtual ~ImageResourceLoader() = default;

  // Finds the image record, reads its byte count and bytes and decodes them into `image`, which
  // takes the decoded size and pixels. Failures are reported as the request says and returned.
  virtual gCStatus LoadImageResource(CImageBase& image, const ImageResourceRequest& request) = 0;

  // The image with this id and depth in the application's image pool (pool 1), or null.
  virtual CImageBase* FindPooledImage(uint32_t id, uint32_t bitsPerPixel) = 0;
  // Hands an image to pool 1, which owns it from then on; non-zero when the pool refused it
  // (the caller still owns it then).
  virtual gCStatus AddPooledImage(CImageBase* image) = 0;
};

// Main thread only, like the pools behind it. Null uninstalls.
void SetImageResourceLoader(ImageResourceLoader* loader);
ImageResourceLoader* GetImageResourceLoader();
