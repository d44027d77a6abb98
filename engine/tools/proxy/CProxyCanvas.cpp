/*
 * Paints a tool's sample stroke or a crayon swatch into layer 0 of a small canvas, renders it and
 * shows it through the shape of a view's image. AttachView sets the canvas up at the view's size
 * and installs DrawCallback, which blends the rendered picture into the window. PaintPreview and
 * PaintPreviewAlt both clear the layer through SetUpProject, wrap it in a PreviewTarget and feed a
 * tool a fixed schedule of pen samples. The tool host and the backdrop are held by scope objects,
 * which undo their changes in reverse order of declaration.
 */
#include "engine/tools/proxy/CProxyCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/PreviewValues.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/proxy/PreviewToolHost.h"
#include "framework/image/CImNav.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"

namespace {

constexpr char16_t kSetUpFailedText[] = u"CProxyCanvas Failed to set up a new project.";
constexpr int32_t kScheduleCount = 9;
// Positions in hundredths of the planned stroke. kScheduleFactor holds the share of full pressure
// at the same index, so both arrays must keep the same length and order. Pressure holds up to 20,
// then tapers: at 50 a full pressure of 0.95 becomes 0.76.
constexpr float kScheduleT[kScheduleCount] = {3, 7, 15, 20, 50, 77, 94, 98, 100};
constexpr float kScheduleFactor[kScheduleCount] = {1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.25f, 0.1f};
// The clock is read between pen samples, so a single slow pen call can still run past this limit.
constexpr uint32_t kPreviewBudgetMs = 1000;
constexpr uint8_t kEraserGroundAlpha = 0x6E;
// The sine in SetUpProject spans half a wave over a literal 30.0 rows, so the two must change
// together.
constexpr int32_t kKnifeRidgeRows = 30;
// Both ends are inclusive, so the band is 20 rows high.
constexpr int32_t kKnifeBandTop = 20;
constexpr int32_t kKnifeBandBottom = 39;

// Only the address travels in a message, so what it points at has to live until the call returns.
// HandleMessage turns such a value back into a pointer through uintptr_t as well.
uint64_t AsParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Rounds half away from zero, as the previews' settings are read.
int32_t RoundSetting(float v) { return static_cast<int32_t>(v > 0.0f ? v + 0.5f : v - 0.5f); }

// Each of red, green and blue darkened by c - ((161 c + 127) >> 8); black stays black.
uint32_t EraserGround(uint32_t colour) {
  // The alpha of the incoming colour is ignored; the ground has its own.
  uint32_t out = static_cast<uint32_t>(kEraserGroundAlpha) << 24;
  if ((colour & 0x00FFFFFFu) == 0) return out;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = (colour >> shift) & 255u;
    // The subtracted part is about 161/256 of c and never exceeds it, so the result cannot wrap.
    // The default 0xFF6070A0 becomes 0x6E242A3B: 0x60 is 96, less 60, which leaves 36.
    out |= (c - ((161u * c + 127u) >> 8)) << shift;
  }
  return out;
}

// The engine's current colour and metallic value, set for a preview that a tool the factory
// cannot copy paints itself, and put back afterwards.
class EngineColourScope {
 public:
  // The old colour and metallic value are read before anything is sent; the other way round, the
  // preview's own values would be saved and later put back.
  EngineColourScope(gCCmdTarget* sender, uint32_t colour) : sender_(sender) {
    GetLayerEngineHost()->GetColour(0, &saved_);
    metallic_ = GetLayerEngineHost()->GetMetallicValue();
    Send((colour >> 16) & 255u, (colour >> 8) & 255u, colour & 255u, 0.0f);
  }
  ~EngineColourScope() {
    float rgb[3] = {saved_.red, saved_.green, saved_.blue};
    (void)sender_->ForwardToEngine(kMsgSetCurrentColour, AsParam(sender_), AsParam(rgb));
    float metallic = std::clamp(metallic_, 0.0f, 1.0f);
    (void)sender_->ForwardToEngine(kMsgSetMetallic, AsParam(sender_), AsParam(&metallic));
  }
  EngineColourScope(const EngineColourScope&) = delete;
  EngineColourScope& operator=(const EngineColourScope&) = delete;

