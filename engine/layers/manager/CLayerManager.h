#pragma once
#include <cstdint>

#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/shell/CResourcePool.h"

class CCanvas;
class FilterImageLender;
class CDynamicRenderer;
class CImage;
class CImage8;
class CImage16;
class CRegion;
struct CellTransform;
struct XFormParams;
class CImageBase;
struct ChannelRequest;
struct FilterLayerDescription;
struct FilterLayerRequest;
struct LayerChannelRequest;
class CLayer;
class CLayerBase;
class CProjectInfo;
class LayerCanvasView;
class gCStream;
struct CellResizeRequest;
struct LayerReadContext;
struct PaperSettings;

// The planes a content layer renders into for the export paths: the colour over the paper, and
// the paint height, surface and metallic as 8-bit planes of the layer's size. The caller owns
// the images; they are resized here.
struct LayerPlanesRequest {
  uint32_t index = 0;
  CImage* colour = nullptr;
  CImage8* height = nullptr;
  CImage8* surface = nullptr;
  CImage8* metallic = nullptr;
  uint32_t paperFlag = 0;  // non-zero: the paper grain adds to the heights
};

// Set by the painting document while it reads, writes or imports a painting: inserting layers
// then skips the group pass, which the reader runs once at the end.
extern uint32_t DocumentBusyFlag;

// Texts of the string table the manager names layers with.
inline constexpr uint32_t kStringNewGroup = 3000000291u;
inline constexpr uint32_t kStringFirstLayer = 3000000292u;
inline constexpr uint32_t kStringNewLayer = 3000000293u;
inline constexpr uint32_t kStringCopyWord = 3000000294u;
// The built-in paper grain of a new painting, an 8-bit image of the resource file.
inline constexpr uint32_t kBuiltInGrainImageId = 80;

// Progress titles of the merges.
inline constexpr uint32_t kStringMergeDown = 3000000200u;
inline constexpr uint32_t kStringFlatten = 3000000201u;
inline constexpr uint32_t kStringMergeGroup = 3000000306u;

// Messages the manager posts.
inline constexpr uint32_t kMsgLayersConverted = 0xFF001030;
inline constexpr uint32_t kMsgPaintingModified = 0xFF00000D;
inline constexpr uint32_t kMsgLayerRemoved = 0xFF001011;
inline constexpr uint32_t kMsgSelectLayer = 0xFF001004;
inline constexpr uint32_t kMsgCurrentLayerChanged = 0xFF001005;

// The manager's own container in painting files and its sub-records.
inline constexpr uint32_t kManagerRecordTag = 0xFF003E00;
inline constexpr uint32_t kManagerPaperImageTag = 0xFF003E01;
inline constexpr uint32_t kManagerPaperColourTag = 0xFF003E02;
inline constexpr uint32_t kManagerPaperShineTag = 0xFF003E03;
inline constexpr uint32_t kManagerPaperReflectTag = 0xFF003E04;
inline constexpr uint32_t kManagerPaperOpacityTag = 0xFF003E05;
inline constexpr uint32_t kManagerPaperDepthTag = 0xFF003E06;
inline constexpr uint32_t kManagerPaperScaleTag = 0xFF003E07;
inline constexpr uint32_t kManagerPaperFlagTag = 0xFF003E08;
inline constexpr uint32_t kManagerPaperOffsetTag = 0xFF003E0A;
inline constexpr uint32_t kManagerPaperNameTag = 0xFF003E0B;

// Blend modes exchanged as the string id of their name.
uint32_t BlendModeToStringId(uint32_t mode);
// -1 for an id that names no mode.
int32_t StringIdToBlendMode(uint32_t id);
uint32_t BumpBlendToStringId(uint32_t bump);
int32_t StringIdToBumpBlend(uint32_t id);

// The owner of a canvas's layer stack: the ordered layers (index 0 at the bottom, groups as
// runs between begin and end markers), the current layer, the canvas-wide paper and canvas
// image, a scratch paint layer of the canvas size and a pool of shared resource objects.
class CLayerManager : public gCCmdTarget {
 public:
  CLayerManager();
  ~CLayerManager() override;
  CLayerManager(const CLayerManager&) = delete;
  CLayerManager& operator=(const CLayerManager&) = delete;

  // Every layer command by message; unknown messages answer 0 and change nothing.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // The owning canvas links itself; null unlinks.
  void SetCanvas(LayerCanvasView* canvas) { canvas_ = canvas; }
  LayerCanvasView* GetCanvas() const { return canvas_; }
  // While a stroke holds the current layer's cells, changes of the list (remove, move, clear,
  // retype, paste, a new painting) answer kStatusInvalidObject and change nothing.
  bool StrokeHoldsLayers() const { return canvas_ != nullptr && canvas_->IsStrokeActive() != 0; }

