#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class CCoWidget;
class CKV4GradientPane;
class CMaskWidget;
class CWidget;
struct KVPointHead;

// One marker on a bar of the gradient editor: a colour or alpha point's marker, or the midpoint
// marker in the gap before that point. It keeps its widget's look and place in step with the
// editor's working gradient, which it reads by point id every time (it holds no copy), and runs
// its own drags.
class CKV4GradientPoint : public gCBaseObject {
 public:
  static constexpr int32_t kUnbound = -1;
  static constexpr int32_t kColour = 0;
  static constexpr int32_t kAlpha = 1;
  static constexpr int32_t kMidpoint = 2;
  static constexpr uint32_t kNoId = 0xFFFFFFFFu;

  CKV4GradientPoint(CKV4GradientPane* pane, CMaskWidget* widget);
  // The widget stays the bar's.
  virtual ~CKV4GradientPoint() = default;

  // 6 without point, pane or widget.
  gCStatus Init(const KVPointHead* point, bool asMidpoint);
  // 6 without swatch, working gradient or point; a midpoint marker shows no colour.
  gCStatus UpdateSwatch(const KVPointHead* point = nullptr);
  gCStatus PositionMarker(const KVPointHead* point = nullptr);
  gCStatus PositionMidpoint();
  CKV4GradientPoint* GetNextPointControl();

  static gCStatus OnPointMouseDown(void* context, CWidget* widget, CWidget*& handledBy,
                                   IPoint point);
  static gCStatus OnMidpointMouseDown(void* context, CWidget* widget, CWidget*& handledBy,
                                      IPoint point);

  int32_t GetKind() const { return kind_; }
  // Colour or alpha: a midpoint marker's is its owner's.
  int32_t GetEffectiveKind() const;
  uint32_t GetPointId() const { return pointId_; }
  CMaskWidget* GetWidget() const { return widget_; }
  CCoWidget* GetSwatch() const { return swatch_; }
  CKV4GradientPoint* GetLink() const { return link_; }
  void SetLink(CKV4GradientPoint* link) { link_ = link; }
  // The owning point's id for a midpoint marker, the own one for a point marker.
  uint32_t GetOwnerId() const;
  // The index of the (owning) point in its sorted list; -1 when it is gone.
  int32_t GetPointIndex() const;
  // The bar's coordinates of the pointer.
  IPoint PointerOnBar() const;

 private:
  void DragPoint();
  void DragMidpoint(IPoint press);

  int32_t kind_ = kUnbound;
  CKV4GradientPane* pane_ = nullptr;
  CMaskWidget* widget_ = nullptr;
  CCoWidget* swatch_ = nullptr;
  uint32_t pointId_ = kNoId;
  CKV4GradientPoint* link_ = nullptr;
};

// Half away from zero on the non-positive side as well, as the marker and swatch values are.
int32_t GradientRound(double value);