 private:
  void Send(uint32_t r, uint32_t g, uint32_t b, float metallic) {
    // The engine takes each channel as a float from 0 to 1, so 255 becomes 1.0.
    float rgb[3] = {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                    static_cast<float>(b) / 255.0f};
    (void)sender_->ForwardToEngine(kMsgSetCurrentColour, AsParam(sender_), AsParam(rgb));
    (void)sender_->ForwardToEngine(kMsgSetMetallic, AsParam(sender_), AsParam(&metallic));
  }

  gCCmdTarget* sender_;
  CColourValue saved_;
  float metallic_ = 0.0f;
};

// The main window's backdrop presents nothing while a preview paints.
class HoldMainBackdrop {
 public:
  HoldMainBackdrop() : backdrop_(GetMainRootBackdrop()) {
    if (backdrop_) backdrop_->SuspendUpdate(1);
  }
  ~HoldMainBackdrop() { Release(); }
  HoldMainBackdrop(const HoldMainBackdrop&) = delete;
  HoldMainBackdrop& operator=(const HoldMainBackdrop&) = delete;
  // Clearing the pointer makes a second call do nothing, so PaintPreview can let go early and the
  // destructor still covers its failing paths.
  void Release() {
    if (backdrop_) backdrop_->SuspendUpdate(0);
    backdrop_ = nullptr;
  }

 private:
  CBackdrop* backdrop_;
};

// The renderer's lighting switch, put back as it was.
class LightingScope {
 public:
  // Without a renderer the scope holds null and its destructor does nothing.
  LightingScope()
      : renderer_(GetCanvasRenderer()), lighting_(renderer_ ? renderer_->GetLighting() : 0) {}
  ~LightingScope() {
    // Set only when it differs, so an unchanged switch causes no extra call.
    if (renderer_ && renderer_->GetLighting() != lighting_) renderer_->SetLighting(lighting_);
  }
  LightingScope(const LightingScope&) = delete;
  LightingScope& operator=(const LightingScope&) = delete;

 private:
  CanvasRenderer* renderer_;
  uint32_t lighting_;
};

// The stroke target over layer 0, its grain and cells held for the stroke.
class PreviewTarget {
 public:
  // The grain is the layer's own paper, else the layer manager's, else the canvas's. A swatch that
  // falls to the last of these gets strength 0, so it passes no paper depth to the tool.
  PreviewTarget(CProxyCanvas& canvas, CLayer* layer, bool swatch) {
    cells_ = std::make_unique<CPaintCellNav>(&layer->Cells(), nullptr);
    const CImage8* grain = layer->GetPaperImage();
    if (!grain) grain = canvas.GetLayerManager().GetPaperImage();
    const bool fallback = grain == nullptr;
    if (fallback) grain = &canvas.GetPaperImage();
    paper_ = std::make_unique<CImNav8>(const_cast<CImage8*>(grain));
    target.layer = layer;
    target.cells = cells_.get();
    target.paper = paper_.get();
    // Depth is passed in 512ths: 0.5 becomes 256.
    target.paperStrength = swatch && fallback ? 0 : RoundSetting(layer->GetPaperDepth() * 512.0f);
    // The inverse scale has 16 fraction bits, so 65536 means one to one and a scale of 2 gives
    // 32768. The tool preview keeps one to one whatever the layer's paper scale is.
    target.inversePaperScale =
        swatch ? RoundSetting(65536.0f / SliderToScale(layer->GetPaperScale())) : 65536;
    target.paperOffsetX = RoundSetting(layer->GetPaperOffset().x);
    target.paperOffsetY = RoundSetting(layer->GetPaperOffset().y);
  }
  // To be checked before painting: an unlocked paper image is reported as out of memory, otherwise
  // the cells' own status counts.
  gCStatus Status() const { return paper_->IsLocked() ? cells_->GetStatus() : kStatusNoMemory; }
  // Holds bare pointers into the two members below, so it must not be used after this object is
  // gone.
  StrokeTarget target;