  // Paper settings and canvas image, read (set 0) or replaced.
  gCStatus AccessPaperSettings(PaperSettings* record, int32_t set);
  gCStatus AccessCanvasImage(CanvasImageRecord* record, int32_t set, int32_t withImage);

  // The list.
  int32_t GetLayerCount() const { return layers_.Count(); }
  CLayerBase* GetLayer(int32_t index) const { return layers_.GetAtChecked(index); }
  int32_t GetCurrentIndex() const { return current_; }
  CLayerBase* GetCurrentLayer() const { return layers_.GetAtChecked(current_); }
  CLayer* GetScratchLayer() const { return scratch_; }
  uint32_t GetNamingFlag() const { return namingFlag_; }
  void SetNamingFlag(uint32_t flag) { namingFlag_ = flag; }
  int32_t IndexOf(const CLayerBase* layer) const;
  // The list itself, for the code that puts layers it read back (painting reader, undo
  // playback) at their indexes; the group pass drops any slot left empty.
  gCArray<CLayerBase*>& GetLayerArray() { return layers_; }

  gCStatus SetCurrentLayer(int32_t index);
  // The current index brought into the list and stored back, and its layer; with no layers the
  // index stays and the answer is null.
  CLayerBase* ClampCurrentLayer();
  // Stores an index as it is, for code that restores one; readers clamp it.
  void SetCurrentIndex(int32_t index) { current_ = index; }
  gCStatus AddLayer(uint32_t select, uint32_t recordUndo, int32_t type, int32_t position,
                    uint32_t undoVariant);
  gCStatus InsertLayer(int32_t position, int32_t type);
  void DeleteLayer(int32_t index);
  void DeleteGroup(int32_t beginIndex);
  gCStatus RemoveLayer(int32_t index);
  uint32_t CanDeleteLayer(int32_t index) const;
  gCStatus MoveLayer(LayerPairRecord* pair, uint32_t recordUndo);
  gCStatus ClearLayer(int32_t index);
  void CountLayers(LayerCountQuery* query) const;
  CLayerBase* FindLayerById(uint32_t id) const;
  CLayerBase* SelectNearestContentLayer(int32_t index);
  gCStatus ReplaceLayerType(int32_t index, int32_t type);
  gCStatus SetLayersPaged(uint32_t pageOut);
  void SetDefaultPaperImage(const CImage8* image);
  gCString MakeUniqueLayerName(const gCString& base, uint32_t copyMode) const;
  void UpdateGroups();
  // The index of the end marker of the group whose begin marker is at `beginIndex`, searched
  // downward; -1 when there is none.
  int32_t FindGroupEnd(int32_t beginIndex) const;

  // Merging, copying and converting. While a stroke holds the layers each answers
  // kStatusInvalidObject and changes nothing; a failing undo record or a failing composite
  // leaves the list as it was.
  gCStatus MergeLayers(LayerPairRecord* pair, uint32_t recordUndo);
  gCStatus DuplicateLayer(LayerPairRecord* pair, uint32_t recordUndo);
  gCStatus FlattenLayers(uint32_t recordUndo);
  gCStatus MergeGroup(int32_t beginIndex, uint32_t recordUndo);
  // Text and sticker layers become paint layers in place; others are left (kStatusOk).
  gCStatus ConvertToPaintLayer(int32_t index);
  // A group begin marker converts its group and everything above it; any other index the
  // whole list.
  gCStatus ConvertRangeToPaint(int32_t index);
  // kStatusBadParameter for a layer without content; an image that cannot be sized or locked
  // gives its status (kStatusNoMemory for a lock).
  gCStatus RenderLayerPlanes(LayerPlanesRequest* request);

  // A filter plug-in's run on one paint layer. Opening refuses a hidden or locked layer and
  // barred painting with the UI's notices; ending with a width or height below 1 cancels.
  gCStatus OpenFilterRun(FilterLayerRequest* request);
  gCStatus FinishFilterRun(FilterLayerRequest* request);
  gCStatus BeginFilterRun(int32_t index, int32_t background, int32_t packed, int32_t keep,
                          FilterImageLender* lender = nullptr);
  gCStatus TransferFilterChannels(LayerChannelRequest* request, uint32_t write);
  // Which image side `source` names: 0 the selection mask, 1 the composite, 2 the run's images.
  gCStatus TransferImageChannels(ChannelRequest* request, int32_t source, uint32_t write);
  gCStatus EndFilterRun(int32_t index, int32_t background, int32_t selectionOnly, int32_t planar);
  gCStatus DescribeLayer(FilterLayerDescription* record) const;
  int32_t GetFilteredLayer() const { return filteredLayer_; }

