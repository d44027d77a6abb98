/*
 * Finds a tagged block in a resource file and leaves the stream at its payload. The public loaders
 * pack their request into one small struct and hand it to a single scan, which hops from header to
 * header and reads ids and names only in blocks of the wanted type. The locating functions first
 * ask an index for a starting offset, then run the same scan from there, so an index entry is a
 * hint the file must confirm.
 */
#include "framework/shell/ResourceBlock.h"

#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStream.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceIndex.h"

namespace {

// What a scan looks for: the id, or the name when `byName` is set.
struct BlockWanted {
  uint32_t tag;
  uint32_t id;
  // Borrowed: the string must live until the scan returns.
  const gCString* name;
};

// Reads the id and name of a block of the wanted type and says whether it is the one.
gCStatus ReadCandidate(gCStream* file, const BlockWanted& wanted, uint64_t end, uint32_t* id,
                       gCString* name, bool* match) {
  *match = false;
  gCStatus status = file->ReadUInt32(id);
  if (status) return status;
  // The name can stay unread here because the scan seeks to the block's end after each mismatch.
  if (!wanted.name && *id != wanted.id) return 0;
  status = ReadLineField(file, name, end);
  if (status == kStatusReadWrite) return kStatusResourceRead;  // the name leaves its block
  if (status) return status;
  *match = !wanted.name || *name == *wanted.name;
  return 0;
}

gCStatus ScanForBlock(gCResourceObject* object, const BlockWanted& wanted, gCStream* file,
                      uint64_t* payloadEnd = nullptr) {
  if (!object) return kStatusBadParameter;
  if (!file) file = GetAppResources().systemFile;
  if (!file) return kStatusInvalidFile;
  uint64_t start = 0;
  gCStatus status = file->GetPosition(&start);
  if (status) return status;
  const int64_t signedLength = file->GetLength();
  const uint64_t length = signedLength > 0 ? static_cast<uint64_t>(signedLength) : 0;
  bool wrapped = false;
  uint64_t p = start;
  for (;;) {
    // The start has to be a block boundary, as the bytes there are read as a header. With blocks
    // at 0, 60 and 100 and a start of 100, the second pass tries 0 and 60 and stops; a start of 0
    // leaves it nothing to do.
    if (wrapped && p >= start) break;
    if (p > length || length - p < kResourceBlockHeaderSize) {
      // Too little left for a block: go round once.
      if (wrapped) break;
      wrapped = true;
      p = 0;
      if ((status = file->Rewind()) != 0) return status;
      continue;
    }
    uint32_t tag = 0;
    uint32_t size = 0;
    if ((status = file->ReadUInt32(&tag)) != 0 || (status = file->ReadUInt32(&size)) != 0) {
      return status;
    }
    // Summed in 64 bits, so a large size cannot wrap past the length test: p 16 with size 20 ends
    // at 44.
    const uint64_t end = p + kResourceBlockHeaderSize + size;
    if (end > length) return kStatusResourceRead;
    if (tag == wanted.tag) {
      if (size < 4) return kStatusResourceRead;
      uint32_t id = 0;
      gCString name;
      bool match = false;
      if ((status = ReadCandidate(file, wanted, end, &id, &name, &match)) != 0) return status;
      if (match) {
        if (payloadEnd) *payloadEnd = end;
        // The object is touched only on a match, and the name's break has been consumed, so the
        // file already stands at the payload.
        object->SetId(id);
        return object->Name().Assign(name);
      }
    }
    if ((status = file->Seek(end)) != 0) return status;
    p = end;
  }
  status = file->Seek(start);
  return status ? status : kStatusResourceNotFound;
}

gCStatus LocateBlock(gCResourceObject* object, const BlockWanted& wanted, uint32_t offset,
                     const ResourceSource& source, uint64_t* payloadEnd) {
  // Refused here because the scan would replace a null file with the system file.
  if (!source.file) return kStatusBadParameter;
  gCStatus status = 0;
  if (offset == ResourceIndex::kNotFound) {
    status = source.file->Rewind();
  } else {
    uint64_t at = 0;
    status = source.file->GetPosition(&at);
    // The index ignores types, so the block at this offset may carry another tag; the scan then
    // goes on from it and wraps round.
    if (!status && at != offset) status = source.file->Seek(offset);
  }
  if (status) return status;
  return ScanForBlock(object, wanted, source.file, payloadEnd);
}

}  // namespace

gCStatus LoadResourceBlockById(gCResourceObject* object, uint32_t tag, uint32_t id,
                               gCStream* file) {
  return ScanForBlock(object, BlockWanted{tag, id, nullptr}, file);
}

gCStatus LoadResourceBlockByName(gCResourceObject* object, uint32_t tag, gCString name,
                                 gCStream* file) {
  return ScanForBlock(object, BlockWanted{tag, 0, &name}, file);
}

ResourceSource ResolveResourceSource(gCStream* file, ResourceIndex* index) {
  const AppResourceSet& app = GetAppResources();
  if (!file || file == app.systemFile) {
    ResourceIndex* own =
        app.systemIndex && app.systemIndex->Count() > 0 ? app.systemIndex : nullptr;
    return ResourceSource{app.systemFile, own};
  }
  return ResourceSource{file, index};
}

gCStatus LocateResourceById(gCResourceObject* object, uint32_t tag, uint32_t id,
                            const ResourceSource& source, uint64_t* payloadEnd) {
  const uint32_t offset = source.index ? source.index->FindById(id) : ResourceIndex::kNotFound;
  return LocateBlock(object, BlockWanted{tag, id, nullptr}, offset, source, payloadEnd);
}

gCStatus LocateResourceByName(gCResourceObject* object, uint32_t tag, const gCString& name,
                              const ResourceSource& source, uint64_t* payloadEnd) {
  const uint32_t offset = source.index ? source.index->FindByName(name) : ResourceIndex::kNotFound;
  return LocateBlock(object, BlockWanted{tag, 0, &name}, offset, source, payloadEnd);
}
