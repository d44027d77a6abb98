// Reads arbitrary bytes as the tracing settings' record. No input may crash or hang; what was
// read holds only numbers and a mode, gives a strength and scale in their ranges, and writes
// and reads back to the same settings.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/tracing/CTracingImageDef.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds() {
  CTracingImageDef def;
  gCMemFile plain;
  (void)def.Write(&plain);
  WriteFuzzSeed("default", Bytes(plain));
  def.visible = 1;
  def.autoTrace = 0;
  def.scaleMode = 4;
  def.opacity = 0.8f;
  def.value4 = 2.5f;
  def.scale = 3.0f;
  def.offset = {-120, 45000};
  def.path = gCString(u" /pictures/tracing image.png\r\n");
  gCMemFile changed;
  (void)def.Write(&changed);
  WriteFuzzSeed("changed", Bytes(changed));
}

bool Same(const CTracingImageDef& a, const CTracingImageDef& b) {
  return a.visible == b.visible && a.autoTrace == b.autoTrace && a.scaleMode == b.scaleMode &&
         a.opacity == b.opacity && a.value4 == b.value4 && a.scale == b.scale &&
         a.offset.x == b.offset.x && a.offset.y == b.offset.y && a.path == b.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CTracingImageDef def;
  (void)def.Read(&in);
  if (!std::isfinite(def.opacity) || !std::isfinite(def.scale) || !std::isfinite(def.value4))
    __builtin_trap();
  if (def.scaleMode < 0 || def.scaleMode > kLastTracingScaleMode) __builtin_trap();
  if (def.Strength() > 220 || def.UsedScale() < kTracingMinScale ||
      def.UsedScale() > kTracingMaxScale)
    __builtin_trap();
  gCMemFile out;
  (void)def.Write(&out);
  (void)out.Rewind();
  CTracingImageDef back;
  if (back.Read(&out) != kStatusHandled) __builtin_trap();
  // A path of tabs and blanks at its ends comes back trimmed: the text read was trimmed once.
  if (!Same(back, def)) __builtin_trap();
  return 0;
}
