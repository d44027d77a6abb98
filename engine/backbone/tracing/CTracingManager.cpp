/*
 * Owns the tracing image and its settings, answers messages about them, draws colours from the
 * image and lets the user move and scale it. HandleMessage is the entry for commands and readers;
 * some changes are sent out through ForwardToEngine so that others hear of them. LoadByDefinition
 * opens a file and issues a load command, LoadImage decodes a stream and offers the result as
 * kSetImage, and SetImage takes ownership. Sampling maps a canvas point to image pixels with the
 * current settings. StartTransform hands the placement to an overlay, which reports back through
 * OnTransform.
 */
#include "engine/backbone/tracing/CTracingManager.h"

#include <cmath>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/backbone/detail/TracingMapping.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CWidget.h"

using namespace tracingmsg;

namespace {

constexpr uint32_t kTracingManagerScriptRecording = 1;
constexpr uint32_t kFirstPlaybackState = 3;
constexpr uint32_t kLastPlaybackState = 8;

// Message parameters are 64-bit integers, so pointers travel as numbers and Param turns them back.
uint64_t Ptr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

CTracingManager::CTracingManager(CDWXBackbone* engine) : engine_(engine) {}

CTracingManager::~CTracingManager() {
  // A pooled image is not deleted here, only let go; SetImage and ClearImage keep the same rule.
  if (image_ && image_->GetPooled() == 0) delete image_;
  image_ = nullptr;
}

// Without an engine the manager falls back on its own canvas_; either may be null, so callers
// check the answer.
CCanvas* CTracingManager::Canvas() const { return engine_ ? engine_->GetCanvas() : canvas_; }

void CTracingManager::Refresh() const {
  if (CCanvas* canvas = Canvas()) canvas->GetUpdater().InvalidateAll(1);
}

// A nonzero flag means set or perform, zero means query. Depending on id, b is a plain value or
// the address of the value to read or fill. Unknown ids, and actions sent as queries, answer 0.
int64_t CTracingManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)a;
  const bool set = flag != 0;
  switch (id) {
    case kLoadFromStream:
      return set ? static_cast<int64_t>(LoadImage(Param<gCStream>(b))) : 0;
    case kSetImage:
      if (set) SetImage(Param<CImage>(b));
      return 0;
    case kShown:
      // When setting, b up to 2 is a state (0 hide, 1 show, 2 toggle); anything larger is taken as
      // the address of an int32_t.
      if (!set) return definition_.visible != 0 ? 1 : 0;
      // The painting reader hands the stored value by pointer, the commands by value.
      return SetVisible(b <= 2 ? static_cast<uint32_t>(b)
                               : static_cast<uint32_t>(*Param<int32_t>(b) != 0 ? 1 : 0));
    case kImage:
      if (set) return 0;
      // The pointer is lent, through b if given and as the answer; the manager goes on owning the
      // image.
      if (b != 0) *Param<CImage*>(b) = image_;
      return static_cast<int64_t>(Ptr(image_));
    case kClearImage:
      if (set) SetImage(nullptr);
      return 0;
    case kAutoTrace:
    case kScaleMode:
    case kOpacity:
    case kScale:
    case kValue4:
    case kOffset:
    case kPath:
      if (b == 0) return 0;
      return set ? SetSetting(id, b) : GetSetting(id, b);
    case kDefinition:
      if (b == 0) return 0;
      if (!set) {
        CTracingImageDef* out = Param<CTracingImageDef>(b);
        *out = definition_;
        return 0;
      }
      // Setting a definition is more than a copy: it opens the file named in it, and the old
      // settings stay if that file cannot be used.
      return LoadByDefinition(*Param<CTracingImageDef>(b));
    case kConvertToPaint:
      return set ? static_cast<int64_t>(ConvertToPaint()) : 0;
    case kStartTransform: {
      if (!set) return 0;
      // No interactive transform during script states 3 to 8. Without an engine the state counts
      // as 0 and the transform may start.
      const uint32_t state = engine_ ? engine_->GetScriptManager().GetState() : 0;
      if (state >= kFirstPlaybackState && state <= kLastPlaybackState) return 0;
      return StartTransform();
    }
    default:
      return 0;
  }
}

int64_t CTracingManager::SetVisible(uint32_t state) {
  if (state == 2) {
    // Through the engine, so that the interface and the recorder hear the new state; the
    // toggle itself goes no further.
    (void)ForwardToEngine(kShown, Ptr(this), definition_.visible != 0 ? 0 : 1);
    return kStatusHandled;
  }
  const int32_t visible = state != 0 ? 1 : 0;
  // An unchanged state costs no repaint.
  if (visible == definition_.visible) return 0;
  definition_.visible = visible;
  Refresh();
  return 0;
}

