#pragma once
#include <cstdint>

#include "engine/backbone/tracing/CTracingImageDef.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CDWXBackbone;
class CImNav;
class CImage;
class gCStream;
struct XFormParams;

// Messages of the tracing image.
namespace tracingmsg {
inline constexpr uint32_t kLoadFromStream = 0xFF000027;  // b: gCStream*
inline constexpr uint32_t kSetImage = 0xFF000028;        // b: CImage*, handed over (null clears)
inline constexpr uint32_t kShown = 0xFF000029;           // get: answers 1/0; set: b 0, 1 or 2
inline constexpr uint32_t kAutoTrace = 0xFF00002A;       // b: i32*
inline constexpr uint32_t kImage = 0xFF00002B;           // get; b: CImage**
inline constexpr uint32_t kClearImage = 0xFF00002C;
inline constexpr uint32_t kScaleMode = 0xFF00002D;   // b: i32*
inline constexpr uint32_t kOpacity = 0xFF00002E;     // b: f32*
inline constexpr uint32_t kScale = 0xFF00002F;       // b: f32*
inline constexpr uint32_t kValue4 = 0xFF000030;      // b: f32*
inline constexpr uint32_t kOffset = 0xFF000031;      // b: IPoint*
inline constexpr uint32_t kPath = 0xFF000032;        // b: gCString*
inline constexpr uint32_t kDefinition = 0xFF000033;  // b: CTracingImageDef*
inline constexpr uint32_t kConvertToPaint = 0xFF000038;
inline constexpr uint32_t kStartTransform = 0xFF00113A;
// What the tracing image sends the engine.
inline constexpr uint32_t kModified = 0xFF00000D;
inline constexpr uint32_t kRenderAgain = 0xFF001001;
inline constexpr uint32_t kSetCurrentColour = 0xFF001175;  // b: three f32 0..1
}  // namespace tracingmsg

// The interface command that loads the tracing image from an open image file.
inline constexpr uint32_t CID_LoadTraceImageFromStream = 0xB2DFA1DC;

// The flags the overlay is started with: move, scale, and no announcement of the begin.
inline constexpr uint32_t kTracingXFormFlags = 0x85;

// The tracing image: a picture laid faintly over the canvas view as a guide, and a source of
// colour for the tools while auto trace is on. It is never part of the painting's pixels. The
// engine owns one and hands it the canvas's tracing hook; its messages arrive through the
// canvas's part of the engine's chain. DrawOverlay and DrawOverlayTransformed run on the view's
// worker bands while the main thread waits, and only read; everything else is main thread.
class CTracingManager : public gCCmdTarget {
 public:
  // engine: whose canvas, script recorder and overlay it works with; null in a program
  // without one (then there is no canvas).
  explicit CTracingManager(CDWXBackbone* engine);
  ~CTracingManager() override;
  CTracingManager(const CTracingManager&) = delete;
  CTracingManager& operator=(const CTracingManager&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Decodes an image file and hands the image to the engine (0xFF000028), which reaches
  // SetImage. kStatusBadParameter without a stream, kStatusNoMemory, kStatusReadWrite for a
  // file that gives no image; the image is deleted on every failure.
  gCStatus LoadImage(gCStream* stream);
  // Takes the image (null clears); the old one is deleted unless a pool holds it.
  void SetImage(CImage* image);
  // As SetImage(null), and the path is forgotten. The painting reader calls it first.
  void ClearImage();

  // The ARGB colour under a point of the main window (root coordinates): 0 without an image,
  // with auto trace off, or off the image.
  gCStatus SampleColour(uint32_t* colour, const IPoint& viewPoint) const;
  // The same under a canvas point.
  uint32_t SampleAtCanvas(const FPoint& canvasPoint) const;
  // Sets the current colour from the sample when it is not transparent.
  gCStatus PickColour(const IPoint& viewPoint);
  // What the tools ask: the colour under a canvas point taken to the nearest view pixel, as
  // the pointer would give it; false without a colour there.
  bool SampleForTool(float canvasX, float canvasY, uint32_t* colour) const;
  gCStatus PickColourAtCanvas(const FPoint& canvasPoint);

  // Whether the band renderers have anything to draw: a view, an image and the image shown.
  bool IsDrawn() const;
  // One band of the view image. rect: the band relative to the canvas's view rectangle for
  // the unturned view, in view-image coordinates for the turned one; target: the band's rows.
  // kStatusNoMemory when the image has no pixels, else kStatusOk.
  gCStatus DrawOverlay(const IRect& rect, const CImNav& target) const;
  gCStatus DrawOverlayTransformed(const IRect& rect, const CImNav& target) const;

  // Loads the image named by a definition (0xFF000033): kStatusFileNotFound, kStatusOpenFailed,
  // kStatusBadParameter for a file that is no image; else the definition is taken and the
  // interface's CID_LoadTraceImageFromStream runs with the open file.
  gCStatus LoadByDefinition(const CTracingImageDef& def);

  // The transform overlay over the image, in the scaled modes only.
  gCStatus StartTransform();
  static gCStatus OnTransform(void* target, int32_t index, XFormParams* state, int32_t phase);

  // The canvas of a manager without an engine (the engine's own follows its canvas).
  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }

  const CTracingImageDef& GetDefinition() const { return definition_; }
  CTracingImageDef& Definition() { return definition_; }
  CImage* GetImage() const { return image_; }
  IPoint GetOffset() const { return definition_.offset; }
  gCString GetPath() const { return definition_.path; }

 private:
  CCanvas* Canvas() const;
  // The view repainted from the canvas's view rectangle.
  void Refresh() const;
  int64_t SetVisible(uint32_t state);
  // A setting row: the painting marked modified, the value stored, the view refreshed.
  int64_t SetSetting(uint32_t id, uint64_t b);
  int64_t GetSetting(uint32_t id, uint64_t b) const;
  gCStatus ConvertToPaint();
  // The canvas's centre in whole pixels, as the overlay's position is measured from it.
  FPoint CanvasCentre() const;
  void RecordTransform() const;

  CDWXBackbone* engine_;
  CCanvas* canvas_ = nullptr;
  CImage* image_ = nullptr;
  CTracingImageDef definition_;
};
