/*
 * Finds the ".pipl" section of an ELF shared object by reading byte ranges, then cuts that section
 * into property lists. Both ReadPiPLSection overloads wrap their input in a ByteSource and hand it
 * to ReadSection, which checks the header, loads the section table together with the bytes before
 * it, fetches the name table and compares names until one matches. Offsets and sizes come from the
 * file itself, so each is checked against the file's length before it is used. Bytes that do not
 * fit give kNotModule, while a buffer that cannot be sized gives kStatusNoMemory.
 */
#include "plugins/ElfPiPL.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "framework/core/gCFPath.h"
#include "framework/core/gCStream.h"

namespace {

constexpr gCStatus kNotModule = kStatusHandled;
constexpr uint16_t kSharedObject = 3;
constexpr uint16_t kMachineI386 = 3;
constexpr uint16_t kMachineX86_64 = 62;
// A section of this type takes up no bytes in the file, so its offset and size describe nothing
// that could be read.
constexpr uint32_t kSectionNoBits = 8;
constexpr char kSectionName[] = ".pipl";

// These readers assemble values byte by byte, so neither the host's byte order nor the alignment
// of the pointer matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ElfU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t U64(const uint8_t* p) { return ElfU32(p) | static_cast<uint64_t>(ElfU32(p + 4)) << 32; }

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
  s.name = ElfU32(p);
  s.type = ElfU32(p + 4);
  // In a 64-bit entry the flags and address before these fields take 8 bytes each instead of 4,
  // which moves the offset from 16 to 24 and the size from 20 to 32.
  s.offset = layout.wide ? U64(p + 24) : ElfU32(p + 16);
  s.size = layout.wide ? U64(p + 32) : ElfU32(p + 20);
  return s;
}

// Subtracts instead of adding because offset + size could wrap: with length 100, offset 90 and
// size 2^64 - 1 the sum would be 89, yet the size exceeds the 10 bytes left and is refused.
bool Inside(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

// Ranges of a module file. The section table, the name table and the ".pipl" section usually
// lie together near the end, so one read of a window before the table serves all three.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Length() = 0;
  // Exactly `size` bytes at `offset`, which the caller has bounded by the length.
  virtual bool Fill(uint64_t offset, void* out, uint64_t size) = 0;
};

class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(gCStream* stream) : stream_(stream) {}
  uint64_t Length() override {
    const int64_t length = stream_->GetLength();
    return length > 0 ? static_cast<uint64_t>(length) : 0;
  }
  bool Fill(uint64_t offset, void* out, uint64_t size) override {
    return size == 0 ||
           (stream_->Seek(offset) == kStatusOk && stream_->ReadBytes(out, size) == kStatusOk);
  }

 private:
  gCStream* stream_;
};