 private:
  std::unique_ptr<CPaintCellNav> cells_;
  std::unique_ptr<CImNav8> paper_;
};

PenState PreviewSample(float x, float y, float pressure) {
  PenState pen;
  pen.x = x;
  pen.y = y;
  pen.pressure = pressure;
  pen.tilt = 1.0f;
  pen.azimuth = 0.0f;
  pen.state = 0;
  pen.twist = 0.0f;
  pen.tangentPressure = 1.0f;
  return pen;
}

}  // namespace

CProxyCanvas::CProxyCanvas() { SetCanvasKind(kCanvasPreview); }

CProxyCanvas::~CProxyCanvas() = default;

gCStatus CProxyCanvas::RenderRows(uint32_t whole) {
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (!renderer || !GetDisplayImage()) return kStatusOk;
  return renderer->RenderTiles(GetDisplayImage(), this, whole, 0, kRenderAllLayers, nullptr, 0);
}

int64_t CProxyCanvas::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  switch (id) {
    case kMsgSetUpProject: {
      auto* painting = reinterpret_cast<CProjectInfo*>(static_cast<uintptr_t>(b));
      const gCStatus status = SetUp(painting);
      if (status != 0) {
        if (CAppBase* app = GetApp())
          (void)app->ShowErrorMessage(status, gCString(kSetUpFailedText));
      }
      return status;
    }
    case kMsgSelectTool:
      // The tool is followed only while the canvas is of the preview kind, which the constructor
      // sets; with another kind the notice is answered and ignored.
      if (GetCanvasKind() == kCanvasPreview) SetCurrentTool(GetLayerEngineHost()->GetCurrentTool());
      return 0;
    case kMsgToolDeselected:
      if (GetCanvasKind() == kCanvasPreview) SetCurrentTool(nullptr);
      return 0;
    case kMsgRenderAgain: {
      CWidget* view = GetViewWidget();
      if (!GetDisplayImage() || !view || !GetCanvasRenderer()) return 0;
      // Declared after the early return, so it wraps the rendering alone, and a failed render
      // still gets the lighting back.
      const LightingScope lighting;
      const gCStatus status = RenderRows(1);
      if (status != 0) return status;
      view->InvalidateContent(1);
      return 0;
    }
    default:
      return 0;
  }
}

gCStatus CProxyCanvas::AttachView(CWidget* view) {
  if (!view) return kStatusBadParameter;
  CProjectInfo painting;
  // A negative view size counts as 0, since the cast to unsigned would turn it into a huge one.
  painting.width = static_cast<uint32_t>(std::max(view->GetWidth(), 0));
  painting.height = static_cast<uint32_t>(std::max(view->GetHeight(), 0));
  const gCStatus status = SetUp(&painting);
  // kStatusHandled counts as success here. A real failure returns before the view is adopted or
  // given the callback.
  if (status != 0 && status != kStatusHandled) return status;
  AdoptView(view);
  // The view keeps a bare pointer to this proxy as the callback's context, so it must not draw
  // through it once the proxy is destroyed.
  view->SetDrawCallback(&CProxyCanvas::DrawCallback, this);
  if (GetDisplayImage() && GetCanvasRenderer()) {
    const gCStatus rendered = RenderRows(1);
    if (rendered != 0) return rendered;
  }
  view->InvalidateContent(0);
  return kStatusOk;
}

gCStatus CProxyCanvas::LayerManagerCall(PaperSettings* record, int32_t set) {
  // Lives until the base call has returned, so a lighting change made inside it is undone.
  const LightingScope lighting;
  return CCanvas::LayerManagerCall(record, set);
}

