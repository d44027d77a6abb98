#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LayerTestSupport.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/paint/CLayer.h"

// One call the journal saw.
struct JournalEntry {
  std::string op;
  int32_t a = 0;  // record type, or index
  int32_t b = 0;  // p1, or type
  int32_t c = 0;  // p2, or end index
  LayerPairRecord pair;
};

// A journal that notes the calls the layer code makes and fails on request.
class RecordingJournal : public CNoUndoJournal {
 public:
  gCStatus BeginRecord(uint32_t type, int32_t p1, int32_t p2) override {
    return Note("begin", static_cast<int32_t>(type), p1, p2);
  }
  gCStatus EndRecord() override { return Note("end"); }
  gCStatus WritePairRecord(const LayerPairRecord& pair) override {
    return Note("pair", 0, 0, 0, pair);
  }
  gCStatus WriteLayerData(CLayerBase* layer) override {
    return Note("layer", layer ? layer->GetType() : -9);
  }
  gCStatus RecordLayerState(int32_t index, CLayerManager*) override { return Note("state", index); }
  gCStatus RecordGroupDelete(int32_t begin, int32_t end, CLayerManager*) override {
    return Note("groupDelete", begin, 0, end);
  }
  gCStatus RecordLayerAdded(int32_t index, int32_t type) override {
    return Note("added", index, type);
  }
  gCStatus RecordLayerAddedChained(int32_t index, int32_t type) override {
    return Note("addedAlt", index, type);
  }
  gCStatus RewindLastRecord() override { return Note("rewind"); }

  std::vector<JournalEntry> entries;
  // The call with this op fails with 5 (once noted).
  std::string failOn;

 private:
  gCStatus Note(const std::string& op, int32_t a = 0, int32_t b = 0, int32_t c = 0,
                LayerPairRecord pair = {}) {
    const bool fail = op == failOn;
    entries.push_back(JournalEntry{op, a, b, c, pair});
    return fail ? kStatusNoMemory : kStatusOk;
  }
};

class ScopedJournal {
 public:
  explicit ScopedJournal(UndoJournal* journal) { SetUndoJournal(journal); }
  ~ScopedJournal() { SetUndoJournal(nullptr); }
  ScopedJournal(const ScopedJournal&) = delete;
  ScopedJournal& operator=(const ScopedJournal&) = delete;
};

// A canvas of a size that notes the undo forwarders it is asked for.
class FakeCanvasView : public LayerCanvasView {
 public:
  FakeCanvasView(int32_t w, int32_t h) : width(w), height(h) {}
  int32_t GetCanvasWidth() const override { return width; }
  int32_t GetCanvasHeight() const override { return height; }
  uint32_t GetCanvasKind() const override { return 0; }
  gCStatus UndoBeginTileRecord(uint32_t type) override {
    calls.push_back("begin " + std::to_string(type));
    return kStatusOk;
  }
  gCStatus UndoSaveTilesInRect(CLayer* source, const IRect& rect) override {
    saved.push_back(source);
    calls.push_back("save " + std::to_string(rect.right) + "x" + std::to_string(rect.bottom));
    return kStatusOk;
  }
  gCStatus UndoFlushRecord() override {
    calls.push_back("flush");
    return kStatusOk;
  }
  int32_t width;
  int32_t height;
  std::vector<std::string> calls;
  std::vector<CLayer*> saved;
};

// The list's types from bottom to top as text: paint 'p', open 'o', closed 'c', end 'e'.
inline std::string TypesOf(const CLayerManager& m) {
  static const char kCodes[] = "poce";
  std::string out;
  for (int32_t i = 0; i < m.GetLayerCount(); ++i) {
    const int32_t t = m.GetLayer(i)->GetType();
    out += t >= 0 && t <= 3 ? kCodes[t] : '?';
  }
  return out;
}

// Builds a list from such a text, bottom first, with the group pass run at the end.
inline void BuildList(CLayerManager& m, const std::string& types) {
  static const std::string kCodes = "poce";
  DocumentBusyFlag = 1;
  for (size_t i = 0; i < types.size(); ++i) {
    const auto type = static_cast<int32_t>(kCodes.find(types[i]));
    ASSERT_EQ(m.InsertLayer(static_cast<int32_t>(i), type), 0u) << types;
  }
  DocumentBusyFlag = 0;
  m.UpdateGroups();
}

// Text and sticker layers as plain paint layers, so the manager can hold them; notes what the
// manager asks of them.
class PlainContentHost : public LayerContentHost {
 public:
  CLayer* CreateContentLayer(int32_t) override { return new CLayer(); }
  void InvalidateEditedLines(CLayerBase* layer, uint32_t update) override {
    calls.push_back(update ? "lines now" : "lines");
    (void)layer;
  }
  void EndTextEditing(CLayerBase*) override { calls.push_back("end editing"); }
  gCStatus RecordPlacedStickers(CLayerBase*, int32_t index) override {
    calls.push_back("stickers " + std::to_string(index));
    return kStatusOk;
  }
  std::vector<std::string> calls;
};

class ScopedContentHost {
 public:
  explicit ScopedContentHost(LayerContentHost* host) { SetLayerContentHost(host); }
  ~ScopedContentHost() { SetLayerContentHost(nullptr); }
  ScopedContentHost(const ScopedContentHost&) = delete;
  ScopedContentHost& operator=(const ScopedContentHost&) = delete;
};
