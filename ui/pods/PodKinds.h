#pragma once
#include <cstdint>

#include "ui/pods/CKV3Pod.h"

class CImage;
class CProjectInfo;

// The tool pod: the current tool's icon (109029) and size (109028).
class CKV3ToolPod : public CKV3Pod {
 public:
  gCStatus RefreshFace(uint32_t iconImageId) override;
  // A select-tool command, or 0xFFFFFFFF for the current tool. 6 for a command without an icon
  // (Rotate and Scale keep the icon shown).
  gCStatus SetToolIcon(uint32_t command);
  // A size from 0 to 1, or -1.0 to ask the engine: "<percent>%", at least 1. The engine's
  // failure code when it does not answer.
  gCStatus SetSizeText(float size, uint32_t redraw);
  // The tool icon image of a select-tool command; 0 for none.
  static uint32_t ToolIconFor(uint32_t command);
};

// The colour pod: the current colour's swatch (109038) and the tracing mark (109039).
class CKV3ColourPod : public CKV3Pod {
 public:
  gCStatus RefreshFace(uint32_t iconImageId) override;
  // 0xAARRGGBB; 0xFFFFFFFF asks the engine for the current colour.
  gCStatus SetSwatchColour(uint32_t colour, uint32_t redraw);
  // The mark shows only while the engine reports a tracing image.
  gCStatus ShowTracingMark(uint32_t show);
};

// The glass pod: the water (109047) the brush is cleaned in, clouding with each clean.
class CKV3GlassPod : public CKV3Pod {
 public:
  gCStatus RefreshFace(uint32_t iconImageId) override;
  // Mixes 80/256 of the colour into the water (an alpha of 0 takes the engine's current colour),
  // or with `keep` sets it as it is; the result is opaque and is left in `colour`.
  gCStatus MixWaterColour(uint32_t& colour, uint32_t redraw, uint32_t keep);
  // The water as the face shows it, 0 without a face.
  uint32_t GetWaterColour() const;
  // One channel of the mix, as the pod's arithmetic has it: signed, truncating toward zero.
  static uint32_t MixChannel(uint32_t present, uint32_t added);
};

// The layer pod: a thumbnail (109031) of the painting that the engine renders.
class CKV3LayerPod : public CKV3Pod {
 public:
  gCStatus RefreshFace(uint32_t iconImageId) override;
  gCStatus OnPanelToggled(uint32_t opening) override;
  // Null asks the engine.
  gCStatus FitThumbnail(const CProjectInfo* info);
  // -1: all layers.
  gCStatus RenderThumbnail(int32_t index, uint32_t redraw);
  // The largest size of the painting's aspect inside the box, at least 1 by 1.
  static IPoint FitInto(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight);
};

// The refs pod: the number of reference images in its caption.
class CKV3RefsPod : public CKV3Pod {
 public:
  gCStatus RefreshFace(uint32_t iconImageId) override;
  gCStatus UpdateCaption(uint32_t redraw);
  // The caption for `count` images (-1: no reference manager) from the two-part text
  // "singular|plural".
  static gCString CaptionFor(int32_t count, const gCString& singular, const gCString& plural);
};

// The trace pod: the tracing image (109033), or the default picture without one.
class CKV3TracePod : public CKV3Pod {
 public:
  gCStatus RefreshFace(uint32_t iconImageId) override;
  gCStatus SetTracingThumbnail(CImage* image);
};

// The menu pod: two children (109041, 109042) centred as a pair.
class CKV3MenuPod : public CKV3Pod {
 public:
  // 22 without 109042.
  gCStatus RefreshFace(uint32_t iconImageId) override;
};
