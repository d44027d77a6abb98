#pragma once
#include <cstdint>

#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetChunks.h"

// The chunks a coloured widget reads besides those of every widget.
extern const WidgetChunkTable kCoWidgetChunkTable;

// A widget with one ARGB colour and a blend mode: it fills its bounds with the colour, whose
// alpha scales the fill. Most visible widgets are built on it.
class CCoWidget : public CWidget {
 public:
  CCoWidget();
  ~CCoWidget() override;

  // Blend mode 0 blends the colour over each pixel (opaque blit paints it opaque); 1 to 27
  // apply that blend function to every pixel of the rectangle.
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  // True when the widget's opacity reaches its click threshold.
  bool HitTest(IPoint local) override;
  // The colour's alpha (255 with opaque blit) over the part of the mask inside the widget;
  // nothing for a mask without pixels or a compressed one; kStatusNoMemory when it does not lock.
  gCStatus DrawShapeMask(CImage8* mask) override;

  // A coloured widget loaded from the record with that id or name; null (nothing left behind)
  // when it cannot be.
  static CCoWidget* Create(uint32_t id, gCStream* file, ResourceIndex* index);
  static CCoWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  // The colour and the effect chunks; other tags go to the plain widget's reader.
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  virtual gCStatus SetColour(const uint32_t& colour, uint32_t redraw);
  virtual uint32_t& GetColour(uint32_t& out) const;
  virtual uint32_t GetBlendMode() const { return blendMode_; }
  // kStatusBadParameter for a mode above 27: no blend function exists for it.
  virtual gCStatus SetBlendMode(uint32_t mode, uint32_t redraw);

 protected:
  explicit CCoWidget(WidgetTypeTag typeTag);
  uint32_t Colour() const { return colour_; }
  // The colour as drawn at an opacity: its alpha scaled, or 255 with opaque blit.
  uint32_t SourceColour(uint32_t opacity) const;

 private:
  uint32_t colour_ = 0xFFFFFFFFu;
  uint32_t blendMode_ = 0;
};
