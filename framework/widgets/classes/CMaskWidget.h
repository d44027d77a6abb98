#pragma once
#include <cstdint>

#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"

class CImage8;
class gCImageList8;

inline constexpr WidgetTypeTag kMaskWidgetTypeTag = WidgetTag("mkwg");

// The chunks a mask widget reads besides those of the coloured widget.
extern const WidgetChunkTable kMaskWidgetChunkTable;

// A coloured widget drawn through an 8-bit mask (or a frame of an 8-bit list): each mask value
// scales the colour's alpha, so one mask shows in any colour, opacity and blend mode. Without a
// loaded mask it keeps one of its own size filled with the colour's alpha; subclasses draw
// their look into it. Masks and lists it is given become its own, unless pooled.
class CMaskWidget : public CCoWidget {
 public:
  CMaskWidget();
  ~CMaskWidget() override;

  static CMaskWidget* Create(uint32_t id, gCStream* file, ResourceIndex* index);
  static CMaskWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  // The image widget's fields, naming a mask and a mask list.
  class CMaskWidgetDataHolder : public CImWidget::CImWidgetDataHolder {};
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // Only mask pixels are drawn: a mask smaller than the rectangle leaves the rest alone.
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  bool HitTest(IPoint local) override;
  gCStatus DrawShapeMask(CImage8* mask) override;
  gCStatus OnEffectChanged(CWidgetEffectBase* effect, uint32_t redraw) override;
  // A pooled mask of another size is replaced by a private one: resizing it would change it
  // for every widget that shares it.
  gCStatus PrepareImage() override;

  virtual gCStatus SizeToImage(uint32_t redraw);
  // kStatusBadParameter without a list or for an index not below its frame count.
  virtual gCStatus ShowFrame(int32_t index, uint32_t sizeToImage, uint32_t redraw);
  // kStatusBadParameter for a null mask or one without pixels; on failure the given mask stays the
  // caller's.
  virtual gCStatus SetImage(CImage8* mask, uint32_t sizeToImage, uint32_t redraw);
  virtual gCStatus SetImageList(gCImageList8* list);
  virtual gCStatus NextFrame(uint32_t sizeToImage, uint32_t redraw);
  // Fills the mask with the colour's alpha.
  virtual gCStatus RenderImage();
  virtual gCStatus CompressImage();
  virtual gCStatus DecompressImage();
  virtual CImage8* GetImage() const { return mask_; }
  virtual int32_t GetFrame() const;
  virtual gCImageList8* GetImageList() const { return list_; }
  virtual uint32_t GetCopyImage() const { return copyImage_; }
  virtual void SetCopyImage(uint32_t flag) { copyImage_ = flag; }
  virtual bool IsImageCompressed() const;
  virtual gCStatus Refresh(uint32_t redraw);

 protected:
  explicit CMaskWidget(WidgetTypeTag typeTag);

 private:
  void ReplaceMask(CImage8* mask);
  CImage8* FrameMask(int32_t index) const;
  gCStatus MaskSet(uint32_t sizeToImage, uint32_t redraw);

  CImage8* mask_ = nullptr;
  gCImageList8* list_ = nullptr;
  uint32_t copyImage_ = 0;
};
