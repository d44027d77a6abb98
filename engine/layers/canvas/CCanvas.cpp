#include "engine/layers/canvas/CCanvas.h"

#include <algorithm>
#include <cstring>

#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/detail/ImageOfSize.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr int32_t kFallbackPaperSide = 4;

// The images of one canvas size, made together so that a failure leaves the canvas alone.
struct CanvasImages {
  CImage* display = nullptr;
  CImage16* selection = nullptr;
  CImage* halfA = nullptr;
  CImage* halfB = nullptr;

  void Delete() {
    delete display;
    delete selection;
    delete halfA;
    delete halfB;
    *this = {};
  }
};

// Clears the images in bands of bytes on the workers: a canvas's images are 128 MB at 4096 x 4096.
constexpr uint32_t kClearBands = 4;

struct ClearJobs {
  CImageBase* images[4];
};

uint32_t ClearBand(void* context, uint64_t job) {
  CImageBase* image = static_cast<ClearJobs*>(context)->images[job / kClearBands];
  const auto bytes =
      static_cast<uint64_t>(image->GetStride()) * static_cast<uint64_t>(image->GetHeight());
  const uint64_t band = job % kClearBands;
  const uint64_t from = bytes * band / kClearBands, to = bytes * (band + 1) / kClearBands;
  std::memset(image->GetPixels() + from, 0, static_cast<size_t>(to - from));
  return 0;
}

void ClearCanvasImages(const CanvasImages& images) {
  ClearJobs context{{images.display, images.selection, images.halfA, images.halfB}};
  WorkerJob jobs;
  jobs.Init();
  for (uint64_t job = 0; job < 4 * kClearBands; ++job)
    if (jobs.Queue(&ClearBand, &context, job) != kStatusOk) (void)ClearBand(&context, job);
  jobs.Wait();
  jobs.Destroy();
}

template <class Image>
bool HasSize(const Image* image, int32_t w, int32_t h) {
  return image && image->GetPixels() && image->GetWidth() == w && image->GetHeight() == h;
}

bool MakeCanvasImages(int32_t w, int32_t h, CanvasImages* out) {
  out->display = MakeImageOfSize<CImage>(w, h);
  out->selection = MakeImageOfSize<CImage16>(w, h);
  out->halfA = MakeImageOfSize<CImage>(w / 2 + 2, h / 2 + 2);
  out->halfB = MakeImageOfSize<CImage>(w / 2 + 2, h / 2 + 2);
  if (out->display && out->selection && out->halfA && out->halfB) return true;
  out->Delete();
  return false;
}

// A handler's "handled" is no failure of the request.
gCStatus EngineAnswer(int64_t answer) {
  return answer == kStatusHandled ? kStatusOk : gCStatus(static_cast<uint32_t>(answer));
}

}  // namespace

CBackdrop* GetMainRootBackdrop() {
  CWindowBase* window = GetMainWindow();
  if (!window) return nullptr;
  return dynamic_cast<CBackdrop*>(window->GetRootWidget());
}

CCanvas::CCanvas() = default;

CCanvas::~CCanvas() {
  delete display_;
  delete selection_;
  delete halfA_;
  delete halfB_;
  if (pendingEdit_) {
    pendingEdit_->Finish();
    delete pendingEdit_;
  }
  layers_.SetCanvas(nullptr);
  // A view that outlives the canvas must not draw through its updater any more.
  if (CWidget* view = GetViewWidget()) view->SetDrawCallback(nullptr, nullptr);
}

gCStatus CCanvas::Init() {
  layers_.SetCanvas(this);
  return paper_.Resize(kFallbackPaperSide, kFallbackPaperSide);
}

gCStatus CCanvas::LayerManagerCall(PaperSettings* record, int32_t set) {
  return layers_.AccessPaperSettings(record, set);
}

CLayerBase* CCanvas::GetCurrentLayer() { return layers_.ClampCurrentLayer(); }

CPaintCellMap* CCanvas::GetSavedCells() const {
  if (savedCells_ != nullptr) return savedCells_;
  CLayer* scratch = layers_.GetScratchLayer();
  return scratch != nullptr ? &scratch->Cells() : nullptr;
}