// Mixes the rendered picture into the target pixel by pixel, weighted by the alpha of the widget's
// image. Until there is a display image the widget draws its own content.
gCStatus CProxyCanvas::DrawCallback(void* context, CWidget* widget, const IRect& clip,
                                    CImage* target, uint32_t opacity, BlendContext& blend) {
  auto* proxy = static_cast<CProxyCanvas*>(context);
  CImage* display = proxy->GetDisplayImage();
  if (!display) return widget->DrawContent(clip, target, opacity, blend);
  auto* imageWidget = dynamic_cast<CImWidget*>(widget);
  CImage* shape = imageWidget ? imageWidget->GetImage() : nullptr;
  if (!shape || !target) return kStatusNoMemory;
  CImNav to(target, &clip);
  CImNav from(display, &clip);
  CImNav mask(shape, &clip);
  if (!to.IsLocked() || !from.IsLocked() || !mask.IsLocked()) return kStatusNoMemory;
  // The three images may differ in size, so only the area they all cover is walked.
  const int32_t w = std::min({to.GetWidth(), from.GetWidth(), mask.GetWidth()});
  const int32_t h = std::min({to.GetHeight(), from.GetHeight(), mask.GetHeight()});
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = to.Row(y);
    const uint32_t* s = from.Row(y);
    const uint32_t* m = mask.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = m[x] >> 24;
      if (a == 0) continue;
      if (a == 255) {
        // Full coverage copies the whole word, alpha included; partial coverage below keeps the
        // target's alpha.
        d[x] = s[x];
        continue;
      }
      if ((d[x] & 0x00FFFFFFu) == (s[x] & 0x00FFFFFFu)) continue;
      // Scales alpha by about 257/255 so that a shift by 8 can stand in for a division by 255: 128
      // gives 129 and 254 gives 255. The product stays within 32 bits.
      const uint32_t weight = (a * 4227199u) >> 22;
      uint32_t out = d[x] & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (s[x] >> shift) & 255u, dc = (d[x] >> shift) & 255u;
        // The difference is taken as a magnitude, because the unsigned subtraction would wrap when
        // the target is brighter. From 0 towards 200 at weight 129 the step is 101.
        const uint32_t step = ((sc > dc ? sc - dc : dc - sc) * weight + 127u) >> 8;
        out |= (sc >= dc ? dc + step : dc - step) << shift;
      }
      d[x] = out;
    }
  }
  return kStatusOk;
}

gCStatus CProxyCanvas::SetUpProject() {
  auto* layer = dynamic_cast<CLayer*>(GetLayer(0));
  if (!layer) return kStatusOk;
  // Earlier strokes go first, so a tool that needs no ground starts on an empty layer.
  layer->Cells().FreeTiles();
  const IRect bounds = layer->Cells().GetBounds();
  {
    // The enclosing block ends the nav's life before the rows are rendered.
    CPaintCellNav nav(&layer->Cells(), &bounds);
    CanvasTool* tool = GetCurrentTool();
    const uint32_t c = previewColour_ & 0x00FFFFFFu;
    if (tool && tool->GetToolId() == kToolEraser) {
      // An eraser needs something to remove, so every cell gets the darkened ground.
      const PaintCell ground{EraserGround(previewColour_), 0, 0, 0};
      nav.Fill(&ground);
    } else if (tool && tool->GetToolId() == kToolPaletteKnife) {
      // A shape of 2 or more gets a flat band of colour, a lower one a rounded ridge of paint.
      const int32_t shape = RoundSetting(tool->GetProperty(kKnifeShapeProperty));
      const int32_t width = nav.GetWidth();
      if (shape >= 2) {
        for (int32_t row = kKnifeBandTop; row <= kKnifeBandBottom && row < nav.GetHeight(); ++row) {
          // The first and last rows are half transparent, which softens the band's edges.
          const uint32_t alpha = row == kKnifeBandTop || row == kKnifeBandBottom ? 0x80u : 0xFFu;
          for (int32_t x = 0; x < width; ++x) {
            nav.MoveTo(x, row);
            if (PaintCell* cell = nav.Step(true)) cell->colour = alpha << 24 | c;
          }
        }
      } else {
        for (int32_t row = 0; row < kKnifeRidgeRows && row < nav.GetHeight(); ++row) {
          // Half a sine wave across the rows: 0 at row 0, 8 at row 5, the peak of 16 at row 15 and
          // 2 at row 29.
          const auto amount = static_cast<uint16_t>(
              RoundSetting(16.0f * static_cast<float>(std::sin(row * 3.14159265358979 / 30.0))));
          for (int32_t x = 0; x < width; ++x) {
            nav.MoveTo(x, row);
            // A cell that cannot be had is skipped, which leaves a gap but no error.
            if (PaintCell* cell = nav.Step(true)) {
              cell->colour = 0xFF000000u | c;
              cell->amount = amount;
              cell->surface = 0xFF;
            }
          }
        }
      }
    }
  }
  CWidget* view = GetViewWidget();
  if (GetCanvasRenderer() && GetDisplayImage() && view) {
    (void)RenderRows(1);  // the picture only; the preview paints over it again
    view->InvalidateContent(0);
  }
  return kStatusOk;
}

