#pragma once
#include <cstdint>

#include "framework/core/gCDictionary.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImNav;
class gCStream;

// What colour and alpha points share, so the editor can address either by id.
struct KVPointHead {
  float position = 0.0f;
  // Where, within the segment that ends here, the mean of the two end values is reached.
  float midpoint = 0.5f;
  uint32_t id = 0;
  uint32_t reserved = 0;
};

// A colour point of a painting gradient.
struct KVGradientPoint : KVPointHead {
  // 0 own colour, 1 the engine's first colour, 2 its second colour.
  uint32_t colourSource = 0;
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

// An opacity point of a painting gradient.
struct KVAlphaPoint : KVPointHead {
  KVAlphaPoint() { reserved = 1; }
  float alpha = 1.0f;
};

inline constexpr uint32_t kGradientOwnColour = 0;
inline constexpr uint32_t kGradientFirstColour = 1;
inline constexpr uint32_t kGradientSecondColour = 2;

// The engine's two current colours, which points may follow instead of their own.
struct GradientColours {
  float first[3] = {0.0f, 0.0f, 0.0f};
  float second[3] = {0.0f, 0.0f, 0.0f};
};

// 0 to 1; anything not above 0, a NaN among them, is 0. Every stored position, midpoint,
// alpha and colour goes through here, so the point lists never hold a value that breaks their
// order.
float ClampGradientUnit(float value);

// The process-wide point id counter: the value for a new point, after which it grows by one.
uint32_t NextGradientPointId();
uint32_t PeekGradientPointId();

// Key of both point lists: positive when the key's position is smaller (it goes before).
int32_t CompareGradientPoints(const KVGradientPoint& key, const KVGradientPoint& element,
                              uint64_t context);
int32_t CompareAlphaPoints(const KVAlphaPoint& key, const KVAlphaPoint& element, uint64_t context);

// A named ramp over 0..1 of colour points and alpha points. Not the framework's widget
// gradient: this one's points may follow the engine's colours.
class CGradientDef {
 public:
  CGradientDef();
  ~CGradientDef() = default;
  CGradientDef(const CGradientDef&) = delete;
  CGradientDef& operator=(const CGradientDef&) = delete;
  // Lists hold gradients by value and move them when they grow.
  CGradientDef(CGradientDef&& other) noexcept;
  CGradientDef& operator=(CGradientDef&& other) noexcept;

  // Name, smoothness and both point lists. kStatusNoMemory with this gradient unchanged.
  gCStatus CopyFrom(const CGradientDef& source);

  // Empty name, smoothness 1, no points.
  void Clear();

  // The colour point with the id, else the alpha point, else null.
  KVPointHead* FindPoint(uint32_t id);
  KVAlphaPoint* FindAlphaPoint(uint32_t id);
  int32_t FindColourPointIndex(uint32_t id) const;
  int32_t FindAlphaPointIndex(uint32_t id) const;
  // kStatusHandled when no point has the id; else the insert's status (a failed insert leaves
  // the point removed).
  gCStatus SetColourPointPosition(uint32_t id, float position);
  gCStatus SetAlphaPointPosition(uint32_t id, float position);
  gCStatus RemoveColourPoint(uint32_t id);
  gCStatus RemoveAlphaPoint(uint32_t id);
  // Colour points 0, 1, 2 ... in list order, then the alpha points; the counter is left at the
  // number of points.
  void RenumberPointIds();

  void GetPointColour(const KVGradientPoint& point, const GradientColours& colours,
                      float rgb[3]) const;
  // Red, green, blue and alpha at the position (read from the end when `reverse`), each 0..1.
  float* GetColourAt(float out[4], float position, uint32_t reverse,
                     const GradientColours& colours) const;
  // The gradient across the navigator's rectangle over a checkerboard. kStatusOk;
  // kStatusNoMemory when the column row cannot be had; kStatusInvalidObject when the navigator
  // holds no pixels (its image kept only compressed, or none). The image is unchanged on failure.
  gCStatus RenderPreview(CImNav& nav, uint32_t reverse, uint32_t keepAlpha,
                         const GradientColours& colours) const;

  // The data block after its leading tag, which the caller writes.
  gCStatus WriteData(gCStream* stream) const;
  // A data block of `size` bytes from the stream's position. kStatusReadWrite when the block
  // runs past the stream (gradient unchanged); kStatusInvalidFile when the point counts read
  // differ from the announced ones.
  gCStatus ReadData(gCStream* stream, int64_t size);

  const gCString& GetName() const { return name_; }
  gCStatus SetName(const gCString& name) { return name_.Assign(name); }
  float GetSmoothness() const { return smoothness_; }
  void SetSmoothness(float value) { smoothness_ = ClampGradientUnit(value); }

  gCDictionary<KVGradientPoint>& ColourPoints() { return colourPoints_; }
  const gCDictionary<KVGradientPoint>& ColourPoints() const { return colourPoints_; }
  gCDictionary<KVAlphaPoint>& AlphaPoints() { return alphaPoints_; }
  const gCDictionary<KVAlphaPoint>& AlphaPoints() const { return alphaPoints_; }

 private:
  void SetUpLists();

  gCString name_;
  float smoothness_ = 1.0f;
  gCDictionary<KVGradientPoint> colourPoints_;
  gCDictionary<KVAlphaPoint> alphaPoints_;
};

// Lets gradient lists copy with a status.
gCStatus gCArrayCopyElement(CGradientDef& target, const CGradientDef& source);