gCStatus CCanvas::AttachView(CWidget* view) {
  if (CWidget* attached = GetViewWidget()) {
    CWidget* parent = attached->GetParent();
    // Without a display image there is nothing to fit.
    if (parent && display_ && display_->GetWidth() > 0 && display_->GetHeight() > 0) {
      float fit = std::min(
          static_cast<float>(attached->GetHeight()) / static_cast<float>(display_->GetHeight()),
          static_cast<float>(attached->GetWidth()) / static_cast<float>(display_->GetWidth()));
      if (fit > 1.0f) fit = 1.0f;
      SetRotation(0.0f);
      flipHorizontal_ = 0;
      flipVertical_ = 0;
      const IRect& p = parent->GetContentBounds();
      const IPoint centre = PointSubtract(RectCenter(p), RectTopLeft(p));
      IPoint topLeft{centre.x - display_->GetWidth() / 2, centre.y - display_->GetHeight() / 2};
      // The engine passes both back to the canvas after the script recorder saw them.
      (void)ForwardToEngine(kMsgSetViewTopLeft, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(&topLeft));
      (void)ForwardToEngine(kMsgSetZoom, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(&fit));
    }
    updater_.SetCanvas(this);
    grid_.SetCanvas(this);
    return kStatusOk;
  }
  if (!view) {
    CBackdrop* root = GetMainRootBackdrop();
    if (root) view = root->FindChildById(kCanvasViewWidgetId);
    if (!view) return kStatusBadParameter;
  }
  view_ = view;
  viewWatch_.emplace(view);
  viewDragging_ = 0;
  MainBackdropViewValues().heldKeyViewDrags = 0;
  view->SetDrawCallback(&CCanvasDirtyRectUpdater::DrawCallback, &updater_);
  RegisterPenCallbacks(view);
  view->SetVisible(1, 0);
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (display_ && renderer) {
    const gCStatus status =
        renderer->RenderTiles(display_, this, 1, 0, kRenderAllLayers, nullptr, 0);
    if (status != 0) return status;
  }
  updater_.SetCanvas(this);
  grid_.SetCanvas(this);
  view->InvalidateRect(IRect{0, 0, view->GetWidth(), view->GetHeight()}, 0);
  return kStatusOk;
}

IRect CCanvas::CentredViewRect(int32_t width, int32_t height) const {
  IRect rect{0, 0, width, height};
  CBackdrop* root = GetMainRootBackdrop();
  CWidget* child = root ? root->FindChildById(kCanvasViewWidgetId) : nullptr;
  if (child) {
    const IPoint c = RectCenter(IRect{0, 0, child->GetWidth(), child->GetHeight()});
    rect.left = c.x - (width >> 1);
    rect.top = c.y - (height >> 1);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
  }
  return rect;
}

void CCanvas::MarkRowsClean(int32_t firstRow, int32_t lastRow) {
  int32_t* minimum = dirty_.rowMinimum.GetData();
  int32_t* maximum = dirty_.rowMaximum.GetData();
  // Both blocks hold height entries; a failed set-up that could not shrink one back leaves it
  // longer, never shorter.
  const auto rows =
      static_cast<int32_t>(std::min(dirty_.rowMinimum.GetSize(), dirty_.rowMaximum.GetSize()));
  if (firstRow < 0) firstRow = 0;
  if (lastRow >= rows) lastRow = rows - 1;
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    minimum[y] = 0x7FFFFFFF;
    maximum[y] = -1;
  }
}

void CCanvas::ResetDirtyRows() {
  MarkRowsClean(dirty_.firstRow, dirty_.lastRow);
  dirty_.firstRow = 0x7FFFFFFF;
  dirty_.lastRow = -1;
  dirty_.firstColumn = 0x7FFFFFFF;
  dirty_.lastColumn = -1;
}

