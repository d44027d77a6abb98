#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CLight.h"

inline constexpr WidgetTypeTag kShinyWidgetTypeTag = WidgetTag("sywg");

// The broadcast after which every shiny widget relights at its next drawing.
inline constexpr uint32_t kRelightBroadcast = 0xF1000100u;

// A surface normal scaled to 16383 (16384 for a flat spot), from the height slopes.
struct ShinyNormal {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};
ShinyNormal ShinySlopeNormal(int32_t gx, int32_t gy);

// An image widget that turns the shape of a source image into a lit, glossy relief: the
// source's alpha is blurred into a height field, each covered pixel is shaded from its slope
// with the ambient term and the default lights, and the lit picture is scaled, centred, into
// the widget's own image. Made by code, not by the factory.
class CShinyWidget : public CImWidget {
 public:
  CShinyWidget();
  ~CShinyWidget() override;

  uint32_t OnBroadcast(uint32_t message, uint64_t param, uint64_t value) override;
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  // Rebuilds the heights when stale, then relights; nothing until the widget image, the
  // heights and the source all have pixels.
  gCStatus RenderImage() override;

  // The widget takes the image (kStatusBadParameter for a null one); a compressed source is
  // decompressed.
  gCStatus SetSourceImage(CImage* image, uint32_t redraw);
  CImage* GetSourceImage() const { return source_; }
  virtual gCStatus PrepareHeight();
  // The radius of the height field's blur; the heights are rebuilt at the next drawing.
  void SetBlurRadius(float radius);
  float GetBlurRadius() const { return blurRadius_; }
  const CImage* GetHeightPlane() const { return height_; }
  uint32_t IsHeightStale() const { return heightStale_; }
  uint32_t IsLightStale() const { return lightStale_; }

  // One pixel shaded with the working lights (copies of the default lights).
  uint32_t ShadePixel(uint32_t pixel, const ShinyNormal& n) const;
  // Takes fresh copies of the default lights, their directions turned to the widget's axes.
  gCStatus CopyDefaultLights();

 private:
  gCStatus Relight();
  gCStatus ScaleInto(CImage& lit);

  CImage* source_ = nullptr;
  CImage* height_ = nullptr;
  uint32_t heightStale_ = 1;
  uint32_t lightStale_ = 1;
  float blurRadius_ = 7.0f;
  gCArray<CLight> lights_;
};