gCStatus CProxyCanvas::PaintPreview(uint32_t update) {
  SetLastPressure(0.0f);
  auto* layer = dynamic_cast<CLayer*>(GetLayer(0));
  if (!layer) return kStatusOk;
  (void)SetUpProject();  // always kStatusOk
  CanvasTool* current = GetCurrentTool();
  if (!current || !current->HasProperty(kPreviewSizeProperty)) return kStatusOk;
  // Full pressure follows the tool's weight and is capped before 0.2 is added: a weight of 0.5
  // gives 0.75 and then 0.95.
  const float s = std::min(1.5f * current->GetWeight(), 1.0f);
  const float s2 = s + 0.2f;
  PreviewTarget stroke(*this, layer, false);
  if (stroke.Status() != 0) return kStatusNoMemory;

  // The painting's tool is pictured by a copy of it in the preview's colour: the tool itself,
  // its next stroke and the engine's colour stay as they are (a tool the factory cannot copy
  // paints the preview itself, and is put back).
  const std::unique_ptr<CToolBase> copy = CopyToolForPreview(current);
  // From here on all calls go to this tool, so with a copy the state saved, changed and restored
  // below is the copy's.
  CanvasTool* tool = copy ? static_cast<CanvasTool*>(copy.get()) : current;
  const uint32_t id = tool->GetToolId();
  const uint32_t c = id == kToolPencil ? 0xFF000000u : previewColour_;
  PreviewToolHost previewHost(GetToolEngineHost(), c);
  // Declared after previewHost so that it is destroyed first; otherwise the tools would be left
  // asking a host that no longer exists.
  std::unique_ptr<ToolHostScope> hosted;
  if (copy) hosted = std::make_unique<ToolHostScope>(&previewHost);

  // Everything the preview changes is put back on every path, a failing pen included.
  const LightingScope lighting;
  PreviewPainting = 1;
  struct PreviewFlag {
    ~PreviewFlag() { PreviewPainting = 0; }
  } flag;
  // Must come before the first sample, whose pressure already passes through ApplyCurveBias.
  SetCurveBias(tool->GetWeight());
  HoldMainBackdrop hold;
  ToolStrokeState saved;
  tool->SaveStrokeState(&saved);
  struct ToolScope {
    CanvasTool* tool;
    ToolStrokeState state;
    ~ToolScope() { tool->RestoreStrokeState(state); }
  } toolScope{tool, saved};
  // These fields are cleared in the state that is put back too, so the tool does not return with
  // travel or smoothing left from an earlier stroke.
  toolScope.state.lastButtons = 0;
  toolScope.state.travelled = 0.0f;
  toolScope.state.smoothingPrimed = 0;
  toolScope.state.stepPosition = 0.0f;
  toolScope.state.stepDistance = 0.0f;
  toolScope.state.strokeLength = 0.0f;
  // Built from the cleared state; the mode and counter values set here last only for the preview,
  // since toolScope restores the state without them.
  ToolStrokeState prepared = toolScope.state;
  prepared.modes[0] = id == kToolPencil ? 1u : 0u;
  prepared.modes[1] = 0;
  prepared.strokeCounters[0] = 1;
  prepared.strokeCounters[1] = 0;
  tool->RestoreStrokeState(prepared);
  std::unique_ptr<EngineColourScope> colour;
  if (!copy) colour = std::make_unique<EngineColourScope>(this, c);
  const bool text = id == kToolText;
  struct HeadScope {
    CanvasTool* tool;
    gCCmdTarget* canvas;
    bool active;
    ~HeadScope() {
      if (active) (void)tool->HandleMessage(kMsgHeadDirty, AsParam(canvas), 0, 0);
    }
  } head{tool, this, !text && !copy};
  // Passes the preview's colour. When the original tool paints, HeadScope sends the notice again
  // with 0 at the end.
  if (!text) (void)tool->HandleMessage(kMsgHeadDirty, AsParam(this), c, 0);  // a notice

  const auto w = static_cast<float>(GetWidth());
  const bool knife = id == kToolPaletteKnife;
  // The length is the drop in pixels from t = 0 to t = 100. With a width of 300, most tools run
  // from (234, 30) to (-6, 270), the ink pen to (114, 150), and the knife from about (200, 0) to
  // (110, 180).
  const float length = id == kToolInkPen ? 120.0f : (knife ? 180.0f : 240.0f);
  const float x0 = knife ? 0.667f * w : 0.78f * w;
  const float y0 = knife ? 0.0f : 30.0f;
  const float dx = ((knife ? 0.3f * w : 0.0f) - length) / 100.0f;
  const float dy = length / 100.0f;
  const auto at = [&](float t, float pressure) {
    return PreviewSample(x0 + t * dx, y0 + t * dy, ApplyCurveBias(pressure));
  };
  PenState pen = at(0.0f, s2);
  gCStatus status = tool->PenDown(this, &stroke.target, &pen);
  if (status == 0) status = tool->PenMove(this, &stroke.target, &pen, 0);
  // The budget counts from here, so the pen-down and the first move are not part of it.
  TakePreviewStartTime();
  bool timedOut = false;
  for (int32_t i = 0; i < kScheduleCount && status == 0; ++i) {
    if (PreviewElapsedMilliseconds() > kPreviewBudgetMs) {
      // Running out of time is not an error: the stroke is still ended with a pen-up and rendered,
      // and the UI hears of it in the final notice.
      timedOut = true;
      break;
    }
    pen = at(kScheduleT[i], s2 * kScheduleFactor[i]);
    status = tool->PenMove(this, &stroke.target, &pen, 0);
  }
  if (status == 0) {
    const float g = tool->GetScaledSize();
    // Sizes above 1 carry the stroke on past its planned end: at 1.5, e is 400, so moves follow at
    // 502 and 503 and the pen lifts at 504. Smaller sizes lift at 102.
    const float e = g > 1.0f ? (g - 1.0f) * 800.0f : 0.0f;
    if (g > 1.0f) {
      for (const float t : {e + 102.0f, e + 103.0f}) {
        if (status != 0) break;
        if (PreviewElapsedMilliseconds() > kPreviewBudgetMs) {
          timedOut = true;
          continue;
        }
        pen = at(t, 0.1f * s2);
        status = tool->PenMove(this, &stroke.target, &pen, 0);
      }
    }
    pen = at(g > 1.0f ? e + 104.0f : 102.0f, 0.1f * s2);
    if (status == 0) status = tool->PenUp(this, &stroke.target, &pen);
  }
  // After a failed pen call no pen-up is sent; the scopes alone clean up.
  if (status != 0) return status;
  // The dirty rows are enough, since SetUpProject has already asked for a full render.
  status = RenderRows(0);
  if (status != 0) return status;
  // Let go before the view is invalidated, so the main window can present the new picture. The
  // other scopes stay in force until the function returns, the notice to the UI included.
  hold.Release();
  if (CWidget* view = GetViewWidget()) view->InvalidateContent(update);
  (void)ForwardToUI(kMsgPreviewPainted, AsParam(this), timedOut ? 1 : 0);  // a notice
  return kStatusOk;
}

