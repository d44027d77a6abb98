#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/image/ImageResourceLoader.h"
#include "framework/image/ResourceBlockHost.h"

// What the image library needs of the application's resource files and pools, answered through
// the application's current resource set.
class AppResourceHosts final : public ImageResourceLoader, public ResourceBlockHost {
 public:
  gCStatus LoadImageResource(CImageBase& image, const ImageResourceRequest& request) override;
  CImageBase* FindPooledImage(uint32_t id, uint32_t bitsPerPixel) override;
  gCStatus AddPooledImage(CImageBase* image) override;

  gCStatus LocateBlock(gCResourceObject* object, uint32_t tag, const gCString* name, uint32_t id,
                       gCStream* file, ResourceIndex* index, ResourceBlockSource* source) override;
  gCResourceObject* FindPooledById(int32_t pool, uint32_t id) override;
  gCResourceObject* FindPooledByName(int32_t pool, const gCString& name) override;
  gCStatus AddPooled(int32_t pool, gCResourceObject* object) override;
};

// Installs the application's hosts as the image loader and resource block host; uninstalling
// clears only what is still ours.
void InstallAppResourceHosts();
void UninstallAppResourceHosts();
