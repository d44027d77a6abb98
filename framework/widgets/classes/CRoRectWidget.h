#pragma once
#include <cstdint>

#include "framework/widgets/CImWidget.h"

inline constexpr WidgetTypeTag kRoRectWidgetTypeTag = WidgetTag("rrwg");

// The chunks a rounded rectangle reads besides those of the coloured widget (not the image
// chunks: its image is always its own).
extern const WidgetChunkTable kRoRectWidgetChunkTable;

// An image widget that draws its own image: a rectangle in the fill colour with an optional
// border of fractional width, a title band in the border colour and rounded corners, every
// edge anti-aliased. The shape is drawn once per image and then kept run-length compressed.
class CRoRectWidget : public CImWidget {
 public:
  // Corner flags.
  static constexpr uint32_t kTopLeft = 1;
  static constexpr uint32_t kTopRight = 2;
  static constexpr uint32_t kBottomLeft = 4;
  static constexpr uint32_t kBottomRight = 8;

  CRoRectWidget();
  ~CRoRectWidget() override;

  static CRoRectWidget* Create(uint32_t id, gCStream* file, ResourceIndex* index);
  static CRoRectWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // The image is the widget's own: these do nothing.
  gCStatus ShowFrame(int32_t index, uint32_t sizeToImage, uint32_t redraw) override;
  gCStatus SetImage(CImage* image, uint32_t sizeToImage, uint32_t redraw) override;
  gCStatus SetImageList(gCImageList* list) override;
  gCStatus NextFrame(uint32_t sizeToImage, uint32_t redraw) override;
  // Draws the shape into the image, then compresses it when a corner is rounded.
  gCStatus RenderImage() override;

  // Lengths that are not finite numbers are refused with kStatusBadParameter, and the value is
  // kept.
  virtual float GetRadius() const { return radius_; }
  virtual gCStatus SetRadius(float radius, uint32_t rebuild, uint32_t redraw);
  virtual float GetBorderWidth() const { return borderWidth_; }
  virtual gCStatus SetBorderWidth(float width, uint32_t rebuild, uint32_t redraw);
  virtual float GetTopBandHeight() const { return topBand_; }
  virtual gCStatus SetTopBandHeight(float height, uint32_t rebuild, uint32_t redraw);
  virtual uint32_t& GetBorderColour(uint32_t& out) const;
  virtual gCStatus SetBorderColour(uint32_t colour, uint32_t rebuild, uint32_t redraw);
  virtual uint32_t GetCorners() const { return corners_; }
  virtual gCStatus SetCorners(uint32_t flags, uint32_t rebuild, uint32_t redraw);
  virtual gCStatus AddCorners(uint32_t flags, uint32_t rebuild, uint32_t redraw);
  virtual gCStatus RemoveCorners(uint32_t flags, uint32_t rebuild, uint32_t redraw);
  virtual gCStatus SetFillColour(uint32_t colour, uint32_t rebuild, uint32_t redraw);

 private:
  // With rebuild, a new image drawn and the effects rebuilt from it; then invalidated.
  gCStatus Rebuild(uint32_t rebuild, uint32_t redraw);
  gCStatus SetLength(float& field, float value, uint32_t rebuild, uint32_t redraw);

  float radius_ = 20.0f;
  float borderWidth_ = 0.0f;
  float topBand_ = 0.0f;
  uint32_t borderColour_ = 0xFF000000u;
  uint32_t corners_ = 15;
};
