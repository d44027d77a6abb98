#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// Four-character resource types, held as u32 constants and stored little-endian (so 'txlt' is
// the byte string "tlxt" in a file).
enum ResourceTypeTag : uint32_t {
  kResourceImage = 0x696D6167,       // 'imag'
  kResourceImageList = 0x696D6C74,   // 'imlt'
  kResourceImageList8 = 0x696D6C38,  // 'iml8'
  kResourceTextList = 0x74786C74,    // 'txlt'
  kResourceGradient = 0x67726164,    // 'grad'
  kResourceWidget = 0x77646774,      // 'wdgt'
  kResourceSound = 0x61756469,       // 'audi'
  kResourceText = 0x74657874,        // 'text'
  kResourceFont = 0x666F6E74,        // 'font'
  kResourceVersion = 0x76657273,     // 'vers': the file's layout version, not a resource
};

// Every block starts with its tag and the size of what follows these 8 bytes.
inline constexpr uint64_t kResourceBlockHeaderSize = 8;

// One block of a resource file as the index knows it. The tag is not kept: lookups by id or
// name take the first block of any type.
struct ResourceIndexEntry : public gCBaseObject {
  uint32_t id = 0;
  uint32_t offset = 0;  // of the block's tag
  gCString name;
};

// The in-memory directory of one resource file, with the file's layout version.
class ResourceIndex : public gCBaseObject {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;

  ResourceIndex() = default;
  ResourceIndex(const ResourceIndex&) = delete;
  ResourceIndex& operator=(const ResourceIndex&) = delete;
  ~ResourceIndex() { Clear(); }

  // The offset of the first block with that id or name (exact, unit by unit; two empty names
  // are equal), or kNotFound.
  uint32_t FindById(uint32_t id) const;
  uint32_t FindByName(const gCString& name) const;

  // Deletes every entry; Clear also frees the array's storage.
  void DeleteEntries();
  void Clear();

  // Takes the entry over; kStatusNoMemory (the entry deleted) when the array cannot grow.
  gCStatus AddEntry(ResourceIndexEntry* entry);
  int32_t Count() const { return entries_.Count(); }
  const ResourceIndexEntry* GetEntry(int32_t i) const { return entries_.GetAtChecked(i); }

  uint32_t GetVersion() const { return version_; }
  void SetVersion(uint32_t version) { version_ = version; }

 private:
  gCArray<ResourceIndexEntry*> entries_;
  uint32_t version_ = 1;
};

// Reads the directory of a resource file into the index, which is emptied first and has version
// 1 unless the file has a version block. The whole file is read into memory once.
// kStatusOk; kStatusBadParameter when the file is null or not open; kStatusNoMemory when memory
// runs out; kStatusResourceRead when a block runs past the end of the file, is too short for its
// own fields, or the file is too large to index; or the stream's code. Trailing bytes too few for a
// block header are ignored.
gCStatus LoadResourceIndex(ResourceIndex* index, gCStream* file);
