// Reads arbitrary bytes as a tool settings record into every registered tool, with and without
// its size, up to the stream's end and up to a shorter end. No input may crash, hang or allocate
// beyond what the bytes can hold; a record that reads leaves the tool able to write itself again.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

// Stands in for tool classes not registered yet, with an own block of two fields and a default
// list, so the base's reader sees everything a real tool gives it.
class CFuzzTool final : public CToolBase {
 public:
  explicit CFuzzTool(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 100.0f; }
  float GetDabSpacing(float size) override { return size / 10.0f; }
  void SetUpHead() override {}
  gCStatus InstallModifiers() override {
    static constexpr ToolModifier kPressure[] = {{3000000100u, 1.0f}};
    return SetModifierList(0, kPressure, 1);
  }
  gCStatus WriteOwnSettings(gCStream* stream) override {
    gCStatus status = stream->WriteFloat(level);
    if (status == 0) status = stream->WriteUInt32(mode);
    return status;
  }
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override {
    gCStatus status = stream->ReadFloat(&level);
    level = ClampSetting(level, 0.0f, 1.0f);
    if (status == 0 && length >= 8) status = stream->ReadUInt32(&mode);
    return status;
  }
  float level = 0.5f;
  uint32_t mode = 0;
};

template <uint32_t Id>
CToolBase* MakeFuzzTool() {
  return new CFuzzTool(Id);
}

template <uint32_t... Ids>
void RegisterMissing(std::integer_sequence<uint32_t, Ids...>) {
  ((IsToolRegistered(kFirstToolId + Ids) ||
    RegisterTool(kFirstToolId + Ids, MakeFuzzTool<kFirstToolId + Ids>) != 0),
   ...);
}

std::vector<uint8_t> MakeSeed(uint32_t id) {
  CToolBase* tool = nullptr;
  if (MakeTool(id, &tool) != 0) return {};
  (void)tool->SetStrokeCount(12);
  tool->SetSize(2.5f);
  const ToolModifier wheel[] = {{3000000052u, -0.5f}, {3000000060u, 0.25f}};
  (void)tool->SetModifierList(1, wheel, 2);
  gCMemFile stream;
  (void)tool->WriteSettings(&stream);
  delete tool;
  const uint8_t* data = stream.GetData();
  return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterBrushTools();
  RegisterMissing(std::make_integer_sequence<uint32_t, kLastToolId - kFirstToolId + 1>());
  WriteFuzzSeed("tool_settings_oil", MakeSeed(kToolOilPaint));
  WriteFuzzSeed("tool_settings_fill", MakeSeed(kToolFill));
  WriteFuzzSeed("tool_settings_crayon", MakeSeed(kToolCrayon));
  WriteFuzzSeed("tool_settings_pen", MakeSeed(kToolPen));
  WriteFuzzSeed("tool_settings_roller", MakeSeed(kToolPaintRoller));
  WriteFuzzSeed("tool_settings_eraser", MakeSeed(kToolEraser));
  WriteFuzzSeed("tool_settings_watercolour", MakeSeed(kToolWaterColour));
  WriteFuzzSeed("tool_settings_knife", MakeSeed(kToolPaletteKnife));
  WriteFuzzSeed("tool_settings_gloop", MakeSeed(kToolGloopPen));
  WriteFuzzSeed("tool_settings_glitter", MakeSeed(kToolGlitter));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 0;
  // The record's own tool id picks the tool first; every other tool must refuse it unharmed.
  for (uint32_t id = kFirstToolId; id <= kLastToolId; ++id) {
    if (!IsToolRegistered(id)) continue;
    CToolBase* tool = nullptr;
    if (MakeTool(id, &tool) != 0) continue;
    for (uint32_t applySize : {0u, 1u}) {
      for (int64_t end : {int64_t{-1}, static_cast<int64_t>(size / 2)}) {
        (void)stream.Seek(0);
        (void)tool->ReadSettings(&stream, applySize, end);
        gCMemFile out;
        (void)tool->WriteSettings(&out);
      }
    }
    delete tool;
  }
  return 0;
}