// Runs the same schedule as PaintPreview but with no time limit, and leaves repainting the view to
// the caller.
gCStatus CProxyCanvas::PaintPreviewAlt(const FPoint* start, const uint32_t* colour) {
  if (!start || !colour) return kStatusBadParameter;
  SetLastPressure(0.0f);
  auto* layer = dynamic_cast<CLayer*>(GetLayer(0));
  if (!layer) return kStatusOk;
  (void)SetUpProject();  // always kStatusOk
  CToolBase* made = nullptr;
  gCStatus status = MakeTool(kToolCrayon, &made);
  if (status != 0) return status;
  // Takes ownership at once, so each return below frees the crayon.
  const std::unique_ptr<CToolBase> crayon(made);
  crayon->SetScaledSize(0.5f, 1.0f);
  crayon->InvalidateHead();
  if ((status = crayon->InstallModifiers()) != 0) return status;
  crayon->InvalidateHead();
  const float s = std::min(1.5f * crayon->GetWeight(), 1.0f);
  PreviewTarget stroke(*this, layer, true);
  if (stroke.Status() != 0) return kStatusNoMemory;
  SetCurveBias(crayon->GetWeight());
  HoldMainBackdrop hold;
  const float x0 = start->x, y0 = start->y;
  const float dx = -0.58f;
  // At t = 100 the stroke is 50 rows below the bottom edge and 58 columns left of the start. With
  // a height of 100 and y0 of 10, dy is 1.4 and the stroke reaches row 150.
  const float dy = (static_cast<float>(GetHeight()) + 50.0f - y0) / 100.0f;
  // The crayon is the proxy's own: it takes its colour from a host of its own, and the engine's
  // colour, which the painting's tools and a script being recorded hear of, stays.
  PreviewToolHost swatchHost(GetToolEngineHost(), *colour);
  // Declared after swatchHost and the crayon, so the former host is back before either is
  // destroyed.
  const ToolHostScope hosted(&swatchHost);
  (void)crayon->HandleMessage(kMsgHeadDirty, AsParam(this), *colour, 0);  // a notice
  crayon->ResetStrokeState();
  const auto at = [&](float t, float pressure) {
    return PreviewSample(x0 + t * dx, y0 + t * dy, ApplyCurveBias(pressure));
  };
  PenState pen = at(0.0f, s);
  status = crayon->PenDown(this, &stroke.target, &pen);
  if (status == 0) status = crayon->PenMove(this, &stroke.target, &pen, 0);
  for (int32_t i = 0; i < kScheduleCount && status == 0; ++i) {
    pen = at(kScheduleT[i], s * kScheduleFactor[i]);
    status = crayon->PenMove(this, &stroke.target, &pen, 0);
  }
  pen = at(102.0f, 0.1f * s);
  if (status == 0) status = crayon->PenUp(this, &stroke.target, &pen);
  if (status == 0 && GetCanvasRenderer()) status = RenderRows(1);
  return status;
}

