#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"

class gCStream;
class gCString;
class ResourceIndex;

// 'grad' as a four-character code; stored little-endian as the bytes "darg".
inline constexpr uint32_t kGradientTypeTag = 0x67726164u;
inline constexpr int32_t kGradientTableSize = 4096;

// One colour stop: 0xAARRGGBB at a position from 0 to 1.
struct GradientStop {
  uint32_t colour = 0xFF000000u;
  float position = 0.0f;
};

enum class GradientCurve : int32_t { kSmooth = -1, kLinear = 0, kSpline = 1 };

// The framework's colour ramp: stops turned into a 4096-entry table, sampled by position. In a
// value gradient (mode not 0) each entry holds an alpha and a 16-bit grey value.
class CGradient : public gCResourceObject {
 public:
  CGradient(uint32_t startColour, uint32_t endColour);
  ~CGradient() override = default;
  CGradient(const CGradient&) = delete;
  CGradient& operator=(const CGradient&) = delete;

  // Black to white, then the named resource's points; null when it cannot be loaded.
  static CGradient* CreateFromResourceByName(const gCString& name, gCStream* file,
                                             ResourceIndex* index);
  // Finds the 'grad' block (null file: the application's) and reads its points.
  virtual gCStatus LoadByName(const gCString& name, gCStream* file, ResourceIndex* index);
  virtual gCStatus LoadById(uint32_t id, gCStream* file, ResourceIndex* index);
  // The gradient's own record: tag, version 1, mode, curve, count, stops.
  // kStatusBadParameter for another tag or version, kStatusInvalidFile for a count below 0 or
  // beyond what the stream holds; the gradient changes only when the whole record was read.
  virtual gCStatus ReadFromStream(gCStream* stream);
  virtual gCStatus Write(gCStream* stream);
  // A resource's points (i32 count, then colour and position each), merged into the stops by
  // AddStop. Failures are reported (kStatusResourceRead) and returned.
  virtual gCStatus Read(gCStream* stream);

  // Position 0 replaces the first stop, 1 up to below 2 the last; any other position replaces
  // the stop at the same position or is inserted before the first greater one. The index used,
  // or -1 when the position lies beyond every stop (or is not a number).
  int32_t AddStop(uint32_t colour, float position);
  // Index clamped to the last stop; nothing without stops.
  void SetStopColour(int32_t index, uint32_t colour);
  // Index clamped to the last stop; null without stops.
  const GradientStop* GetStop(int32_t index) const;
  // Before an existing stop, or at an index past the end with default stops up to it.
  // kStatusNoMemory, kStatusBadParameter.
  gCStatus InsertStop(int32_t index, const GradientStop& stop);
  int32_t StopCount() const { return stops_.Count(); }

  // The colour at position / range (both ends included: a position at or past the range gives
  // the last entry, below 0 the first); a range below 1 gives the first entry.
  void GetColour(uint32_t* colour, int32_t position, int32_t range);
  // Rebuilds the table from the stops. Positions are clamped into 0 to 1 (a non-number counts
  // as 0); a gradient without stops has a transparent table.
  void Render();
  // The table as last rendered (rendering first when a change is pending).
  const uint32_t* Table();

  uint32_t GetMode() const { return mode_; }
  void SetMode(uint32_t mode) {
    mode_ = mode;
    dirty_ = 1;
  }
  int32_t GetCurve() const { return curve_; }
  void SetCurve(int32_t curve) {
    curve_ = curve;
    dirty_ = 1;
  }
  bool IsDirty() const { return dirty_ != 0; }

 private:
  gCStatus Load(const gCString* name, uint32_t id, gCStream* file, ResourceIndex* index);
  void RenderSegment(int32_t start, int32_t end, const uint32_t colours[4]);
  uint32_t Blend(int32_t k, int32_t length, const uint32_t colours[4]) const;

  // One entry past the table, always 0, read with weight 0 at the very end.
  uint32_t table_[kGradientTableSize + 1] = {};
  gCArray<GradientStop> stops_;
  uint32_t dirty_ = 1;
  uint32_t mode_ = 0;
  int32_t curve_ = 0;
};
