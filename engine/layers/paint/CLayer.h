#pragma once
#include <atomic>
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "engine/layers/base/CLayerBase.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImage.h"

class CImWidget;
class CLayer;
class CRegion;
struct CellTransform;
struct ChannelRequest;
struct PaperSettings;
struct XFormParams;

// A change of the whole painting's geometry that every layer follows.
struct LayerReshape {
  enum Kind : uint32_t { kReshapeResize = 0, kReshapeQuarterTurn = 1, kReshapeHalfTurn = 2 };
  Kind kind = kReshapeResize;
  CellResizeRequest request;  // kReshapeResize
  uint32_t clockwise = 0;     // kReshapeQuarterTurn
};

// The layer's size as the thumbnail renderer takes it.
FPoint LayerSizeOf(const CLayer& layer);

// What the layer panel hands a paint layer to refresh its thumbnail widget.
struct ThumbnailRequest {
  CImWidget* widget = nullptr;
  uint32_t panelValue = 0;  // the panel's own; not read here
  uint32_t fullRefresh = 0;
  uint32_t render = 0;
  CLayer* other = nullptr;   // blended in through the mask
  CImage16* mask = nullptr;  // of the layer's size
};

// The engine's answer to a stored paper image id: the image while one with that id lives.
struct PaperImageQuery {
  uint64_t id = 0;
  CImage8* image = nullptr;
};

