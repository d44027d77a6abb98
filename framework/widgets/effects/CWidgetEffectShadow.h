#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCArray.h"
#include "framework/widgets/CWidgetEffectBase.h"

class CImage8;
class CRLE8;

inline constexpr WidgetEffectTypeTag kShadowEffectTypeTag = WidgetTag("shfx");

// A soft copy of the widget's shape in one colour, offset and blurred. A rectangular shadow
// comes from the owner's rectangle and is drawn from two falloff tables; a shaped one comes
// from the alpha of the owner's image, blurred once and kept as a run-length plane.
class CWidgetEffectShadow : public CWidgetEffectBase {
 public:
  CWidgetEffectShadow();
  ~CWidgetEffectShadow() override;

  WidgetEffectTypeTag GetTypeTag() const override { return kShadowEffectTypeTag; }
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
  gCStatus RebuildFromImage(CImage* image) override;
  // kStatusBadParameter for a radius that is not a finite number, kStatusNoMemory when a table or
  // plane cannot be made.
  gCStatus Rebuild() override;
  gCStatus OnAreaChanged(CWidget* widget, const IRect& rect) override;

  // The drawing itself; with a mask (an 8-bit image placed in the owner's frame by its
  // origin, as drawing places a target) the shadow is weighted by it and cut to it.
  virtual gCStatus DrawShadow(const IRect& rect, CImage* target, uint32_t opacity, CImage8* mask,
                              BlendContext& blend);
  // A shadow with ancestor ids draws only for light-source effects of those ancestors, and no
  // effect of this toolkit is one: it then draws nothing.
  virtual gCStatus AddAncestorId(uint32_t id, uint32_t redraw);
  virtual void RemoveAncestorId(uint32_t id, uint32_t redraw);
  virtual int32_t GetAncestorIdCount() const { return ancestorIds_.Count(); }
  // Clamped to the last; 0 for an empty list.
  virtual uint32_t GetAncestorId(int32_t index) const;
  virtual void SetBackdropKey(int32_t key) { backdropKey_ = key; }
  // Fills the falloff tables for bounds of width x height; kStatusNoMemory when they cannot be
  // sized.
  virtual gCStatus BuildKernels(int32_t width, int32_t height);

  // Offsets beyond +-2^24 are held there. Rebuilds through the owner.
  gCStatus SetOffset(IPoint offset, uint32_t redraw);
  IPoint GetOffset() const { return offset_; }
  // The colour and radius are stored only: their users invalidate or rebuild the owner.
  void SetColour(uint32_t colour) { colour_ = colour; }
  uint32_t GetColour() const { return colour_; }
  void SetRadius(float radius) { radius_ = radius; }
  float GetRadius() const { return radius_; }
  void SetClipToWidget(uint32_t flag) { clipToWidget_ = flag; }
  uint32_t GetClipToWidget() const { return clipToWidget_; }
  void SetOutsideOnly(uint32_t flag) { outsideOnly_ = flag; }
  uint32_t GetOutsideOnly() const { return outsideOnly_; }
  void SetSuppressed(uint32_t flag) { suppressed_ = flag; }
  int32_t GetBackdropKey() const { return backdropKey_; }

  const CMemBlockT<float>& HorizontalFalloff() const { return horizontal_; }
  const CMemBlockT<float>& VerticalFalloff() const { return vertical_; }
  bool IsShaped() const { return shape_ != nullptr; }
  bool HasAncestorMask() const { return ancestorMask_ != nullptr; }

 protected:
  // What one pixel of the shadow's rectangle is drawn from: the two falloff factors of a
  // rectangular shadow, or the plane value of a shaped one.
  struct Weights {
    const float* horizontal = nullptr;
    const float* vertical = nullptr;
    const CRLE8* shape = nullptr;
  };
  // Calls visit(row pointer, first local x, local y, count, first shadow column, shadow row)
  // for each row of the part of `rect` that the shadow covers, outside the owner's rectangle
  // when `outsideOnly` and one exists. False when the target does not lock.
  template <typename Visit>
  bool ForEachRun(const IRect& rect, CImage* target, bool outsideOnly, Visit&& visit) const;
  Weights GetWeights() const;

  uint32_t colour_ = 0xFF000000u;
  float radius_ = 7.0f;
  IPoint offset_{8, 8};

 private:
  // The reach of the radius and the owner's rectangle grown by it, which become the bounds;
  // kStatusBadParameter for a radius with no reach, kStatusNoMemory for an extent past the image
  // limit.
  gCStatus BeginRebuild(const IRect& owner, int32_t& g, IRect& grown);
  gCStatus RebuildAncestorMask(CImage* work, int32_t g, int32_t w, int32_t h);
  void FinishBounds(const IRect& owner, const IRect& grown);

  CRLE8* shape_ = nullptr;
  uint32_t clipToWidget_ = 0;
  uint32_t outsideOnly_ = 0;
  CMemBlockT<float> horizontal_;
  CMemBlockT<float> vertical_;
  uint32_t suppressed_ = 0;
  int32_t backdropKey_ = -1;
  CRLE8* ancestorMask_ = nullptr;
  gCArray<uint32_t> ancestorIds_;
  // What the tables or the plane were last made for: the reach, the offsets, and the extent
  // they cover in the owner's frame (empty while a rebuild failed half way), so drawing never
  // indexes past them whatever the bounds say.
  int32_t builtReach_ = 0;
  IPoint builtOffset_{0, 0};
  IRect builtExtent_;
  // The owner's alpha and the settings the shaped plane was last blurred from, so the same
  // shape set again keeps its plane.
  CMemBlockT<uint8_t> builtShapeAlpha_;
  IPoint builtShapeSize_{0, 0};
  float builtShapeRadius_ = 0.0f;
  uint32_t builtShapeOutside_ = 0;
  IPoint builtShapeOffset_{0, 0};
  bool builtShapeValid_ = false;
};
