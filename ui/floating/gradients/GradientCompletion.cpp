/*
 * Fills a gradient's colour and alpha lists up to two points each, and spots placeholder names.
 * Colour is completed before alpha, and renumbering comes last, when all points exist. A failed
 * add returns at once: points already added stay and the ids are not renumbered.
 */
#include "ui/floating/gradients/GradientCompletion.h"

#include "framework/core/gCString.h"

gCStatus CompleteGradientPoints(CGradientDef& gradient, const GradientColours& colours) {
  gCDictionary<KVGradientPoint>& colour = gradient.ColourPoints();
  if (colour.Count() == 0) {
    for (uint32_t follows : {kGradientFirstColour, kGradientSecondColour}) {
      KVGradientPoint point;
      point.position = follows == kGradientFirstColour ? 0.0f : 1.0f;
      point.id = NextGradientPointId();
      point.colourSource = follows;
      if (gCStatus s = colour.AddKey(point)) return s;
    }
  } else if (colour.Count() == 1) {
    KVGradientPoint point;
    // A lone point at 0.3 gets its partner at 1, one at exactly 0.5 gets it at 0. The colour is
    // sampled before AddKey, so the new point cannot affect its own colour.
    point.position = colour[0].position < 0.5f ? 1.0f : 0.0f;
    point.id = NextGradientPointId();
    float at[4];
    (void)gradient.GetColourAt(at, point.position, 0, colours);
    point.red = ClampGradientUnit(at[0]);
    point.green = ClampGradientUnit(at[1]);
    point.blue = ClampGradientUnit(at[2]);
    if (gCStatus s = colour.AddKey(point)) return s;
  }
  gCDictionary<KVAlphaPoint>& alpha = gradient.AlphaPoints();
  if (alpha.Count() == 0) {
    for (float position : {0.0f, 1.0f}) {
      KVAlphaPoint point;
      point.position = position;
      point.id = NextGradientPointId();
      if (gCStatus s = alpha.AddKey(point)) return s;
    }
  } else if (alpha.Count() == 1) {
    KVAlphaPoint point;
    point.position = alpha[0].position < 0.5f ? 1.0f : 0.0f;
    point.id = NextGradientPointId();
    // The colour list has at least two points by now; only the fourth component, the alpha, is
    // used.
    float at[4];
    (void)gradient.GetColourAt(at, point.position, 0, colours);
    point.alpha = ClampGradientUnit(at[3]);
    if (gCStatus s = alpha.AddKey(point)) return s;
  }
  gradient.RenumberPointIds();
  return kStatusOk;
}

bool IsHiddenGradientName(const gCString& name) {
  // The length test comes first so that CharAt stays within the name; "$$" is not hidden.
  return name.GetLength() >= 3 && name.CharAt(0) == u'$' && name.CharAt(1) == u'$' &&
         name.CharAt(2) == u'$';
}
