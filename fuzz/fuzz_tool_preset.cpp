// Reads arbitrary bytes as a tool preset file, whole and header-only. No input may crash,
// hang or allocate past its own size; the paint values read are numbers or still unset, and a
// header-only read never holds a settings block.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzLibrarySupport.h"
#include "FuzzSeeds.h"
#include "framework/core/ChunkHeader.h"
#include "framework/image/CImage.h"
#include "ui/data/CKV3ToolPreset.h"

namespace {

// Builds one well-formed preset holding a chunk for each tag used here. The || chain stops at the
// first write that fails, so a half-written preset is never saved as a seed.
void WriteSeeds() {
  gCMemFile file;
  const float a[3] = {0.1f, 0.2f, 0.3f}, b[3] = {0.4f, 0.5f, 0.6f};
  const uint8_t settings[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  if (WriteChunkString(&file, kPresetTagHeader, gCString(kToolPresetHeader)) != kStatusOk ||
      WriteChunkUInt32(&file, kPresetTagVersion, kToolPresetVersion) != kStatusOk ||
      WriteChunkString(&file, kPresetTagToolName, gCString(u"Oil Brush")) != kStatusOk ||
      WriteChunk(&file, kPresetTagSettings, settings, 8) != kStatusOk ||
      WriteChunkUInt32(&file, kPresetTagSizeFlag, 1) != kStatusOk ||
      WriteChunkUInt32(&file, kPresetTagColourFlag, 1) != kStatusOk ||
      WriteChunkFloat3(&file, kPresetTagColourA, a) != kStatusOk ||
      WriteChunkFloat3(&file, kPresetTagColourB, b) != kStatusOk ||
      WriteChunkFloat32(&file, kPresetTagMetallic, 0.5f) != kStatusOk)
    return;
  WriteFuzzSeed("tool-preset",
                std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
}

// Only NaN and the infinities fail: -1, the unset mark, is itself finite.
bool Settled(float value) { return value == -1.0f || std::isfinite(value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFuzzLibraryProgram();
  // The static's initialiser runs once, on the first input, so later inputs skip the seeds.
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile stream;
  // Empty input skips the write but still goes through every check below, on an empty stream.
  if (size > 0 && stream.WriteBytes(data, size) != kStatusOk) return 0;
  const bool isPreset = CKV3ToolPreset::IsPresetFile(&stream);
  if (stream.Tell() != 0) __builtin_trap();
  // Header-only goes first, then the whole read, each into a fresh preset so no values carry over.
  for (uint32_t headerOnly : {1u, 0u}) {
    CKV3ToolPreset preset;
    const gCStatus status = preset.ReadFromStream(&stream, headerOnly);
    // One-way check: a file that passes the header test may still fail to read, but none may read
    // without passing it.
    if (status == kStatusOk && !isPreset) __builtin_trap();
    // Checked whatever the status, so a read that fails midway must leave settled values too.
    for (int i = 0; i < 3; ++i)
      if (!Settled(preset.colourA[i]) || !Settled(preset.colourB[i])) __builtin_trap();
    if (!Settled(preset.metallic)) __builtin_trap();
    if (headerOnly && (preset.GetSettings() != nullptr || preset.IsLoaded())) __builtin_trap();
    if (preset.GetSettings() != nullptr && preset.GetSettings()->GetSize() > stream.GetSize())
      __builtin_trap();
  }
  return 0;
}
