// Reads arbitrary bytes into the selection tool and the sticker spray: as their own settings
// blocks of any length, and as whole tool-settings records. No input may crash or hang, and
// whatever is read leaves every value in its range and a number, since the brush and the tint
// round them x 256 and the spray's evaluators sum its weights.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSeeds.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerGun.h"
#include "framework/core/gCMemFile.h"

namespace {

// Both ends are allowed; NaN and infinities are not.
bool InRange(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// Run after every read, even a failed one, so a damaged block may not leave a bad value behind.
// Modes up to 5 and combine modes up to 4 pass.
void Check(CSelectionTool& tool) {
  if (!InRange(tool.GetFeather()) || !InRange(tool.GetTolerance()) || !InRange(tool.GetOpacity()) ||
      !InRange(tool.GetHardness()) || tool.GetMode() > 5 || tool.GetCombineMode() > 4)
    std::abort();
}

bool InSpan(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

// Holds the spray to its limits: the whole variant table within -1 to 1, blur up to 30, shadow
// offsets within 100 either way and switches at most 1. The shadow colour must be opaque:
// 0xFF336699 shifted right by 24 gives 0xFF and passes, 0x80336699 gives 0x80 and aborts.
void CheckSpray(CStickerGun& tool) {
  for (int32_t r = 0; r < kSprayRows; ++r)
    for (int32_t c = 0; c < kSprayColumns; ++c)
      if (!InSpan(tool.GetVariantValue(r, c), -1.0f, 1.0f)) std::abort();
  const SprayShadow shadow = tool.GetShadow();
  if (!InRange(tool.GetDensity()) || !InRange(shadow.opacity) ||
      !InSpan(shadow.blur, 0.0f, 30.0f) || shadow.x < -100 || shadow.x > 100 || shadow.y < -100 ||
      shadow.y > 100 || (shadow.colour >> 24) != 0xFF || tool.GetMode() > 1 ||
      tool.GetStillSprayOff() > 1 || tool.GetOwnSymmetry() > 1 || tool.GetShadowOn() > 1)
    std::abort();
  if (tool.GetCurrentSheet() != nullptr && tool.GetCurrentSheet() != tool.GetOwnSheet())
    std::abort();  // no manager here: only the own sheet can be chosen
}

// A null data pointer gives an empty vector, so no pointer arithmetic is done on null.
std::vector<uint8_t> Bytes(gCMemFile& stream) {
  const uint8_t* data = stream.GetData();
  return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

// withSheet adds a small 6 x 5 sheet of the tool's own; whole picks the full settings record over
// the bare block, matching the two read paths fuzzed below.
std::vector<uint8_t> SpraySeed(bool withSheet, bool whole) {
  CStickerGun tool;
  (void)tool.Initialise();
  (void)tool.ResetSettings(withSheet ? 1 : 0);
  // A negative value, still inside the -1 to 1 that CheckSpray allows.
  tool.SetVariantValue(-0.5f, 9, 2);
  if (withSheet) {
    auto* tip = new CImage8(6, 5);
    (void)tool.SetSheetFromImage(tip, gCString(u"Seed"));
  }
  gCMemFile stream;
  if (whole)
    (void)tool.WriteSettings(&stream);
  else
    (void)tool.WriteOwnSettings(&stream);
  return Bytes(stream);
}

// Values go in through SetProperty, which takes floats, so the two modes are converted; such small
// whole numbers convert exactly.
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
  WriteFuzzSeed("content_tool_settings_spray_block", SpraySeed(false, false));
  WriteFuzzSeed("content_tool_settings_spray_sheet", SpraySeed(true, false));
  WriteFuzzSeed("content_tool_settings_spray_record", SpraySeed(true, true));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 0;
  // The length is only a claim about the block. With a 10-byte input, 36 promises more than the
  // stream holds; with 100 bytes it stops short, and the second pass claims the true size. Each
  // pass uses a new tool, so no value carries over.
  for (uint32_t length : {36u, static_cast<uint32_t>(size)}) {
    CSelectionTool tool;
    (void)tool.Initialise();
    (void)stream.Seek(0);
    (void)tool.ReadOwnSettings(&stream, length);
    Check(tool);
  }
  // The same bytes are read with an end of -1 and with one halfway through: 101 bytes give 50,
  // which can fall inside a record.
  for (int64_t end : {int64_t{-1}, static_cast<int64_t>(size / 2)}) {
    CSelectionTool tool;
    (void)tool.Initialise();
    (void)stream.Seek(0);
    (void)tool.ReadSettings(&stream, 1, end);
    Check(tool);
    // Whatever was read must also survive being written; the output is not compared.
    gCMemFile out;
    (void)tool.WriteSettings(&out);
  }
  // The spray's block gets the same two kinds of claim, a fixed 1320 and the input's real size.
  for (uint32_t length : {1320u, static_cast<uint32_t>(size)}) {
    CStickerGun spray;
    (void)spray.Initialise();
    (void)stream.Seek(0);
    (void)spray.ReadOwnSettings(&stream, length);
    CheckSpray(spray);
  }
  {
    // The package creator's look at a preset's settings: a sheet it names is never all zero.
    uint8_t id[16] = {};
    (void)stream.Seek(0);
    // The id is examined only when the call reports a sheet; otherwise all zeros are fine.
    if (ReadSpraySettingsSheetId(stream, id)) {
      bool zero = true;
      for (uint8_t b : id) zero = zero && b == 0;
      if (zero) std::abort();
    }
  }
  {
    // Last, the whole record goes through a new spray, is checked, and is written out again.
    CStickerGun spray;
    (void)spray.Initialise();
    (void)stream.Seek(0);
    (void)spray.ReadSettings(&stream, 1, -1);
    CheckSpray(spray);
    gCMemFile out;
    (void)spray.WriteSettings(&out);
  }
  return 0;
}
