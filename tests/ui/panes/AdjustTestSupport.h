#pragma once
// The adjustment tests' shared pieces: cells written and read by position, and a script manager
// that records lines into memory and reads fields with the real script reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/cells/PaintCellMap.h"
#include "framework/core/gCMemFile.h"
#include "script/recording/CScriptManager.h"

namespace adjtest {

inline void Put(CPaintCellMap& map, int32_t x, int32_t y, const PaintCell& cell) {
  CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 0);
  ASSERT_NE(tile, nullptr);
  tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = cell;
}

inline PaintCell At(const CPaintCellMap& map, int32_t x, int32_t y) {
  const PaintCell* cell = map.PeekCell(x, y);
  return cell ? *cell : PaintCell{};
}

// Records while its state is 1, into a memory file.
class LineRecorder final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return state; }
  gCString CommandEventPrefix() override { return gCString(u"Wait: 0\tEvType: Command"); }
  void WriteCloseStrokeBlock() override { ++closes; }
  gCStream* GetOutputStream() override { return &out; }
  gCStatus ReadUIntField(const gCString& t, int64_t i, uint32_t* v) override {
    return reader.ReadUIntField(t, i, v);
  }
  gCStatus ReadFlagField(const gCString& t, int64_t i, uint32_t* v) override {
    return reader.ReadFlagField(t, i, v);
  }
  gCStatus ReadRealField(const gCString& t, int64_t i, float* v) override {
    return reader.ReadRealField(t, i, v);
  }
  // Marked, so a test sees which form a real was written in.
  gCString FormatRecordedReal(float value) override {
    const gCString plain = EngineScriptManager::FormatRecordedReal(value);
    return markReals ? gCString(u"<").Concat(plain).Concat(gCString(u">")) : plain;
  }
  bool markReals = false;
  // The stream holds UTF-16 text; the lines are ASCII.
  std::string Written() {
    std::string text;
    const unsigned char* data = out.GetData();
    for (int64_t i = 0; data != nullptr && i + 1 < out.GetSize(); i += 2) {
      text += static_cast<char>(data[i] | (data[i + 1] << 8));
    }
    return text;
  }
  uint32_t state = 1;
  int closes = 0;
  gCMemFile out;
  CScriptManager reader;
};

}  // namespace adjtest
