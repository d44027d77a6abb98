#pragma once
#include <cstdint>

#include "framework/widgets/CCoWidget.h"

class gCImageList;

// The chunks an image widget reads besides those of the coloured widget.
extern const WidgetChunkTable kImWidgetChunkTable;

// A coloured widget that shows a 32-bit image, or one frame of an image list, at the widget's
// opacity. It hit-tests by pixel alpha, may keep its image run-length compressed while idle
// (drawing and hit tests then read the run-length copy), steps and cross-fades frames, and
// keeps an image of its own size once laid out. Images and lists it is given become its own
// and are deleted with it, unless pooled.
class CImWidget : public CCoWidget {
 public:
  CImWidget();
  ~CImWidget() override;

  // An image widget loaded from the record with that id or name; null (nothing left behind)
  // when it cannot be.
  static CImWidget* Create(uint32_t id, gCStream* file, ResourceIndex* index);
  static CImWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  // What an image widget's block carries to the image loading after it.
  class CImWidgetDataHolder : public CWidgetDataHolder {
   public:
    int32_t frame = 0;
    gCString imageName;
    gCString listName;
    uint32_t shared = 0;
    uint32_t sizeToImage = 0;
    uint32_t compress = 0;
  };
  // The block, then the image or image list it names, from the same file.
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // Then, for a widget without a parent, PrepareImage (a widget in a tree gets it from layout).
  gCStatus SetSize(int32_t width, int32_t height, uint32_t redraw) override;
  // Without an image, as the coloured widget. Only pixels inside the image are drawn: an image
  // smaller than the rectangle leaves the rest of it as it is.
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  // Threshold 0 takes every point; otherwise the pixel's alpha must reach the threshold.
  bool HitTest(IPoint local) override;
  // Also true inside a hole of the shape: a hit on both sides along a row, column or diagonal.
  bool HitTestHover(IPoint local) override;
  gCStatus DrawShapeMask(CImage8* mask) override;
  // Rebuilds the effect from the image's alpha (decoded aside while compressed).
  gCStatus OnEffectChanged(CWidgetEffectBase* effect, uint32_t redraw) override;
  // Gives the widget an image of its content size, filled by RenderImage. A pooled image is
  // replaced by a private copy first, so the pool's stays untouched.
  gCStatus PrepareImage() override;

  // CWidget::SetSize to the image's size.
  virtual gCStatus SizeToImage(uint32_t redraw);
  // kStatusBadParameter without a list, or for an index not below its frame count.
  virtual gCStatus ShowFrame(int32_t index, uint32_t sizeToImage, uint32_t redraw);
  // kStatusBadParameter for a null image or one without pixels. With the copy flag the widget keeps
  // a copy resampled to its size and deletes the given image (unless pooled); otherwise it keeps
  // the image itself. On failure the given image stays the caller's and the old one stays shown.
  virtual gCStatus SetImage(CImage* image, uint32_t sizeToImage, uint32_t redraw);
  // kStatusBadParameter for a null list. No redraw.
  virtual gCStatus SetImageList(gCImageList* list);
  // kStatusBadParameter without a list or with fewer than 2 frames.
  virtual gCStatus NextFrame(uint32_t sizeToImage, uint32_t redraw);
  // Fills the image with the colour made opaque; subclasses draw their look here.
  virtual gCStatus RenderImage();
  virtual gCStatus CompressImage();
  virtual gCStatus DecompressImage();
  // Cross-fades two frames (or images) into the widget's own image: amount 0 gives A, 1 gives
  // B. Missing frames or images leave it alone; kStatusBadParameter for an amount that is not a
  // number.
  virtual gCStatus BlendFrames(int32_t frameA, int32_t frameB, float amount,
                               uint32_t rebuildEffects, uint32_t redraw);
  virtual gCStatus BlendImages(CImage* imageA, CImage* imageB, float amount,
                               uint32_t rebuildEffects, uint32_t redraw);
  virtual CImage* GetImage() const { return image_; }
  // The frame last shown; 0 without a list.
  virtual int32_t GetFrame() const;
  virtual gCImageList* GetImageList() const { return list_; }
  virtual uint32_t GetCopyImage() const { return copyImage_; }
  virtual void SetCopyImage(uint32_t flag) { copyImage_ = flag; }
  virtual bool IsImageCompressed() const;
  virtual gCStatus Refresh(uint32_t redraw);

 protected:
  explicit CImWidget(WidgetTypeTag typeTag);
  // Deletes the image (unless pooled), so the next PrepareImage draws a new one.
  void DeleteImage() { ReplaceImage(nullptr); }

 private:
  // The alpha of the image pixel at a point inside it, read from the run-length copy when
  // compressed; false when the image does not lock.
  bool AlphaAt(IPoint point, uint32_t& alpha) const;
  // The frame image of an index clamped into the list.
  CImage* FrameImage(int32_t index) const;
  void ReplaceImage(CImage* image);
  gCStatus ImageSet(uint32_t sizeToImage, uint32_t redraw);
  gCStatus LoadNamedImages(CImWidgetDataHolder& holder, gCStream* stream);

  CImage* image_ = nullptr;
  gCImageList* list_ = nullptr;
  int32_t frame_ = 0;
  uint32_t copyImage_ = 0;
};