gCStatus CProxyCanvas::CopyImage(const FPoint* start, CImage* out, const uint32_t* colour) {
  if (!out || !colour) return kStatusBadParameter;
  // Read before painting, so a change to the caller's word during the stroke has no effect.
  const uint32_t copy = *colour;
  // A null start is refused in this call. If layer 0 is not a CLayer it succeeds without painting,
  // and the picture is copied as it stands.
  const gCStatus status = PaintPreviewAlt(start, &copy);
  if (status != 0) return status;
  CImage* display = GetDisplayImage();
  if (!display) return kStatusInvalidObject;
  // The caller's image is created anew only when its size differs.
  if (out->GetWidth() != display->GetWidth() || out->GetHeight() != display->GetHeight()) {
    const gCStatus sized = out->Create(display->GetWidth(), display->GetHeight());
    if (sized != 0) return sized;
  }
  return ConvertImage(out, display);
}

gCStatus CProxyCanvas::Invalidate(IRect* rect) {
  if (!rect) return kStatusOk;
  {
    // The inner block puts the lighting back before the view is told to repaint.
    const LightingScope lighting;
    (void)RenderRows(0);  // the view shows what there is
  }
  // Changes the caller's rectangle, so passing the same one again widens it further.
  rect->right += 1;
  rect->bottom += 1;
  if (CWidget* view = GetViewWidget()) view->InvalidateRect(*rect, 1);
  return kStatusOk;
}
