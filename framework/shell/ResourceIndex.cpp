/*
 * Builds and searches a directory of a resource file's blocks. Loading copies the file into memory
 * and walks it block by block: a version block sets the version, any other block yields an entry
 * with its id, name and offset, and the payload is skipped. The index owns its entries through
 * bare pointers. A load that fails midway keeps the entries added before the failure.
 */
#include "framework/shell/ResourceIndex.h"

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/shell/LineField.h"

uint32_t ResourceIndex::FindById(uint32_t id) const {
  for (const ResourceIndexEntry* entry : entries_) {
    if (entry->id == id) return entry->offset;
  }
  return kNotFound;
}

uint32_t ResourceIndex::FindByName(const gCString& name) const {
  for (const ResourceIndexEntry* entry : entries_) {
    if (entry->name == name) return entry->offset;
  }
  return kNotFound;
}

void ResourceIndex::DeleteEntries() {
  // The objects go first, while the array still holds the pointers to them.
  for (ResourceIndexEntry* entry : entries_) delete entry;
  entries_.RemoveAt(0, entries_.Count());
}

void ResourceIndex::Clear() {
  DeleteEntries();
  (void)entries_.RemoveAll();  // always kStatusOk
}

gCStatus ResourceIndex::AddEntry(ResourceIndexEntry* entry) {
  if (!entry) return kStatusBadParameter;
  const gCStatus status = entries_.Add(entry);
  if (status) delete entry;
  return status;
}

namespace {

// Reads the block at the memory stream's position into the index and leaves the stream where
// the next block starts.
gCStatus IndexBlock(ResourceIndex* index, gCMemFile& data, uint64_t p, uint64_t length) {
  uint32_t tag = 0;
  uint32_t size = 0;
  gCStatus status = data.ReadUInt32(&tag);
  if (!status) status = data.ReadUInt32(&size);
  if (status) return status;
  const uint64_t end = p + kResourceBlockHeaderSize + size;
  if (end > length) return kStatusResourceRead;
  if (tag == kResourceVersion) {
    if (size < 4) return kStatusResourceRead;
    uint32_t version = 0;
    if ((status = data.ReadUInt32(&version)) != 0) return status;
    // The version's 4 bytes are all the block is taken to hold.
    index->SetVersion(version);
    return 0;
  }
  if (size < 4) return kStatusResourceRead;
  ResourceIndexEntry* entry = new ResourceIndexEntry;
  if (!entry) return kStatusNoMemory;
  entry->offset = static_cast<uint32_t>(p);
  status = data.ReadUInt32(&entry->id);
  if (!status) status = ReadLineField(&data, &entry->name, end);
  if (status == kStatusReadWrite) status = kStatusResourceRead;  // the name leaves its block
  if (!status) status = data.Seek(end);
  if (status) {
    delete entry;
    return status;
  }
  // The entry belongs to the index from here on, even if adding fails, so it is not deleted again.
  return index->AddEntry(entry);
}

}  // namespace

gCStatus LoadResourceIndex(ResourceIndex* index, gCStream* file) {
  if (!index || !file) return kStatusBadParameter;
  gCStatus status = file->Rewind();
  if (status) return status == kStatusInvalidFile ? kStatusBadParameter : status;
  // Emptied only after the rewind succeeded, so a file that cannot be rewound leaves the former
  // entries in place.
  index->DeleteEntries();
  index->SetVersion(1);
  const int64_t signedLength = file->GetLength();
  if (signedLength <= 0) return 0;
  const uint64_t length = static_cast<uint64_t>(signedLength);
  // Entries keep 32-bit offsets.
  if (length > 0xFFFFFFFFull) return kStatusResourceRead;
  CMemBlock block;
  if (!block.SetSize(length, 0)) return kStatusNoMemory;
  if ((status = file->ReadBytes(block.GetData(), length)) != 0) return status;
  gCMemFile data(&block);
  uint64_t p = 0;
  // A block needs more than its header: at length 20 the walk stops at p 12, where just 8 bytes
  // remain.
  while (p + kResourceBlockHeaderSize < length) {
    if ((status = IndexBlock(index, data, p, length)) != 0) return status;
    // Asked of the stream, since a version block leaves it behind the version's 4 bytes and other
    // blocks leave it at their computed end.
    const int64_t next = data.Tell();
    if (next < 0) return kStatusReadWrite;
    p = static_cast<uint64_t>(next);
  }
  return 0;
}