  // Transforms of a layer, a group or every layer, shown live by the renderer's live transform
  // and applied to the cells when confirmed. 2 from BeginLayerTransformAt: nothing there.
  gCStatus BeginLayerTransformAt(FPoint point, uint32_t pickLayer);
  gCStatus BeginLayersTransform(int32_t index);
  // The overlay's callback for groups and all layers; `manager` is this manager.
  static gCStatus OnLayersTransform(void* manager, int32_t index, XFormParams* record,
                                    int32_t event);
  uint32_t TransformNeedsConversion(int32_t index);
  // The live transform into the cells. A layer that fails stops the rest; its status is
  // returned (the undo record written before lets the user take back what was done).
  gCStatus ApplyLayersTransform();
  gCStatus ApplyTransformRecord(int32_t index, const CellTransform* parameters);
  // A live transform still shown is committed, undoably, as its confirmation would; nothing
  // without one.
  gCStatus CommitPendingTransform();
  // Adds the view area the range's layers cover under the live transform (view-widget
  // coordinates); affine transforms add at most one rectangle per 256 x 256 view cell.
  gCStatus CollectTransformRegion(CRegion* region, int32_t index, const CDynamicRenderer* live);

  // The layer clipboard.
  gCStatus CopyLayerToClipboard(int32_t index);
  uint32_t CanPasteLayer();
  gCStatus PasteLayerFromClipboard();
  // The image becomes a new paint layer above the current one; the image is destroyed at the
  // end unless it is pooled. kStatusHandled when it gave an empty layer.
  gCStatus AddImageLayer(CImage* image);
  gCStatus ClearSelectedArea(int32_t index);

  // The canvas behind the manager's view; null without one.
  CCanvas* GetCanvasObject() const { return canvas_ ? canvas_->AsCanvas() : nullptr; }

  // Canvas-wide operations.
  gCStatus SetUpNewPainting(CProjectInfo* painting);
  gCStatus ResizeLayers(const CellResizeRequest* request, const IPoint* oldSize);
  gCStatus RotateLayersQuarter(uint32_t direction);
  gCStatus RotateLayersHalf();
  gCStatus SizeScratchLayer(int32_t width, int32_t height);
  gCStatus PlaceImageInLayer(CImage* image, uint32_t mode, uint32_t paintDepth);
  gCStatus PaintTracingImage(CImage* image, uint32_t mode, float scale, const IPoint* offset);

  // The painting file's container.
  gCStatus Write(gCStream* stream);
  // The container at the stream's position, sub-record by sub-record; a failing sub-record
  // does not stop the others. kStatusReadWrite for a container below 20 bytes or past the stream,
  // and for a sub-record past the container (or of a negative size): the stream is then left at the
  // container's end and what was read before stays. Positions and scales are taken at the
  // context's load scale (1 without a context).
  gCStatus Read(gCStream* stream, const LayerReadContext* context = nullptr);
  gCStatus ReadRecord(gCStream* stream, uint32_t tag, int64_t size,
                      const LayerReadContext* context = nullptr);
  // Centres the paper image on the canvas; (0, 0) without a paper image or canvas size.
  void SetDefaultPaperOffset();

  // Paper and canvas values.
  uint32_t GetCanvasColour() const { return canvasColour_; }
  // Alpha is forced to 0xFF.
  void SetCanvasColour(uint32_t colour) { canvasColour_ = colour | 0xFF000000u; }
  uint32_t GetPaperColour() const { return paperColour_; }
  float GetPaperShine() const { return paperShine_; }
  float GetPaperDepth() const { return paperDepth_; }
  float GetPaperReflect() const { return paperReflect_; }
  float GetPaperScale() const { return paperScale_; }
  float GetPaperOpacity() const { return paperOpacity_; }
  // An export lends the paper full opacity for the file and gives the old value back.
  void SetPaperOpacity(float opacity) { paperOpacity_ = opacity; }
  uint32_t GetPaperFlag() const { return paperFlag_; }
  const gCString& GetPaperName() const { return paperName_; }
  const CImage8* GetPaperImage() const { return paperImage_; }
  FPoint GetPaperOffset() const { return paperOffset_; }
  void SetPaperOffset(FPoint offset) { paperOffset_ = offset; }
  uint32_t GetOffsetRead() const { return offsetRead_; }
  const CanvasImageRecord& GetCanvasImage() const { return canvasImage_; }
  const CImage* GetReducedCanvasImage() const { return reducedCanvasImage_; }
  CResourcePool& GetResourcePool() { return pool_; }