int64_t CTracingManager::GetSetting(uint32_t id, uint64_t b) const {
  switch (id) {
    case kAutoTrace:
      *Param<int32_t>(b) = definition_.autoTrace;
      break;
    case kScaleMode:
      *Param<int32_t>(b) = definition_.scaleMode;
      break;
    case kOpacity:
      *Param<float>(b) = definition_.opacity;
      break;
    case kScale:
      *Param<float>(b) = definition_.scale;
      break;
    case kValue4:
      *Param<float>(b) = definition_.value4;
      break;
    case kOffset:
      *Param<IPoint>(b) = definition_.offset;
      break;
    // kPath: HandleMessage passes on only the seven setting ids, and the other six have their own
    // case.
    default:
      *Param<gCString>(b) = definition_.path;
      break;
  }
  return 0;
}

int64_t CTracingManager::SetSetting(uint32_t id, uint64_t b) {
  // The auto trace flag and the path do not alter how the image is drawn, so they are stored
  // without a notice or a repaint.
  if (id == kAutoTrace) {
    definition_.autoTrace = *Param<int32_t>(b);
    return 0;
  }
  if (id == kPath) {
    definition_.path = *Param<gCString>(b);
    return 0;
  }
  // Values from files and scripts: what is no number (or no mode) is refused before the
  // painting counts as changed.
  CTracingImageDef changed = definition_;
  bool taken = true;
  switch (id) {
    case kScaleMode:
      taken = changed.SetScaleMode(*Param<int32_t>(b));
      break;
    case kOpacity:
      taken = changed.SetOpacity(*Param<float>(b));
      break;
    case kScale:
      taken = changed.SetScale(*Param<float>(b));
      break;
    case kValue4:
      taken = changed.SetValue4(*Param<float>(b));
      break;
    // kOffset: whole numbers, so there is nothing to refuse.
    default:
      changed.offset = *Param<IPoint>(b);
      break;
  }
  if (!taken) return kStatusBadParameter;
  (void)ForwardToEngine(kModified, Ptr(this), 0);  // a notice
  // Stored after the notice, so definition_ still has the old values while kModified goes out.
  definition_ = changed;
  if (definition_.visible != 0) Refresh();
  return 0;
}

// Decodes the stream and offers the image through the engine instead of storing it directly.
// Success means that image_ is the new image by the time the call returns.
gCStatus CTracingManager::LoadImage(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCProgress progress(100, gCString(), 0);
  auto* image = new CImage();  // null on exhaustion, never a throw
  if (!image) return kStatusNoMemory;
  const gCStatus decoded = LoadImageFromStream(stream, image);
  (void)progress.SetFraction(0.3f);  // shown only
  // Lack of memory keeps its own status; other decoding failures, and images without pixels,
  // become kStatusReadWrite.
  if (decoded == kStatusNoMemory) {
    delete image;
    return kStatusNoMemory;
  }
  if (decoded != 0 || !image->IsAllocated() || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
    delete image;
    return kStatusReadWrite;
  }
  (void)progress.SetFraction(0.9f);  // shown only
  const int64_t answer = ForwardToEngine(kSetImage, Ptr(this), Ptr(image));
  // Whoever answers after the manager took it, the image is ours to delete only when nobody did.
  if (image_ != image) {
    delete image;
    // An answer of 0 from a route where nobody took the image must not look like success, so it
    // becomes kStatusFailure.
    return answer != 0 ? static_cast<gCStatus>(static_cast<uint32_t>(answer)) : kStatusFailure;
  }
  return kStatusOk;
}

void CTracingManager::SetImage(CImage* image) {
  // Without this test, setting the current image again would delete it and keep a dangling
  // pointer.
  if (image == image_) return;
  if (image_ && image_->GetPooled() == 0) delete image_;
  image_ = image;
  Refresh();
}

void CTracingManager::ClearImage() {
  if (image_ && image_->GetPooled() == 0) delete image_;
  image_ = nullptr;
  // SetImage(nullptr) leaves the path alone; here it goes with the image.
  definition_.path = gCString();
  Refresh();
}

