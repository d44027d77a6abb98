#pragma once
// The painting files the walk's program wrote, read back in the test process: the painting file
// by the engine's own reader (headless) and flattened as export flattens it, and an exported
// image by the framework's reader.
#include <cstdint>
#include <string>
#include <vector>

namespace whole {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

bool FlattenedPainting(const std::string& path, const std::string& scratch, Pixels* out);
bool ReadPng(const std::string& path, Pixels* out);

}  // namespace whole
