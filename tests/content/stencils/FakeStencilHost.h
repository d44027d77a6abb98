#pragma once
#include <cstdint>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "framework/image/CImage.h"

// A view over the canvas with settable zoom, view rotation and view rectangle; the canvas point
// (0, 0) lies at `origin` in the container and the view turns about it. Records what the
// stencil sends.
class FakeStencilHost : public StencilHost {
 public:
  bool HasView() override { return hasView; }
  float GetZoom() override { return zoom; }
  float GetViewRotation() override { return viewRotation; }
  IRect GetViewRect() override { return viewRect; }
  IPoint GetCanvasSize() override { return canvasSize; }
  double GetDocumentResolution() override { return resolution; }
  FPoint CanvasToView(FPoint c) override;
  FPoint ViewToCanvas(FPoint v) override;
  gCStatus RebuildStencilMap(const IRect& r) override {
    stencilMapRects.push_back(r);
    return kStatusOk;
  }
  gCStatus RebuildRulerMap(const IRect& r) override {
    rulerMapRects.push_back(r);
    return kStatusOk;
  }
  int64_t ForwardToEngine(uint32_t message, CFrisketWidget* stencil) override {
    (void)stencil;
    messages.push_back(message);
    return message == kMsgFrisketDrawn ? drawnAnswer : 0;
  }
  void EndStencilTransform() override { ++transformsEnded; }
  uint32_t GetRecorderState() override { return recorderState; }
  void RecordFrisketXForm(CFrisketWidget* stencil) override { recorded.push_back(stencil); }
  void RemoveFrisket(CFrisketWidget* stencil) override { removed.push_back(stencil); }

  bool hasView = true;
  float zoom = 1.0f;
  float viewRotation = 0.0f;
  FPoint origin{0.0f, 0.0f};
  IRect viewRect{0, 0, 1000, 800};
  IPoint canvasSize{800, 600};
  double resolution = 0;  // unanswered
  int64_t drawnAnswer = 0;
  uint32_t recorderState = 0;
  int transformsEnded = 0;
  std::vector<IRect> stencilMapRects;
  std::vector<IRect> rulerMapRects;
  std::vector<uint32_t> messages;
  std::vector<CFrisketWidget*> recorded;
  std::vector<CFrisketWidget*> removed;
};

// An 8-bit image of the size filled by f(x, y); the caller (or the stencil taking it) owns it.
template <typename F>
CImage8* MakeMask(int32_t width, int32_t height, F f) {
  auto* image = new CImage8();
  uint8_t* p = nullptr;
  if (image->Create(width, height) != kStatusOk || image->LockAll(&p) != kStatusOk) return image;
  const int64_t stride = image->GetLockedStride();
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) p[stride * y + x] = static_cast<uint8_t>(f(x, y));
  return image;
}

inline uint8_t PixelAt(CImage8& image, int32_t x, int32_t y) {
  uint8_t* p = nullptr;
  if (image.LockAll(&p) != kStatusOk || !p) return 0;
  return p[image.GetLockedStride() * y + x];
}