uint32_t CTracingManager::SampleAtCanvas(const FPoint& p) const {
  CCanvas* canvas = Canvas();
  if (!image_ || definition_.autoTrace == 0 || !canvas) return 0;
  // llround has no defined result for NaN or infinity.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
  const TracingPixels image(image_);
  if (image.Empty()) return 0;
  const TracingMapping m = MapTracingToCanvas(definition_, canvas->GetWidth(), canvas->GetHeight(),
                                              image.width, image.height);
  // Image positions have 16 fractional bits: a step of 131072 is two image pixels for each canvas
  // pixel, so x = 10 with start 0 gives 1310720, column 20. The product is taken in double because
  // a float's 24 significant bits run out past column 255.
  const int64_t px = std::llround(static_cast<double>(m.x.step) * p.x) + m.x.start;
  const int64_t py = std::llround(static_cast<double>(m.y.step) * p.y) + m.y.start;
  // A tiled image has no last column: its neighbour is the next tile's first.
  if (m.wrap)
    return image.SampleWrapped(TracingWrap(px, TracingSpan(image.width)),
                               TracingWrap(py, TracingSpan(image.height)));
  // A sample also needs the neighbours to the right and below, so the last column and row give
  // nothing: in an image 100 wide, columns 0 to 98 answer.
  if (px < 0 || py < 0 || (px >> 16) >= image.width - 1 || (py >> 16) >= image.height - 1) return 0;
  return image.Sample(px, py);
}

gCStatus CTracingManager::SampleColour(uint32_t* colour, const IPoint& viewPoint) const {
  if (!colour) return kStatusBadParameter;
  *colour = 0;
  CCanvas* canvas = Canvas();
  // Nothing to sample is not a failure: the status is kStatusOk and the colour stays 0.
  if (!canvas || !image_ || definition_.autoTrace == 0) return kStatusOk;
  FPoint p{static_cast<float>(viewPoint.x), static_cast<float>(viewPoint.y)};
  canvas->ViewToCanvas(&p);
  *colour = SampleAtCanvas(p);
  return kStatusOk;
}

bool CTracingManager::SampleForTool(float canvasX, float canvasY, uint32_t* colour) const {
  if (!colour) return false;
  *colour = 0;
  CCanvas* canvas = image_ ? Canvas() : nullptr;
  if (!canvas || !std::isfinite(canvasX) || !std::isfinite(canvasY)) return false;
  // The negated comparisons below also catch a NaN, and the bound keeps the rounded values within
  // int32_t.
  const FPoint p = canvas->CanvasToView(FPoint{canvasX, canvasY});
  // Farther out than any view reaches: nothing under it.
  if (!(std::fabs(p.x) < 1.0e9f) || !(std::fabs(p.y) < 1.0e9f)) return false;
  const IPoint root = canvas->ViewToRoot(IPoint{RoundHalfAway(p.x), RoundHalfAway(p.y)});
  // A colour of 0 stands for "nothing here", so the tool gets false for it.
  return SampleColour(colour, root) == kStatusOk && *colour != 0;
}

gCStatus CTracingManager::PickColourAtCanvas(const FPoint& canvasPoint) {
  const uint32_t colour = SampleAtCanvas(canvasPoint);
  // Fully transparent pixels are not picked, which also covers the 0 that SampleAtCanvas gives
  // outside the image.
  if ((colour >> 24) == 0) return kStatusOk;
  // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF804020 gives about
  // 0.502, 0.251 and 0.125. The array is local, so the receiver has to take the values during the
  // call.
  float rgb[3] = {static_cast<float>((colour >> 16) & 255u) / 255.0f,
                  static_cast<float>((colour >> 8) & 255u) / 255.0f,
                  static_cast<float>(colour & 255u) / 255.0f};
  (void)ForwardToEngine(kSetCurrentColour, Ptr(this), Ptr(rgb));  // announced by the engine
  return kStatusOk;
}

gCStatus CTracingManager::PickColour(const IPoint& viewPoint) {
  CCanvas* canvas = Canvas();
  if (!canvas) return kStatusOk;
  FPoint p{static_cast<float>(viewPoint.x), static_cast<float>(viewPoint.y)};
  canvas->ViewToCanvas(&p);
  return PickColourAtCanvas(p);
}

bool CTracingManager::IsDrawn() const {
  CCanvas* canvas = Canvas();
  return image_ && definition_.visible != 0 && canvas && canvas->GetViewWidget();
}

gCStatus CTracingManager::LoadByDefinition(const CTracingImageDef& def) {
  const gCFRef file(def.path);
  if (def.path.IsEmpty() || !file.Exists()) return kStatusFileNotFound;
  gCFile stream;
  if (stream.OpenExisting(&file, FileAccessMode::kRead) != 0) return kStatusOpenFailed;
  if (!IsKnownImageFormat(&stream)) {
    (void)stream.Close();  // read only: nothing to lose
    return kStatusBadParameter;
  }
  // Taken over only once the file exists, opens and has a known format; an earlier return leaves
  // the old settings. The final kStatusOk does not say that the image was decoded.
  definition_ = def;
  // The interface shows its own failure.
  (void)GetEngineHost()->HandleCommand(CID_LoadTraceImageFromStream, Ptr(&stream), 0);
  (void)stream.Close();  // read only: nothing to lose
  return kStatusOk;
}

