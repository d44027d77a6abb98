#include "plugins/ElfPiPL.h"

#include <cstring>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStream.h"

namespace {

constexpr gCStatus kNotModule = kStatusHandled;
constexpr uint16_t kSharedObject = 3;
constexpr uint16_t kMachineI386 = 3;
constexpr uint16_t kMachineX86_64 = 62;
constexpr uint32_t kSectionNoBits = 8;
constexpr char kSectionName[] = ".pipl";

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

// The fields of the header and of one section entry, from either class.
struct Layout {
  bool wide;
  uint64_t headerSize, entrySize;
};

struct Section {
  uint32_t name = 0, type = 0;
  uint64_t offset = 0, size = 0;
};

Section ReadEntry(const Layout& layout, const uint8_t* p) {
  Section s;
  s.name = U32(p);
  s.type = U32(p + 4);
  s.offset = layout.wide ? U64(p + 24) : U32(p + 16);
  s.size = layout.wide ? U64(p + 32) : U32(p + 20);
  return s;
}

bool Inside(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

// Reads `size` bytes at `offset` into `block`, which the caller has bounded by the file length.
gCStatus ReadAt(gCStream* stream, uint64_t offset, uint64_t size, CMemBlock* block) {
  if (!block->SetSize(size, 0)) return kStatusNoMemory;
  if (size == 0) return kStatusOk;
  if (stream->Seek(offset) != kStatusOk || stream->ReadBytes(block->GetData(), size) != kStatusOk)
    return kNotModule;
  return kStatusOk;
}

}  // namespace

ElfTarget BuildElfTarget() { return sizeof(void*) == 8 ? ElfTarget::kX86_64 : ElfTarget::kI386; }

gCStatus ReadPiPLSection(gCStream* stream, ElfTarget target, CMemBlock* section) {
  const int64_t signedLength = stream->GetLength();
  if (signedLength < 64) return kNotModule;
  const uint64_t length = static_cast<uint64_t>(signedLength);
  uint8_t header[64];
  if (stream->Seek(0) != kStatusOk || stream->ReadBytes(header, sizeof header) != kStatusOk)
    return kNotModule;
  if (std::memcmp(header,
                  "\x7f"
                  "ELF",
                  4) != 0)
    return kNotModule;
  const bool wide = target == ElfTarget::kX86_64;
  if (header[4] != (wide ? 2 : 1) || header[5] != 1 || header[6] != 1) return kNotModule;
  if (U16(header + 16) != kSharedObject) return kNotModule;
  if (U16(header + 18) != (wide ? kMachineX86_64 : kMachineI386)) return kNotModule;
  const Layout layout{wide, wide ? 64u : 52u, wide ? 64u : 40u};
  const uint64_t tableOffset = wide ? U64(header + 0x28) : U32(header + 0x20);
  const uint8_t* counts = header + (wide ? 0x3A : 0x2E);
  const uint64_t entrySize = U16(counts), entries = U16(counts + 2), namesIndex = U16(counts + 4);
  if (entrySize < layout.entrySize || entries == 0 || namesIndex >= entries) return kNotModule;
  if (!Inside(tableOffset, entries * entrySize, length)) return kNotModule;

  CMemBlock table;
  if (gCStatus st = ReadAt(stream, tableOffset, entries * entrySize, &table)) return st;
  const Section names = ReadEntry(layout, table.GetData() + namesIndex * entrySize);
  if (names.type == kSectionNoBits || !Inside(names.offset, names.size, length)) return kNotModule;
  CMemBlock nameBytes;
  if (gCStatus st = ReadAt(stream, names.offset, names.size, &nameBytes)) return st;

  for (uint64_t i = 0; i < entries; ++i) {
    const Section s = ReadEntry(layout, table.GetData() + i * entrySize);
    if (s.name >= names.size || names.size - s.name < sizeof kSectionName) continue;
    if (std::memcmp(nameBytes.GetData() + s.name, kSectionName, sizeof kSectionName) != 0) continue;
    if (s.type == kSectionNoBits || !Inside(s.offset, s.size, length)) return kNotModule;
    return ReadAt(stream, s.offset, s.size, section);
  }
  return kNotModule;
}

gCStatus ReadPiPLSection(const gCFPath& path, CMemBlock* section) {
  gCFile file;
  if (file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) return kNotModule;
  return ReadPiPLSection(&file, BuildElfTarget(), section);
}

std::vector<std::span<const uint8_t>> SplitPiPLSection(std::span<const uint8_t> section) {
  std::vector<std::span<const uint8_t>> lists;
  size_t at = 0;
  while (section.size() - at >= 4) {
    const uint64_t size = U32(section.data() + at);
    at += 4;
    if (size > section.size() - at) break;
    lists.push_back(section.subspan(at, static_cast<size_t>(size)));
    const uint64_t padded = (size + 3) & ~uint64_t{3};
    at = padded >= section.size() - at ? section.size() : at + static_cast<size_t>(padded);
  }
  return lists;
}
