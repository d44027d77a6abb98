#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// How the tracing image is laid onto the canvas.
enum class TracingScaleMode : int32_t {
  kFit = 0,         // stretched to the canvas in each direction
  kInsideFit = 1,   // uniform, the whole image inside the canvas, centred
  kOutsideFit = 2,  // uniform, the canvas covered, centred
  kNoScale = 3,     // scale and offset, centred on the canvas
  kTile = 4,        // as kNoScale, repeated in both directions
};
inline constexpr int32_t kLastTracingScaleMode = 4;

// The used range of the tracing scale: canvas pixels per image pixel.
inline constexpr float kTracingMinScale = 0.1f;
inline constexpr float kTracingMaxScale = 10.0f;

// The settings of a tracing image, also kept by the toolbox. The real values arrive from files
// and scripts as any float: the setters refuse what is no finite number (false, nothing kept),
// so drawing and sampling never meet a NaN; the opacity and scale are held to their ranges
// where they are used.
class CTracingImageDef : public gCBaseObject {
 public:
  virtual ~CTracingImageDef() = default;

  int32_t visible = 0;
  int32_t autoTrace = 1;
  int32_t scaleMode = 1;
  float opacity = 0.4f;
  float value4 = 0.0f;
  float scale = 0.5f;
  IPoint offset;
  gCString path;

  bool SetOpacity(float value);
  bool SetValue4(float value);
  bool SetScale(float value);
  // Only the five modes.
  bool SetScaleMode(int32_t mode);

  // 0 to 1.
  float UsedOpacity() const;
  // 0.1 to 10.
  float UsedScale() const;
  // The overlay's strength: round(opacity x 220), 0 to 220 of 255.
  uint32_t Strength() const;

  // The tagged records (tags 0 to 7), field by field.
  gCStatus Write(gCStream* stream) const;
  // Reads records until the stream ends, which answers kStatusHandled as the record format
  // has it. Unknown tags and fields whose payload is too short for them are skipped; a size
  // that runs past the end or is negative stops with kStatusReadWrite. Fields read before a
  // failure are kept, values that are no finite number or no mode are not taken.
  gCStatus Read(gCStream* stream);
};

// The record tags.
namespace tracingdef {
inline constexpr uint32_t kVisible = 0;
inline constexpr uint32_t kAutoTrace = 1;
inline constexpr uint32_t kScaleMode = 2;
inline constexpr uint32_t kOpacity = 3;
inline constexpr uint32_t kValue4 = 4;
inline constexpr uint32_t kScale = 5;
inline constexpr uint32_t kOffset = 6;
inline constexpr uint32_t kPath = 7;
}  // namespace tracingdef