gCStatus CCanvas::SetUp(CProjectInfo* painting) {
  if (!painting) return kStatusBadParameter;
  if (strokeActive_ != 0) return kStatusInvalidObject;  // the stroke holds the layers
  // A side of 0 would later divide the renderer by zero; refused before anything changes.
  if (painting->width < 1 || painting->height < 1 ||
      painting->width > static_cast<uint32_t>(kMaximumCanvasSide) ||
      painting->height > static_cast<uint32_t>(kMaximumCanvasSide)) {
    return kStatusBadParameter;
  }
  const auto w = static_cast<int32_t>(painting->width);
  const auto h = static_cast<int32_t>(painting->height);

  // A transform under way finishes on the old painting, before its layers go.
  GetCanvasTransformOverlayHost()->EndTransform();
  // Everything that can fail comes first, so a failure leaves the old painting whole.
  // A painting of the same size keeps the images it has, cleared once nothing can fail: their
  // memory is already the process's, where new images would fault in every page again.
  CanvasImages images;
  const bool keepImages = w == width_ && h == height_ && HasSize(display_, w, h) &&
                          HasSize(selection_, w, h) && HasSize(halfA_, w / 2 + 2, h / 2 + 2) &&
                          HasSize(halfB_, w / 2 + 2, h / 2 + 2);
  if (!keepImages && !MakeCanvasImages(w, h, &images)) return kStatusCreateFailed;
  const auto oldRows = dirty_.rowMinimum.GetSize();
  if (dirty_.rowMinimum.SetSize(static_cast<uint64_t>(h), 0) == 0 ||
      dirty_.rowMaximum.SetSize(static_cast<uint64_t>(h), 0) == 0) {
    // Shrinking back keeps the old block's start; a failure there leaves a larger block.
    (void)dirty_.rowMinimum.SetSize(oldRows, 0);
    images.Delete();
    return kStatusNoMemory;
  }
  gCStatus status = layers_.SetUpNewPainting(painting);
  if (status != 0) {
    (void)dirty_.rowMinimum.SetSize(oldRows, 0);
    (void)dirty_.rowMaximum.SetSize(oldRows, 0);
    images.Delete();
    return status;
  }

  updater_.OnViewChanged(0);
  viewRect_ = CentredViewRect(w, h);
  updater_.SetShadowRebuild();
  zoom_ = 1.0f;
  rotation_ = 0.0f;
  width_ = w;
  height_ = h;

  if (keepImages) {
    ClearCanvasImages({display_, selection_, halfA_, halfB_});
  } else {
    delete display_;
    delete selection_;
    delete halfA_;
    delete halfB_;
    display_ = images.display;
    selection_ = images.selection;
    halfA_ = images.halfA;
    halfB_ = images.halfB;
  }
  stencilMaskOn_ = 0;
  const uint32_t hadSelection = selectionOn_;
  selectionOn_ = 0;
  if (hadSelection)
    (void)ForwardToEngine(kMsgSelectionChanged, reinterpret_cast<uint64_t>(this), 0);

  dirty_.firstRow = 0;
  dirty_.lastRow = h - 1;
  ResetDirtyRows();

  if (kind_ == kCanvasDocument) {
    status = LoadTracingImage(painting);
    if (status != 0) return status;
  }
  return RenderEverything();
}

gCStatus CCanvas::LoadTracingImage(CProjectInfo* painting) {
  const auto sender = reinterpret_cast<uint64_t>(this);
  if (painting->tracingPath.IsEmpty())
    return EngineAnswer(ForwardToEngine(kMsgClearTracingImage, sender, 0));
  // Without a tracing manager nobody would take the image.
  if (GetCanvasTracingHost() == DefaultCanvasTracingHost()) return kStatusOk;
  auto* image = new CImage();
  if (!image) return kStatusNoMemory;
  if (LoadImageFromFile(gCFRef(painting->tracingPath), image) != 0) {
    delete image;
    painting->tracingPath = gCString();
    return kStatusOk;
  }
  // Handed over: the load message carries a stream, the set message an image it takes.
  gCStatus status =
      EngineAnswer(ForwardToEngine(kMsgSetTracingImage, sender, reinterpret_cast<uint64_t>(image)));
  if (status == 0) status = EngineAnswer(ForwardToEngine(kMsgShowTracingImage, sender, 1));
  return status;
}

gCStatus CCanvas::RenderEverything() {
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (display_ && GetViewWidget() && renderer) {
    const gCStatus status =
        renderer->RenderTiles(display_, this, 1, 0, kRenderAllLayers, nullptr, 0);
    if (status != 0) return status;
  }
  if (updater_.GetCanvas()) updater_.InvalidateAll(1);
  return kStatusOk;
}

void CCanvas::RepaintView() { updater_.InvalidateAll(1); }

void CCanvas::UpdateView() {
  if (CWidget* view = GetViewWidget()) view->Update();
}