// A regular file read by position: no stream buffer to refill and no seeks, since a scan opens
// hundreds of modules and reads a few small ranges of each.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const char* name) {
    // Without blocking, so that a pipe put in a plug-in folder cannot stall the scan.
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    // The length stays 0 after a failed open and for a directory, a pipe or an empty file.
    // ReadSection then refuses before its first Fill, so pread is not reached with a descriptor of
    // -1.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
      length_ = static_cast<uint64_t>(st.st_size);
  }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // The destructor closes the descriptor, so a copy would close it a second time.
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  uint64_t Length() override { return length_; }
  bool Fill(uint64_t offset, void* out, uint64_t size) override {
    auto* at = static_cast<uint8_t*>(out);
    while (size > 0) {
      const ssize_t got = ::pread(fd_, at, static_cast<size_t>(size), static_cast<off_t>(offset));
      // A short read goes round the loop again; 0 means the file ended before the length fstat
      // reported, and the range cannot be completed.
      if (got <= 0) return false;
      at += got, offset += static_cast<uint64_t>(got), size -= static_cast<uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  uint64_t length_ = 0;
};

constexpr uint64_t kLookBehind = 16 * 1024;

// Reads `size` bytes at `offset` into `block`, from the window when it holds them.
gCStatus ReadAt(ByteSource* source, const CMemBlock& window, uint64_t windowStart, uint64_t offset,
                uint64_t size, CMemBlock* block) {
  if (!block->SetSize(size, 0)) return kStatusNoMemory;
  if (size == 0) return kStatusOk;
  // Testing the start first keeps the subtraction from wrapping for a range that begins before the
  // window. A range only partly inside is read whole from the source.
  if (offset >= windowStart && Inside(offset - windowStart, size, window.GetSize())) {
    // Inside the window, so within memory this build addresses.
    std::memcpy(block->GetData(), window.GetData() + (offset - windowStart),
                static_cast<size_t>(size));
    return kStatusOk;
  }
  return source->Fill(offset, block->GetData(), size) ? kStatusOk : kNotModule;
}

gCStatus ReadSection(ByteSource* source, ElfTarget target, CMemBlock* section) {
  const uint64_t length = source->Length();
  // 64 bytes hold the header of either class (the 32-bit one has 52), so a single fixed-size read
  // serves both.
  if (length < 64) return kNotModule;
  uint8_t header[64];
  if (!source->Fill(0, header, sizeof header)) return kNotModule;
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
  const uint64_t tableOffset = wide ? U64(header + 0x28) : ElfU32(header + 0x20);
  const uint8_t* counts = header + (wide ? 0x3A : 0x2E);
  const uint64_t entrySize = U16(counts), entries = U16(counts + 2), namesIndex = U16(counts + 4);
  // The walk steps by the file's own entry size, so a larger one is fine, but a smaller one would
  // let ReadEntry run past the end of the table.
  if (entrySize < layout.entrySize || entries == 0 || namesIndex >= entries) return kNotModule;
  if (!Inside(tableOffset, entries * entrySize, length)) return kNotModule;

  // The table with what precedes it, bounded by the file.
  const uint64_t windowStart = tableOffset > kLookBehind ? tableOffset - kLookBehind : 0;
  CMemBlock window;
  // For a table at 100000 with 30 entries of 64 bytes, the window starts at 83616 and holds 16384
  // + 1920 = 18304 bytes. The check above keeps its end within the file.
  const uint64_t windowSize = tableOffset + entries * entrySize - windowStart;
  if (!window.SetSize(windowSize, 0)) return kStatusNoMemory;
  if (!source->Fill(windowStart, window.GetData(), windowSize)) return kNotModule;
  const uint8_t* table = window.GetData() + (tableOffset - windowStart);

  const Section names = ReadEntry(layout, table + namesIndex * entrySize);
  if (names.type == kSectionNoBits || !Inside(names.offset, names.size, length)) return kNotModule;
  CMemBlock nameBytes;
  if (gCStatus st = ReadAt(source, window, windowStart, names.offset, names.size, &nameBytes))
    return st;

  for (uint64_t i = 0; i < entries; ++i) {
    const Section s = ReadEntry(layout, table + i * entrySize);
    // The name needs 6 bytes, its NUL included, before the name table ends. Comparing the NUL as
    // well keeps a longer name such as ".pipl2" from matching.
    if (s.name >= names.size || names.size - s.name < sizeof kSectionName) continue;
    if (std::memcmp(nameBytes.GetData() + s.name, kSectionName, sizeof kSectionName) != 0) continue;
    if (s.type == kSectionNoBits || !Inside(s.offset, s.size, length)) return kNotModule;
    return ReadAt(source, window, windowStart, s.offset, s.size, section);
  }
  return kNotModule;
}

}  // namespace

ElfTarget BuildElfTarget() { return sizeof(void*) == 8 ? ElfTarget::kX86_64 : ElfTarget::kI386; }

gCStatus ReadPiPLSection(gCStream* stream, ElfTarget target, CMemBlock* section) {
  StreamSource source(stream);
  return ReadSection(&source, target, section);
}

gCStatus ReadPiPLSection(const gCFPath& path, CMemBlock* section) {
  gCString full;
  path.GetFullPath(&full);
  // A NUL inside the path would end the C string early, and open would then be given a different,
  // shorter name.
  if (full.IsEmpty() || full.HasNul()) return kNotModule;
  const gCByteString name = full.ToFileName();
  if (name.Failed()) return kStatusNoMemory;
  FileSource source(name.CStr());
  return ReadSection(&source, BuildElfTarget(), section);
}

// The spans point into the caller's section bytes, which must outlive them. A length of 0 yields
// an empty list and the walk goes on.
std::vector<std::span<const uint8_t>> SplitPiPLSection(std::span<const uint8_t> section) {
  std::vector<std::span<const uint8_t>> lists;
  size_t at = 0;
  while (section.size() - at >= 4) {
    const uint64_t size = ElfU32(section.data() + at);
    at += 4;
    if (size > section.size() - at) break;
    lists.push_back(section.subspan(at, static_cast<size_t>(size)));
    const uint64_t padded = (size + 3) & ~uint64_t{3};
    // A list of 5 bytes is padded to 8, so the next length is read 8 bytes on. If the section ends
    // without that padding, the position is set to its end, which keeps the subtraction in the
    // loop condition from wrapping.
    at = padded >= section.size() - at ? section.size() : at + static_cast<size_t>(padded);
  }
  return lists;
}
