/*
 * Keeps a non-owning pointer to the current hook; a static do-nothing object stands in for null.
 */
#include "ui/panels/ReferenceImagesHook.h"

namespace {
ReferenceImagesHook gQuietReferenceImages;
ReferenceImagesHook* gReferenceImages = &gQuietReferenceImages;
}  // namespace

void SetReferenceImagesHook(ReferenceImagesHook* hook) {
  gReferenceImages = hook != nullptr ? hook : &gQuietReferenceImages;
}

ReferenceImagesHook& GetReferenceImagesHook() { return *gReferenceImages; }
