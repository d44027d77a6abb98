#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImWidget;

// The picture of a picker pane's own frame (the floating colour picker's disc, the custom
// colour pane's window) instead of the common pane frame.

// Loads the image into the frame widget: into its own image when that has the image's size,
// else the widget keeps the loaded one. The frame then takes presses from alpha 250 up.
void TakeFramePicture(CImWidget* frame, uint32_t imageId);
// The pooled image resampled by nine slices to the frame's size; kStatusHandled when the image
// is missing (the caller draws the common frame then).
gCStatus FitFramePicture(CImWidget* frame, uint32_t imageId);
