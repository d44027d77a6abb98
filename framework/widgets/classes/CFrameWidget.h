#pragma once
#include <cstdint>

#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CRegion.h"

inline constexpr WidgetTypeTag kFrameWidgetTypeTag = WidgetTag("fmwg");

extern const WidgetChunkTable kFrameWidgetChunkTable;

// A coloured widget that paints a set of rectangles, the frame, in a second colour and the
// rest of its rectangle in its own colour. The owner marks frame rectangles at run time; they
// are dropped at each layout unless reset on prepare is cleared. The two regions never overlap.
class CFrameWidget : public CCoWidget {
 public:
  CFrameWidget();
  ~CFrameWidget() override;

  static CFrameWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // No blend modes: both colours are laid over the pixels.
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  gCStatus PrepareImage() override;

  virtual gCStatus SetFrameColour(uint32_t colour, uint32_t redraw);
  virtual uint32_t& GetFrameColour(uint32_t& out) const;
  virtual void SetResetOnPrepare(uint32_t flag) { resetOnPrepare_ = flag; }
  // Region failures (kStatusNoMemory) are returned at once.
  virtual gCStatus AddFrameRect(const IRect& rect, uint32_t redraw);
  virtual gCStatus RemoveFrameRect(const IRect& rect, uint32_t redraw);
  virtual gCStatus ClearFrame(uint32_t redraw);

  uint32_t GetResetOnPrepare() const { return resetOnPrepare_; }
  const CRegion& FrameRegion() const { return frame_; }
  const CRegion& FillRegion() const { return fill_; }

 private:
  gCStatus Paint(const CRegion& region, uint32_t colour, const IRect& clip, CImage* image,
                 BlendContext& blend);

  uint32_t frameColour_ = 0xFF000000u;
  CRegion frame_;
  CRegion fill_;
  uint32_t resetOnPrepare_ = 1;
};
