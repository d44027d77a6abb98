#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/WidgetTypes.h"

class CImage;
class CWidget;
struct BlendContext;

// A decoration drawn behind, over or in front of a widget (shadow, glow, border...). The
// widget whose list holds it owns it, rebuilds it when its size, image or settings change,
// unites its bounds into its outer bounds and asks it to draw the parts of a dirty rectangle
// that fall inside them and outside its excluded region. Rectangles here are in the owner's
// local frame, where its content starts at 0, 0.
class CWidgetEffectBase : public gCBaseObject {
 public:
  CWidgetEffectBase() = default;
  virtual ~CWidgetEffectBase();
  CWidgetEffectBase(const CWidgetEffectBase&) = delete;
  CWidgetEffectBase& operator=(const CWidgetEffectBase&) = delete;

  virtual WidgetEffectTypeTag GetTypeTag() const { return kWidgetEffectTypeTag; }
  // Draws the effect's part of the rectangle into the target at an opacity 0 to 255.
  virtual gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity,
                        BlendContext& blend) = 0;
  // The hook pass: draws nothing in any effect.
  virtual gCStatus DrawHook(const IRect& rect, CImage* target, uint32_t opacity,
                            BlendContext& blend);
  // Rebuilds the bounds and cached shape from the alpha of the owner's image; with no image,
  // or an owner drawing opaque, it does what Rebuild does.
  virtual gCStatus RebuildFromImage(CImage* image) = 0;
  // Rebuilds the bounds (and caches) from the owner's rectangle alone.
  virtual gCStatus Rebuild() = 0;
  virtual gCStatus OnAreaChanged(CWidget* widget, const IRect& rect);
  virtual void SetList(uint32_t list) { list_ = list; }
  virtual uint32_t GetList() const { return list_; }
  virtual gCStatus SetOpacityAgain(uint32_t opacity, uint32_t redraw);
  virtual uint32_t GetOpacity() const { return opacity_; }
  // Clamped to 255: drawing multiplies it by an opacity of 8 bits. Invalidates the owner.
  virtual gCStatus SetOpacity(uint32_t opacity, uint32_t redraw);

  // The excluded region: parts of the bounds where the effect is not drawn. A region failure
  // (kStatusNoMemory) is returned and leaves the owner uninvalidated.
  gCStatus ExcludeRect(const IRect& rect, uint32_t update);
  gCStatus IncludeRect(const IRect& rect, uint32_t update);
  void ClearExclusions(uint32_t redraw);
  const CRegion& ExcludedRegion() const { return excluded_; }

  CWidget* GetOwner() const { return owner_; }
  // Set by the owner's effect setters.
  void SetOwner(CWidget* owner) { owner_ = owner; }
  // The effect's extent; empty until the first rebuild.
  const IRect& GetBounds() const { return bounds_; }

 protected:
  void SetBounds(const IRect& bounds) { bounds_ = bounds; }
  // The owner's content bounds moved to 0, 0; false without an owner or when they are empty,
  // in which case a rebuild leaves the bounds as they were.
  bool OwnerRect(IRect& out) const;

 private:
  // Invalidates the part of the rectangle inside the owner's outer bounds.
  void InvalidateInOwner(const IRect& rect, uint32_t update);

  CWidget* owner_ = nullptr;
  IRect bounds_;
  uint32_t opacity_ = 255;
  CRegion excluded_;
  uint32_t list_ = 0;
};
