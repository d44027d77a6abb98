// Reads arbitrary bytes as the symmetry records of a painting file or an undo record. No input
// may crash, hang or walk backwards; whatever was read must write and read back to the same
// state.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

CPaintSymmetryManager& Manager() {
  static CDWXBackbone* engine = new CDWXBackbone();
  return *static_cast<CPaintSymmetryManager*>(&engine->GetSymmetry());
}

void WriteSeeds() {
  CPaintSymmetryManager& sym = Manager();
  sym.Reset();
  gCMemFile inner;
  (void)sym.WriteState(&inner, 1);
  WriteFuzzSeed("default-inner", Bytes(inner));
  sym.SetSegments(7);
  sym.SetRotation(0.3f);
  sym.SetCentre({0.25f, 0.75f}, 0);
  sym.SetEdit(1);
  gCMemFile container;
  (void)sym.WriteState(&container, 0);
  std::vector<uint8_t> whole = Bytes(container);
  if (whole.size() > 12) WriteFuzzSeed("changed-inner", {whole.begin() + 12, whole.end()});
  sym.Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  CPaintSymmetryManager& sym = Manager();
  sym.Reset();
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  if (sym.ReadState(&in, static_cast<int64_t>(size)) != 0) return 0;
  gCMemFile out;
  (void)sym.WriteState(&out, 1);
  const std::vector<uint8_t> first = Bytes(out);
  (void)out.Rewind();
  if (sym.ReadState(&out, static_cast<int64_t>(first.size())) != 0) __builtin_trap();
  gCMemFile again;
  (void)sym.WriteState(&again, 1);
  if (Bytes(again) != first) __builtin_trap();
  return 0;
}
