#include "engine/layers/render/CDynamicRenderer.h"

#include "framework/image/CDistortion.h"
#include "framework/image/CImage.h"

CDynamicRenderer::~CDynamicRenderer() {
  delete distortion_;
  delete background_;
}

void CDynamicRenderer::DropBackground() {
  delete background_;
  background_ = nullptr;
  backgroundFirst_ = -1;
}
