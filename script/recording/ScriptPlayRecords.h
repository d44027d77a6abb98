#pragma once
// The records the command players hand to the sticker layer, the stencils and the reference
// panes, and the stencil and reference image a player keeps until its image block has been read.
#include <cstdint>

#include "framework/core/PointRect.h"

class CImage;
class gCStream;

// A placed sticker's new transform; the mask says which parts are set (7: scale, turn, move).
struct ScriptStickerTransform {
  uint32_t mask = 7;
  uint32_t unset[6] = {};
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotation = 0.0f;
  FPoint offset{0.0f, 0.0f};
  FPoint quad[4];
  uint32_t mirrorH = 0;
  uint32_t mirrorV = 0;
};

// A stencil as "FrisketLoaded" names it, positions and lengths already on the playing canvas.
struct ScriptPendingFrisket {
  int32_t index = 0;
  FPoint location{0.0f, 0.0f};
  FPoint pin{0.0f, 0.0f};
  float rotation = 0.0f;
  float scale = 1.0f;
  uint32_t type = 0;
  uint32_t mode = 0;
};

// The arguments of a stencil widget's transform.
struct ScriptFrisketTransform {
  uint32_t mode = 0;
  FPoint location{0.0f, 0.0f};
  float scale = 1.0f;
  float rotation = 0.0f;
  float aspect = 1.0f;
  uint32_t mirrorH = 0;
  uint32_t mirrorV = 0;
  uint32_t invert = 0;
  float length = 200.0f;
  uint32_t unitA = 0;
  uint32_t unitB = 0;
  FPoint pin{0.0f, 0.0f};
};

// A reference image being opened (0xFF0010BA): its pane index and, once read, its bytes. The
// reference manager (ui/, above this folder) reads it as its own stream record, so the fields
// stand as that record's do, the placement not given.
struct ScriptPendingReference {
  int32_t index = -1;
  CImage* image = nullptr;
  gCStream* stream = nullptr;
  int64_t placement = -1;
  float placementX = -1.0f;
  float placementY = -1.0f;
  int32_t placementW = -1;
  int32_t placementH = -1;
};
