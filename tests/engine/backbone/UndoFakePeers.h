#pragma once
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "engine/backbone/undo/UndoRecordPeers.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCStream.h"

namespace undotest {

using Placement = std::array<uint8_t, kStickerPlacementSize>;

// Stickers, stencils, symmetry and messages kept in plain containers.
class FakePeers final : public UndoRecordPeers {
 public:
  gCStatus GetStickerPlacement(CLayerBase* layer, int32_t index, uint8_t* out) override {
    // A layer not seen before gets an empty list here, so every index is then refused.
    auto& list = stickers[layer];
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return kStatusBadParameter;
    std::memcpy(out, list[static_cast<size_t>(index)].data(), kStickerPlacementSize);
    return kStatusOk;
  }
  gCStatus SetStickerPlacement(CLayerBase* layer, int32_t index, const uint8_t* in,
                               IRect*) override {
    auto& list = stickers[layer];
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return kStatusBadParameter;
    std::memcpy(list[static_cast<size_t>(index)].data(), in, kStickerPlacementSize);
    return kStatusOk;
  }
  gCStatus InsertSticker(CLayerBase* layer, int32_t index, const uint8_t* in, IRect*) override {
    auto& list = stickers[layer];
    // An index equal to the size is allowed and appends; the other sticker calls refuse it.
    if (index < 0 || index > static_cast<int32_t>(list.size())) return kStatusBadParameter;
    Placement p;
    std::memcpy(p.data(), in, p.size());
    list.insert(list.begin() + index, p);
    return kStatusOk;
  }
  gCStatus RemoveSticker(CLayerBase* layer, int32_t index, IRect*) override {
    auto& list = stickers[layer];
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return kStatusBadParameter;
    list.erase(list.begin() + index);
    return kStatusOk;
  }
  gCStatus MoveSticker(CLayerBase* layer, int32_t from, int32_t to, IRect*) override {
    auto& list = stickers[layer];
    const auto n = static_cast<int32_t>(list.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return kStatusBadParameter;
    // Copied by value, since the erase below would invalidate a reference into the list.
    const Placement p = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    // The target index counts in the list after removal: moving 0 to 2 in A, B, C leaves B, C,
    // then inserts at the end, giving B, C, A.
    list.insert(list.begin() + to, p);
    return kStatusOk;
  }
  void RenderStickers(CLayerBase*, const IRect&) override { ++renders; }

  int32_t GetStencilCount() override { return static_cast<int32_t>(stencils.size()); }
  // Ids come in ascending order, as the map sorts them; the index must lie below
  // GetStencilCount().
  uint32_t GetStencilId(int32_t index) override {
    auto it = stencils.begin();
    std::advance(it, index);
    return it->first;
  }
  gCStatus WriteStencil(uint32_t id, gCStream* stream, uint32_t) override {
    auto it = stencils.find(id);
    if (it == stencils.end()) return kStatusBadParameter;
    // The length goes first as 64 bits, then the bytes. ReadStencil takes the length as an
    // argument and reads the bytes alone.
    gCStatus s = stream->WriteInt64(static_cast<int64_t>(it->second.size()));
    if (s == 0) s = stream->WriteBytes(it->second.data(), it->second.size());
    return s;
  }
  gCStatus ReadStencil(uint32_t id, gCStream* stream, int64_t size) override {
    // Runs before the stream is read, so the callback still sees the old stencil.
    if (onStencil) onStencil();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const gCStatus s = stream->ReadBytes(bytes.data(), bytes.size());
    // Stored only after a full read; a failed one keeps the former bytes.
    if (s == 0) stencils[id] = bytes;
    return s;
  }
  gCStatus CreateStencil(gCStream* stream, int64_t size, uint32_t id) override {
    return ReadStencil(id, stream, size);
  }
  gCStatus CreateStencilFromValue(uint32_t value, uint32_t id) override {
    // Just the low byte is kept: 0x1234 becomes the single byte 0x34.
    stencils[id] = {static_cast<uint8_t>(value)};
    return kStatusOk;
  }
  gCStatus RemoveStencil(uint32_t id) override {
    if (onStencil) onStencil();
    return stencils.erase(id) ? kStatusOk : kStatusBadParameter;
  }
  void StencilsChanged() override { ++stencilNotices; }

  gCStatus WriteSymmetryState(gCStream* stream) override {
    return stream->WriteBytes(symmetry.data(), symmetry.size());
  }
  gCStatus ReadSymmetryState(gCStream* stream, int64_t size) override {
    // Refused before anything is read, so the stream position and the state stay as they were.
    if (size != static_cast<int64_t>(symmetry.size())) return kStatusReadWrite;
    return stream->ReadBytes(symmetry.data(), symmetry.size());
  }
  gCStatus ApplyAdjustment(CLayerBase* layer, const uint8_t* block, IPoint, uint32_t) override {
    // Brightens every cell by the block's first byte, so a redo shows.
    auto* paint = dynamic_cast<CLayer*>(layer);
    if (!paint) return kStatusBadParameter;
    CPaintCellNav nav(&paint->Cells(), nullptr);
    // The colour depends on the block alone, not on the cell's old value: a first byte of 0x20
    // gives 0xFF000020.
    const PaintCell cell{0xFF000000u | block[0], 1, 0, 0};
    nav.Fill(&cell);
    return kStatusOk;
  }
  bool IsReplayableMessage(uint32_t id) override { return id == kReplayable; }
  gCStatus ReplayMessage(uint32_t id, const uint8_t* block, uint32_t length) override {
    replayed.push_back(id);
    // Ids accumulate, but this holds a copy of the last block only.
    replayedBlock.assign(block, block + length);
    return kStatusOk;
  }

  static constexpr uint32_t kReplayable = 0xFF001050;
  std::map<CLayerBase*, std::vector<Placement>> stickers;
  std::map<uint32_t, std::vector<uint8_t>> stencils;
  std::array<uint8_t, 12> symmetry{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<uint32_t> replayed;
  std::vector<uint8_t> replayedBlock;
  int renders = 0;
  int stencilNotices = 0;
  // Runs as a stencil is read into or removed.
  std::function<void()> onStencil;
};

// Installs both hosts for its lifetime. The destructor sets them to null rather than restoring
// earlier ones, so an inner scope leaves an outer one without peers.
class ScopedPeers {
 public:
  explicit ScopedPeers(UndoRecordPeers* peers, LayerContentHost* content) {
    SetUndoRecordPeers(peers);
    SetLayerContentHost(content);
  }
  ~ScopedPeers() {
    SetUndoRecordPeers(nullptr);
    SetLayerContentHost(nullptr);
  }
  // A copy's destructor would clear the hosts while the first scope still needs them.
  ScopedPeers(const ScopedPeers&) = delete;
  ScopedPeers& operator=(const ScopedPeers&) = delete;
};

}  // namespace undotest
