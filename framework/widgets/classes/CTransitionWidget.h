#pragma once
#include <cstdint>

#include "framework/widgets/CImWidget.h"

class CImage16;
class CTransitionWidget;

inline constexpr WidgetTypeTag kTransitionWidgetTypeTag = WidgetTag("xnwg");

// The look of a transition: draws the frame for a phase into the widget's image.
using TransitionRenderFunction = gCStatus (*)(void* context, CTransitionWidget* widget,
                                              float phase);

// Animates a part of the interface appearing or going: it takes pictures of a widget (a
// before and an after picture) and composes the frame for a phase from 0 to 1 into its own
// image through a render function chosen by its owner. Made for one transition.
class CTransitionWidget : public CImWidget {
 public:
  CTransitionWidget();
  ~CTransitionWidget() override;

  // The frame comes from the render function alone.
  gCStatus RenderImage() override;

  // Takes a picture of the widget and its subtree (with its effects) as the before (which 0) or
  // the after picture, alpha-composited onto transparency; a hidden widget stays hidden. A
  // null widget deletes that picture. kStatusNoMemory when the picture cannot be made.
  gCStatus Capture(CWidget* widget, uint32_t which);
  // Makes or sizes the image, then draws the frame when there is a picture and a render
  // function; kStatusBadParameter for a phase that is not a number (nothing drawn), else the render
  // function's failure, without storing the phase.
  gCStatus SetPhase(float phase, uint32_t update);

  void SetRenderFunction(TransitionRenderFunction function, void* context) {
    render_ = function;
    context_ = context;
  }
  TransitionRenderFunction GetRenderFunction() const { return render_; }
  float GetPhase() const { return phase_; }
  IPoint GetBeforeOffset() const { return beforeOffset_; }
  IPoint GetAfterOffset() const { return afterOffset_; }
  CImage* GetBefore() const { return before_; }
  CImage* GetAfter() const { return after_; }
  const IRect& GetDirtyRect() const { return dirty_; }

  // For the render functions: invalidates the area drawn with the last frame's, without
  // update, and keeps it as the dirty rectangle.
  void FrameDrawn(const IRect& area);
  // The noise warp's field at the image's size, filled anew from the process-wide random
  // state; kStatusNoMemory when it cannot be made, the resize's status when it cannot be sized.
  gCStatus RefillNoiseField();
  CImage16* GetNoiseField() const { return noise_; }

 private:
  CImage* before_ = nullptr;
  CImage* after_ = nullptr;
  TransitionRenderFunction render_ = nullptr;
  IRect dirty_;
  float phase_ = -1.0f;
  void* context_ = nullptr;
  IPoint beforeOffset_;
  IPoint afterOffset_;
  CImage16* noise_ = nullptr;
};

// The noise warp's random state {s1, s2}, shared by every transition of the process (zero at
// start); tests set it to make a warp repeatable.
uint32_t* TransitionNoiseState();

// The three looks: the pictures spin away and in, fade, or warp through noise.
gCStatus TransitionSpin(void* context, CTransitionWidget* widget, float phase);
gCStatus TransitionFade(void* context, CTransitionWidget* widget, float phase);
gCStatus TransitionNoiseWarp(void* context, CTransitionWidget* widget, float phase);
