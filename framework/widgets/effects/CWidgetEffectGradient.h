#pragma once
#include <cstdint>

#include "framework/image/ops/CGradient.h"
#include "framework/widgets/CWidgetEffectBase.h"

inline constexpr WidgetEffectTypeTag kGradientEffectTypeTag = WidgetTag("grfx");

// A colour gradient laid over the widget through a per-pixel blend function: linear at an
// angle, radial around a centre, or angular (a sweep around the centre). Image widgets rebuild
// it from their image into a cache limited to the image's shape, which then stands for the
// gradient until the next plain rebuild.
class CWidgetEffectGradient : public CWidgetEffectBase {
 public:
  enum Type : int32_t { kLinear = 0, kRadial = 1, kAngular = 2 };

  CWidgetEffectGradient();
  ~CWidgetEffectGradient() override;

  WidgetEffectTypeTag GetTypeTag() const override { return kGradientEffectTypeTag; }
  // kStatusNoMemory when the target or the cache does not lock.
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
  // kStatusNoMemory without memory for the cache or when an image does not lock; a failed resize's
  // status.
  gCStatus RebuildFromImage(CImage* image) override;
  gCStatus Rebuild() override;

  // The fields are written directly; the writer then rebuilds through the owner
  // (CWidget::OnEffectChanged).
  CGradient& Gradient() { return gradient_; }
  void SetAngle(float turns) { angle_ = turns; }
  float GetAngle() const { return angle_; }
  void SetType(int32_t type) { type_ = type; }
  int32_t GetType() const { return type_; }
  void SetCentreX(float x) { centreX_ = x; }
  void SetCentreY(float y) { centreY_ = y; }
  float GetCentreX() const { return centreX_; }
  float GetCentreY() const { return centreY_; }
  // A mode with no blend function draws as mode 0.
  void SetBlendMode(int32_t mode) { blend_ = mode; }
  int32_t GetBlendMode() const { return blend_; }
  bool HasCache() const { return cache_ != nullptr; }

 private:
  CImage* cache_ = nullptr;
  CGradient gradient_{0xFF000000u, 0xFFFFFFFFu};
  float angle_ = 0.0f;
  int32_t type_ = kLinear;
  float centreX_ = 0.5f;
  float centreY_ = 0.5f;
  int32_t blend_ = 0;
};
