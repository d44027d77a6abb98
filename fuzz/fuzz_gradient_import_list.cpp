// Reads arbitrary bytes as the Photoshop gradient file the import pane lists, and runs on every
// gradient read what the pane and the gradient editor do with it: the name rule, the preview
// strip and the editor's completion of the points. No input may crash or hang; every completed
// gradient holds two or more points of each kind, in order, numbered 0 .. n-1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/gradients/PhotoshopGradients.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/floating/gradients/GradientCompletion.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

struct Grd {
  std::vector<uint8_t> bytes;
  Grd& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Grd& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  Grd& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  // A version 3 gradient with `stops` RGB stops and `alphas` opacity stops.
  Grd& Gradient(const char* name, uint32_t stops, uint32_t alphas) {
    uint32_t n = 0;
    while (name[n] != 0) ++n;
    U8(n);
    for (uint32_t i = 0; i < n; ++i) U8(static_cast<uint8_t>(name[i]));
    U16(stops);
    for (uint32_t i = 0; i < stops; ++i)
      U32(i * 4096 / (stops > 1 ? stops - 1 : 1))
          .U32(50)
          .U16(0)
          .U16(i * 9000)
          .U16(30000)
          .U16(0)
          .U16(0)
          .U16(0);
    U16(alphas);
    for (uint32_t i = 0; i < alphas; ++i) U32(i * 2048).U32(50).U16(128 + i);
    return U32(0).U16(0);
  }
};

// Files our own writer makes here: one gradient of each shape the completion meets.
void WriteSeeds() {
  Grd shapes;
  shapes.U8('8').U8('B').U8('G').U8('R').U16(3).U16(4);
  shapes.Gradient("None", 0, 0).Gradient("$$$/One", 1, 1).Gradient("Two", 2, 2);
  shapes.Gradient("Many", 5, 3);
  WriteFuzzSeed("shapes", shapes.bytes);
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  uint32_t signature = 0;
  (void)in.ReadUInt32BE(&signature);
  gCArray<CGradientDef> read;
  (void)ReadPhotoshopGradients(&in, &read, signature);
  const GradientColours colours{{1.0f, 0.5f, 0.0f}, {0.0f, 0.25f, 1.0f}};
  CImage strip(64, 6);
  for (const CGradientDef& gradient : read) {
    (void)IsHiddenGradientName(gradient.GetName());
    {
      CImNav nav(&strip);
      if (nav.IsLocked()) (void)gradient.RenderPreview(nav, 0, 0, colours);
    }
    CGradientDef working;
    if (working.CopyFrom(gradient) != kStatusOk) continue;
    if (CompleteGradientPoints(working, colours) != kStatusOk) continue;
    Check(working.ColourPoints().Count() >= 2 && working.AlphaPoints().Count() >= 2);
    uint32_t next = 0;
    float last = 0.0f;
    for (const KVGradientPoint& p : working.ColourPoints()) {
      Check(p.id == next++ && p.position >= last);
      last = p.position;
    }
    last = 0.0f;
    for (const KVAlphaPoint& p : working.AlphaPoints()) {
      Check(p.id == next++ && p.position >= last);
      last = p.position;
    }
  }
  return 0;
}