// The paint layer: a layer base with wet paint in a cell map, its own paper grain, a thumbnail
// for the layer panel and the part changed since the thumbnail was refreshed.
class CLayer : public CLayerBase {
 public:
  CLayer();
  ~CLayer() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Resize(const CellResizeRequest& request) override;
  gCStatus Rotate90(uint32_t clockwise) override;
  gCStatus Rotate180() override;
  bool IsEmpty() override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  IPoint GetSize() const override;
  // Drops all paint; the thumbnail takes the process-wide thumbnail size when it has one.
  gCStatus SetSize(int32_t width, int32_t height) override;
  gCStatus SetImageSize(int32_t width, int32_t height) override;
  gCStatus CopyFrom(CLayerBase* other) override;
  gCStatus BeginTransformAt(FPoint point) override;
  // Starts the transform overlay on the layer (or its selected part) on the document canvas.
  gCStatus BeginTransform() override;
  // The overlay's callback for a layer's own transform: `target` is the layer.
  static gCStatus TransformClient(void* target, int32_t index, XFormParams* state, int32_t phase);
  void AdjustPaperForResize(const CellResizeRequest& request, IPoint oldSize) override;
  gCStatus WriteFile(gCStream* stream, uint32_t selfContained, CImage16* mask,
                     gCProgress* progress) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus WriteRasterCopy(gCStream* stream, uint32_t selfContained, gCProgress* progress) override;
  // A shown layer whose cells a painting file has just filled keeps them through the one
  // page-out that ends its reading: the open pages every shown layer in again at its end, so
  // its cells would only go to disk and come back. Any other paging clears that.
  gCStatus PageOut() override;
  gCStatus PageIn() override;
  bool IsResident() override;
  gCStatus ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                          const LayerReadScope& scope) override;

  virtual uint32_t GetRecordTag() const { return kPaintLayerRecordTag; }
  virtual gCStatus GetTileBounds(CRegion* region);
  virtual IRect GetContentBounds(CImage16* mask);
  virtual gCStatus TransferChannels(ChannelRequest* request, uint32_t write);
  virtual gCStatus Clear();
  virtual gCStatus DryPaint();
  virtual gCStatus WetPaint();
  // Gives paint loaded as pixels a thickness of at least `base`, shaped by the paper grain.
  virtual gCStatus ApplyPaintDepth(int32_t base);
  // The alpha of the painted cells with a margin, and where it lies; null when nothing is
  // painted or memory runs out. The caller owns the image.
  virtual CImage8* CreateAlphaMask(int32_t margin, IPoint* offset);
  virtual gCStatus Transform(const CellTransform& transform, IPoint size, uint32_t whole);
  virtual gCStatus ConvertInto(CLayer* target);
  virtual gCStatus UpdateThumbnail(const ThumbnailRequest* request, FPoint size);
  virtual void NoteChangedRect(const IRect& rect);
  virtual gCStatus RefreshThumbnail(FPoint size);
  // The 56-byte surface record's payload.
  virtual gCStatus WriteSurfaceInfo(gCStream* stream, uint32_t absDepth, uint32_t selfContained);
  virtual gCStatus WriteExtraRecords(gCStream* stream, CImage16* mask);
  virtual gCStatus SetPaperSettings(const PaperSettings* paper);
  virtual gCStatus RenderThumbnail(const IRect& rect, FPoint size, CImage16* mask, CLayer* other);
  virtual gCStatus AccessPaperSettings(PaperSettings* record, uint32_t set);
  // A reshape in two halves, so that a painting's layers change all or none: the build makes
  // the new cells and leaves the layer as it was (*built null when nothing would change; paged
  // out again when the layer's cells are paged), the take hands them over (paging them in
  // first) and fails only when it could not take them.
  virtual gCStatus BuildReshape(const LayerReshape& reshape, CPaintCellMap** built);
  virtual gCStatus TakeReshape(const LayerReshape& reshape, CPaintCellMap* built);

  // Merges the run of list layers from `first` to `last` (either order) into this layer's
  // cells, so that this layer laid normally over the layers below the run looks as the run
  // did; two paint layers of one mode, or exactly one group, keep their mode instead and leave
  // out what is below. The cells carry amount, surface, wet flag and metallic along. Every
  // layer that takes part is paged in first: a page-in failure, kStatusNoMemory for the working
  // rows, or kStatusFailure for a run inside a group whose begin marker is missing returns
  // with nothing changed. Columns past this layer's width are left out, and rows past a
  // narrower layer's size read empty.
  gCStatus Composite(const gCArray<CLayerBase*>& list, int32_t first, int32_t last,
                     gCProgress* progress);
  // The cell at (x, y), its alpha scaled by the opacity times `factor`, laid on `pixel` with
  // `function` through `pass`. Nothing for a hidden layer, a zero weight, a position outside
  // the layer or a cell without alpha.
  void CompositeCellOntoPixel(int32_t x, int32_t y, uint32_t* pixel, float factor,
                              PaintBlendFunction function, const PaintBlendPass* pass);

  // A copy of the image becomes the paper (null removes it). Refused under lockAll.
  gCStatus SetPaperImage(const CImage8* image);
  const CImage8* GetPaperImage() const { return paperImage_; }
  // Names the current paper image within this run: a new image gets a new id, never reused.
  uint64_t GetPaperImageId() const { return paperImageId_; }
  gCStatus RebuildThumbnail();
  void CentrePaperOffset();

  CPaintCellMap& Cells() { return cells_; }
  CImage& Thumbnail() { return thumbnail_; }
  IRect GetChangedRect() const { return changedRect_; }
  float GetPaperDepth() const { return paperDepth_; }
  void SetPaperDepth(float depth) { paperDepth_ = depth; }
  float GetPaperScale() const { return paperScale_; }
  void SetPaperScale(float scale) { paperScale_ = scale; }
  FPoint GetPaperOffset() const { return paperOffset_; }
  void SetPaperOffset(FPoint offset) { paperOffset_ = offset; }

  // What a self-contained surface record said of the canvas paper.
  struct InPaper {
    float opacity = 0.0f;
    float shine = 0.0f;
    float reflect = 0.0f;
    float depth = 0.0f;
    float scale = 0.0f;
    uint32_t colour = 0;
    // The record carried the canvas paper (the first layer of a complete save).
    uint32_t selfContained = 0;
  };
  const InPaper& GetInPaper() const { return inPaper_; }

  // The process-wide thumbnail size the interface chose; (0, 0) until then.
  static IPoint GetThumbnailSize();
  static void SetThumbnailSize(IPoint size);

 protected:
  void MarkWholeChanged();
  // Holds the cells resident for a whole-layer walk; a paged map is paged out again at the end.
  class ResidentScope {
   public:
    explicit ResidentScope(CPaintCellMap& map) : map_(map), status_(map.HoldResident()) {}
    ~ResidentScope() { map_.ReleaseResident(); }
    ResidentScope(const ResidentScope&) = delete;
    ResidentScope& operator=(const ResidentScope&) = delete;
    gCStatus Status() const { return status_; }

   private:
    CPaintCellMap& map_;
    gCStatus status_;
  };

 private:
  gCStatus ReadSurface(gCStream* stream, int64_t size, const LayerReadScope& scope);
  gCStatus ReadPlanes(gCStream* stream, int64_t& size, const LayerReadScope& scope);
  gCStatus ReadPaperImage(gCStream* stream, int64_t size);
  void TakePaperImage(CImage8* image);
  // The layer record and what goes inside it (the cells' planes when `planes`).
  gCStatus WriteLayerRecord(gCStream* stream, uint32_t tag, uint32_t selfContained, CImage16* mask,
                            bool planes, gCProgress* progress);

  CPaintCellMap cells_;
  float paperDepth_ = 0.5f;
  float paperScale_ = 0.5f;
  CImage8* paperImage_ = nullptr;
  uint64_t paperImageId_ = 0;
  FPoint paperOffset_;
  CImage thumbnail_;
  IRect changedRect_;
  InPaper inPaper_;
  // Atomic: the bands of one render page the same layer in at once.
  std::atomic<bool> readFromPainting_{false};
};
