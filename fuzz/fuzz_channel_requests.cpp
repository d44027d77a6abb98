// Builds plug-in channel requests from arbitrary bytes (buffer size, sample layout, planes,
// rectangle, direction) against a small painted map, with a buffer of exactly the bytes the
// description claims. A request the description cannot carry must be refused, never walked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/cells/ChannelTransfer.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

// The request's bytes: mode, samples, sample bytes, first and last plane, width, height, row
// bytes (2), rectangle (4 x 2, signed), write, force sampling; the rest fills the buffer.
constexpr size_t kHeaderBytes = 20;

int16_t Signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

std::vector<uint8_t> Request(uint8_t mode, uint8_t samples, uint8_t bytes, int8_t first,
                             int8_t last, uint8_t w, uint8_t h, uint16_t rowBytes,
                             const int16_t rect[4], uint8_t write, uint8_t sampling) {
  std::vector<uint8_t> out = {mode,
                              samples,
                              bytes,
                              static_cast<uint8_t>(first),
                              static_cast<uint8_t>(last),
                              w,
                              h,
                              static_cast<uint8_t>(rowBytes),
                              static_cast<uint8_t>(rowBytes >> 8)};
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(rect[i]));
    out.push_back(static_cast<uint8_t>(rect[i] >> 8));
  }
  out.push_back(write);
  out.push_back(sampling);
  out.resize(kHeaderBytes + 64, 0x5A);
  return out;
}

void WriteSeeds() {
  const int16_t inside[4] = {4, 4, 20, 12};
  const int16_t half[4] = {-8, 30, 8, 50};
  WriteFuzzSeed("grey-read", Request(0, 1, 1, 0, 0, 16, 8, 16, inside, 0, 0));
  WriteFuzzSeed("rgba16-write", Request(3, 4, 2, 0, 3, 16, 8, 128, inside, 1, 0));
  WriteFuzzSeed("grey-alpha-half", Request(1, 2, 2, 0, 0, 16, 20, 64, half, 0, 0));
  WriteFuzzSeed("scaled-read", Request(2, 3, 1, 0, 2, 5, 3, 15, inside, 0, 1));
}

CPaintCellMap& PaintedMap() {
  static CPaintCellMap map(48, 40);
  static bool painted = [] {
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < nav.GetHeight(); y += 2)
      for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
        PaintCell* run = nav.Span(x, y, &n, true);
        for (int32_t i = 0; i < n; ++i)
          run[i] = PaintCell{0x80000000u | static_cast<uint32_t>((x + i) * 5000 + y), 9, 1, 2};
      }
    return true;
  }();
  (void)painted;
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  CPSFilterImageBuffer buffer;
  buffer.mode = data[0];
  buffer.samples = data[1];
  buffer.sampleBytes = data[2];
  buffer.width = data[5];
  buffer.height = data[6];
  buffer.rowBytes = static_cast<uint32_t>(data[7] | data[8] << 8);
  ChannelRequest request;
  request.buffer = &buffer;
  request.firstPlane = static_cast<int8_t>(data[3]);
  request.lastPlane = static_cast<int8_t>(data[4]);
  request.rect = {Signed16(data + 9), Signed16(data + 11), Signed16(data + 13),
                  Signed16(data + 15)};
  const uint32_t write = data[17] & 1u;
  request.forceSampling = data[18];
  // Exactly the bytes the description claims, filled from the rest of the input.
  std::vector<uint8_t> pixels(static_cast<size_t>(buffer.rowBytes) * buffer.height);
  const size_t rest = size - kHeaderBytes;
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = rest ? data[kHeaderBytes + i % rest] : 0;
  buffer.data = pixels.empty() ? nullptr : pixels.data();
  CPaintCellMap copy;
  (void)copy.CopyFrom(&PaintedMap());
  (void)copy.TransferChannels(&request, write);
  return 0;
}
