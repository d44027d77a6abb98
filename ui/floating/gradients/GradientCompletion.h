#pragma once
#include "engine/backbone/gradients/CGradientDef.h"

class gCString;

// What the editor makes of a gradient it opens on: at least two colour and two alpha points.
// No colour points gives the engine's first colour at 0 and its second at 1; a single one gets
// a partner at the other end (1 below the middle, else 0) coloured from the gradient there.
// Alpha points alike, opaque or from the gradient's alpha. Then the ids are 0, 1, 2 ... over the
// colour points and the alpha points. kStatusNoMemory when a point cannot be added.
gCStatus CompleteGradientPoints(CGradientDef& gradient, const GradientColours& colours);

// A name of three or more characters beginning with "$$$" is one of Photoshop's placeholders
// for a localised name: shown as none.
bool IsHiddenGradientName(const gCString& name);
