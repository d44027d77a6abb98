#pragma once
#include "framework/core/gCStatus.h"

class CImage;
class CLayer;
class CLayerManager;

// The checks that putting a whole image into the current layer starts with: *paint is set
// when there is work to do; otherwise the status is the answer (kStatusOk past the list, for no
// image, an image or layer without size; kStatusBadParameter for a layer that is not a paint layer;
// the refusal's answer for a locked one). The layer's fresh flag is cleared once it is known to be
// a paint layer.
gCStatus TakePaintTarget(CLayerManager& manager, CImage* image, CLayer** paint);

// The layer shown, paged in, its thumbnail refreshed and the group pass run.
gCStatus FinishPaintTarget(CLayerManager& manager, CLayer* paint);