 private:
  // The message table's procedures.
  int64_t HandleLayerProperty(uint32_t id, uint64_t b, int32_t flag, bool* handled);
  int64_t HandleListMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag, bool* handled);
  int64_t HandleCanvasMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag, bool* handled);
  int64_t HandleCanvasImageMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag,
                                   bool* handled);
  gCStatus AccessLayerPaper(PaperSettings* record, int32_t index, int32_t set);
  gCStatus SoloLayer(int32_t index);
  gCStatus AddLayerOrGroup(uint32_t id, int32_t type);
  gCStatus PasteCommand();
  gCStatus FinishTransform(uint32_t commit);
  gCStatus CommonRefresh(CLayerBase* layer);
  gCStatus RecordTransformUndo(int32_t target, const CellTransform& transform);
  gCStatus PastePrivateLayer(const uint8_t* bytes, uint64_t size);
  gCStatus ClearSelectedCells(CLayer* layer, CImage16* mask, int32_t index);
  gCStatus ClearSelectedStickers(CLayerBase* layer, CImage16* mask);
  // The range of a transform: a group's end marker up to its begin marker, else the list.
  void TransformRange(int32_t index, int32_t* first, int32_t* last) const;

  // The canvas's size; 0 x 0 without a canvas.
  int32_t CanvasWidth() const;
  int32_t CanvasHeight() const;
  void ClampCurrent();
  CLayerBase* NewLayerOfType(int32_t type) const;
  void DestroyLayer(CLayerBase* layer);
  // The string table's text; empty when the entry is missing or there is no application.
  static gCString AppString(uint32_t id);
  void NoteEditedLines(uint32_t update);
  void RebuildReducedCanvasImage();
  void DropPaperImage();
  // The paper values of a record (shared by set-up and the paper exchange).
  void TakePaperValues(const PaperSettings& paper);
  // Two-phase reshape of every layer: all new cells first, then the hand-over.
  gCStatus ReshapeLayers(int32_t kind, const CellResizeRequest* request, uint32_t direction);
  void ReadPaperImage(gCStream* stream, int64_t size);
  gCStatus DuplicateGroup(LayerPairRecord* pair, uint32_t recordUndo);
  // The copy of one layer for a duplicate, named as `copyMode` says; null when it cannot be made.
  CLayerBase* CopyOfLayer(CLayerBase* source, uint32_t copyMode, bool keepName);

  gCArray<CLayerBase*> layers_;
  CLayer* scratch_ = nullptr;
  int32_t current_ = 0;
  uint32_t namingFlag_ = 0;
  uint32_t canvasColour_ = 0xFFFFFFFAu;
  uint32_t paperColour_ = 0xFFFFFFFAu;
  float paperShine_ = 0.2f;
  float paperDepth_ = 0.5f;
  float paperReflect_ = 0.0f;
  float paperScale_ = 0.5f;
  float paperOpacity_ = 1.0f;
  uint32_t paperFlag_ = 1;
  gCString paperName_;
  CImage8* paperImage_ = nullptr;
  gCString secondString_;
  FPoint paperOffset_;
  uint32_t offsetRead_ = 0;
  // `keep`: the images' memory waits for the next run instead of going back to the system;
  // otherwise that memory goes too.
  void DropFilterImages(bool keep = false);
  // A filter run's images: the layer as it was, the block the result collects in and the
  // buffer image over that block.
  CImage* filterColour_ = nullptr;
  uint8_t* filterBlock_ = nullptr;
  uint64_t filterBlockBytes_ = 0;
  CImageBase* filterBuffer_ = nullptr;
  // The last run's images, for the next run of a size they hold: fresh memory would be
  // cleared and mapped in by the system page by page on every run.
  CImage* spareColour_ = nullptr;
  uint8_t* spareBlock_ = nullptr;
  uint64_t spareBlockBytes_ = 0;
  int32_t filteredLayer_ = -1;
  LayerCanvasView* canvas_ = nullptr;
  CResourcePool pool_;
  CanvasImageRecord canvasImage_;
  CImage* reducedCanvasImage_ = nullptr;
};