gCStatus CTracingManager::ConvertToPaint() {
  CCanvas* canvas = Canvas();
  if (!image_ || !canvas) return kStatusOk;
  (void)ForwardToEngine(kModified, Ptr(this), 0);  // a notice
  const gCStatus status = canvas->GetLayerManager().PaintTracingImage(
      image_, static_cast<uint32_t>(definition_.scaleMode), definition_.scale, &definition_.offset);
  // A failed painting sends no kRenderAgain.
  if (status != 0) return status;
  (void)ForwardToEngine(kRenderAgain, Ptr(this), 0);  // a notice
  return kStatusOk;
}

FPoint CTracingManager::CanvasCentre() const {
  CCanvas* canvas = Canvas();
  if (!canvas) return {};
  // Rounded to whole pixels: a width of 1001 gives 501. StartTransform adds this centre and
  // OnTransform subtracts it, so both must use the same rounding or the image would creep.
  return {static_cast<float>(RoundHalfAway(static_cast<float>(canvas->GetWidth()) / 2.0f)),
          static_cast<float>(RoundHalfAway(static_cast<float>(canvas->GetHeight()) / 2.0f))};
}

gCStatus CTracingManager::StartTransform() {
  const int32_t mode = definition_.scaleMode;
  // Only kNoScale and kTile use the scale and offset; the fitted modes leave nothing to drag. An
  // image that is hidden or fully transparent is not offered either.
  if ((mode != 3 && mode != 4) || !image_ || definition_.UsedOpacity() == 0.0f ||
      definition_.visible == 0 || !Canvas())
    return kStatusOk;
  XFormParams options;
  options.flags = kTracingXFormFlags;
  const float w = static_cast<float>(image_->GetWidth()) / 2.0f;
  const float h = static_cast<float>(image_->GetHeight()) / 2.0f;
  // The rectangle is centred on the origin, so the overlay's offset is the position of the image's
  // centre: 400 by 300 gives -200, -150, 200, 150.
  options.rect = {-w, -h, w, h};
  // The outline shows the scale the image is drawn at.
  options.scaleX = options.scaleY = definition_.UsedScale();
  options.rotation = 0.0f;
  const FPoint centre = CanvasCentre();
  // The stored offset counts from the canvas centre: 10 on a canvas 1000 wide becomes 510.
  options.offset = {static_cast<float>(definition_.offset.x) + centre.x,
                    static_cast<float>(definition_.offset.y) + centre.y};
  // The overlay keeps this as the callback's target, so the manager has to outlive the transform.
  return GetLayerTransformOverlay()->HandleInput(options, &CTracingManager::OnTransform, this, 0);
}

gCStatus CTracingManager::OnTransform(void* target, int32_t index, XFormParams* state,
                                      int32_t phase) {
  (void)index;
  auto* self = static_cast<CTracingManager*>(target);
  if (!self || !state) return kStatusOk;
  // Undoes the sum from StartTransform: 510 on a canvas 1000 wide is stored as 10 again.
  const FPoint centre = self->CanvasCentre();
  const float dx = state->offset.x - centre.x, dy = state->offset.y - centre.y;
  // The image has one scale, so the overlay's two are averaged: 1.0 and 2.0 give 1.5.
  const float scale = (state->scaleX + state->scaleY) / 2.0f;
  // The overlay's arithmetic can run away; what is no number leaves the image where it was.
  if (std::isfinite(dx) && std::isfinite(dy) && std::isfinite(scale) && std::fabs(dx) < 1.0e9f &&
      std::fabs(dy) < 1.0e9f) {
    const IPoint offset{RoundHalfAway(dx), RoundHalfAway(dy)};
    CTracingImageDef& def = self->definition_;
    if (offset.x != def.offset.x || offset.y != def.offset.y || scale != def.scale) {
      def.offset = offset;
      (void)def.SetScale(scale);  // finite: taken
      self->Refresh();
    }
  }
  // Recorded once, on confirmation, and after the update above, so the script gets the final
  // placement. If the last values were refused, the last accepted ones are recorded.
  if (phase == kXFormConfirm) self->RecordTransform();
  return kStatusOk;
}

// The definition, not the overlay's two scales: playback sets the one scale the image keeps.
void CTracingManager::RecordTransform() const {
  if (!engine_) return;
  EngineScriptManager& script = engine_->GetScriptManager();
  // Only while recording; in playback the transform would otherwise be written out again.
  if (script.GetState() != kTracingManagerScriptRecording) return;
  script.RecordTracingXForm(definition_.offset, definition_.scale);
}
