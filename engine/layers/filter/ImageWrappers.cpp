/*
 * Points an image at borrowed pixels while it lives and lets go of them before the base destructor
 * runs.
 */
#include "engine/layers/filter/ImageWrappers.h"

CImWrapper::CImWrapper(int32_t width, int32_t height, uint8_t* pixels) {
  ViewPixels(pixels, width, height);
}

CImWrapper::~CImWrapper() { ForgetPixels(); }

CIm24Wrapper::CIm24Wrapper(int32_t width, int32_t height, uint8_t* pixels) {
  ViewPixels(pixels, width, height);
}

CIm24Wrapper::~CIm24Wrapper() { ForgetPixels(); }
