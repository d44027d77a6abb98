// Reads arbitrary bytes into the selection tool: as its own settings block of any length, and as
// a whole tool-settings record. No input may crash or hang, and whatever is read leaves every
// value in its range and a number, since the brush and the tint round them x 256.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSeeds.h"
#include "content/stickers/selection/SelectionTool.h"
#include "framework/core/gCMemFile.h"

namespace {

bool InRange(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

void Check(CSelectionTool& tool) {
  if (!InRange(tool.GetFeather()) || !InRange(tool.GetTolerance()) || !InRange(tool.GetOpacity()) ||
      !InRange(tool.GetHardness()) || tool.GetMode() > 5 || tool.GetCombineMode() > 4)
    std::abort();
}

std::vector<uint8_t> Bytes(gCMemFile& stream) {
  const uint8_t* data = stream.GetData();
  return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

std::vector<uint8_t> Seed(uint32_t mode, uint32_t combine, float feather, bool whole) {
  CSelectionTool tool;
  (void)tool.Initialise();
  (void)tool.ResetToDefaults();
  (void)tool.SetProperty(kPropSelectionMode, static_cast<float>(mode));
  (void)tool.SetProperty(kPropSelectionCombine, static_cast<float>(combine));
  (void)tool.SetProperty(kPropSelectionFeather, feather);
  gCMemFile stream;
  if (whole)
    (void)tool.WriteSettings(&stream);
  else
    (void)tool.WriteOwnSettings(&stream);
  return Bytes(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteFuzzSeed("content_tool_settings_block", Seed(4, 2, 0.25f, false));
  WriteFuzzSeed("content_tool_settings_brush", Seed(5, 1, 0.0f, false));
  WriteFuzzSeed("content_tool_settings_record", Seed(2, 3, 0.5f, true));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 0;
  for (uint32_t length : {36u, static_cast<uint32_t>(size)}) {
    CSelectionTool tool;
    (void)tool.Initialise();
    (void)stream.Seek(0);
    (void)tool.ReadOwnSettings(&stream, length);
    Check(tool);
  }
  for (int64_t end : {int64_t{-1}, static_cast<int64_t>(size / 2)}) {
    CSelectionTool tool;
    (void)tool.Initialise();
    (void)stream.Seek(0);
    (void)tool.ReadSettings(&stream, 1, end);
    Check(tool);
    gCMemFile out;
    (void)tool.WriteSettings(&out);
  }
  return 0;
}
