/*
 * Gathers a package's texts, preview, identifier and groups in memory and writes them out as a row
 * of chunks. The setters and Add calls only fill this state; output begins in WriteTo, which Write
 * runs inside an atomic save. WriteTo puts the header, version and other package data first, then
 * calls WriteGroup for each group, which nests one WriteEntry chunk per entry. A status other than
 * kStatusOk stops the chain, and a bad argument to AddFile or AddBytes is remembered and makes
 * later writes fail.
 */
#include "ui/packages/CKV3PackageWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/AllocHooks.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/Uuid.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageNames.h"

struct CKV3PackageWriter::Entry {
  gCString name;
  gCFPath source;                  // a file read when the package is written, or
  unsigned char* bytes = nullptr;  // bytes held since AddBytes
  uint64_t count = 0;
  // The entry owns its bytes, which is why groups hold entries by pointer: a copied Entry would
  // free the same block twice.
  ~Entry() { gCFree(bytes); }
};

struct CKV3PackageWriter::Group {
  uint32_t kind = 0;
  gCString name;
  // Goes into the package only for a group of kind kToolPresets; WriteGroup leaves it out for
  // other kinds.
  uint32_t toolId = 0xFFFFFFFFu;
  gCArray<Entry*> entries;
  ~Group() {
    for (Entry* entry : entries) delete entry;
  }
};

CKV3PackageWriter::CKV3PackageWriter() = default;

CKV3PackageWriter::~CKV3PackageWriter() {
  for (Group* group : groups_) delete group;
  gCFree(preview_);
}

gCStatus CKV3PackageWriter::SetPreview(CImageBase* image) {
  // The old preview goes first, so a null image simply clears it, and a failed encoding leaves no
  // preview rather than the previous one. WriteTo then omits the preview chunk.
  gCFree(preview_);
  preview_ = nullptr;
  previewSize_ = 0;
  if (image == nullptr) return kStatusOk;
  gCMemFile png;
  const gCStatus saved = SaveImageAs(&png, image, gCString(u"PNG"), DefaultImageSaveParams);
  if (saved != kStatusOk) return saved;
  const auto size = static_cast<uint64_t>(png.GetSize());
  preview_ = static_cast<unsigned char*>(gCAlloc(size));
  if (preview_ == nullptr) return kStatusNoMemory;
  std::memcpy(preview_, png.GetData(), static_cast<size_t>(size));
  previewSize_ = size;
  return kStatusOk;
}

void CKV3PackageWriter::SetIdentifier(const uint8_t identifier[16]) {
  std::memcpy(identifier_, identifier, sizeof identifier_);
  hasIdentifier_ = true;
}

gCStatus CKV3PackageWriter::EnsureIdentifier() {
  // An identifier once set or made is kept, so writing the same object twice gives both packages
  // the same one.
  if (hasIdentifier_) return kStatusOk;
  // An identifier of zeros is no identifier to the reader.
  do {
    if (CreateUuid(identifier_) != kStatusOk) return kStatusFailure;
  } while (std::all_of(identifier_, identifier_ + 16, [](uint8_t b) { return b == 0; }));
  hasIdentifier_ = true;
  return kStatusOk;
}

int32_t CKV3PackageWriter::AddGroup(uint32_t kind, const gCString& name, uint32_t toolId) {
  auto* group = new (std::nothrow) Group();
  if (group == nullptr) return -1;
  group->kind = kind;
  group->name = name;
  group->toolId = toolId;
  // Until the list holds the group, the destructor cannot reach it, so a failed Add has to delete
  // it here.
  if (groups_.Add(group) != kStatusOk) {
    delete group;
    return -1;
  }
  // Groups are only ever appended, so an index stays right for later AddFile and AddBytes calls;
  // the first group gets 0.
  return groups_.Count() - 1;
}

gCStatus CKV3PackageWriter::AddFile(int32_t group, const gCFPath& source) {
  if (group < 0 || group >= groups_.Count()) {
    // Nothing resets this flag: even if the caller ignores the status returned here, Write and
    // WriteTo refuse later.
    badIndex_ = true;
    return kStatusBadParameter;
  }
  auto* entry = new (std::nothrow) Entry();
  if (entry == nullptr) return kStatusNoMemory;
  entry->source = source;
  gCString text;
  source.GetPath(&text);
  entry->name = PackageBaseName(text);
  if (groups_[group]->entries.Add(entry) != kStatusOk) {
    delete entry;
    return kStatusNoMemory;
  }
  return kStatusOk;
}

gCStatus CKV3PackageWriter::AddBytes(int32_t group, const gCString& name, const void* bytes,
                                     uint64_t count) {
  // Null bytes are fine with a count of 0, which makes an empty entry; null with a larger count is
  // refused like a bad index.
  if (group < 0 || group >= groups_.Count() || (bytes == nullptr && count != 0)) {
    badIndex_ = true;
    return kStatusBadParameter;
  }
  auto* entry = new (std::nothrow) Entry();
  if (entry == nullptr) return kStatusNoMemory;
  entry->name = PackageBaseName(name);
  if (count != 0) {
    entry->bytes = static_cast<unsigned char*>(gCAlloc(count));
    if (entry->bytes == nullptr) {
      delete entry;
      return kStatusNoMemory;
    }
    std::memcpy(entry->bytes, bytes, static_cast<size_t>(count));
  }
  entry->count = count;
  if (groups_[group]->entries.Add(entry) != kStatusOk) {
    delete entry;
    return kStatusNoMemory;
  }
  return kStatusOk;
}

gCStatus CKV3PackageWriter::WriteEntry(gCStream* out, const Entry& entry) {
  ChunkSizePatch patch;
  // The entry's size is not known yet, so the chunk is opened with a patch that EndChunk
  // completes. An early return leaves the chunk open, and the output is then unusable.
  gCStatus status = BeginChunk(out, kGroupChunkEntry, &patch);
  if (status != kStatusOk) return status;
  gCFile file;
  int64_t length = static_cast<int64_t>(entry.count);
  if (entry.source.IsSet()) {
    if (file.OpenExisting(&entry.source, FileAccessMode::kRead) != kStatusOk)
      return kStatusFileNotFound;
    // Taken when the package is written, not at AddFile. The same number goes into the chunk
    // header and limits the copy below, so the announced and the copied size agree.
    length = file.GetLength();
    if (length < 0) {
      (void)file.Close();  // read only
      return kStatusReadWrite;
    }
  }
  // The name comes first, so that bytes a damage cuts short still leave the entry its name for
  // the log. An empty file's bytes come first instead: a chunk with no payload byte after its
  // length is no chunk to the reader when it ends its stream.
  if (length > 0) status = WriteChunkString(out, kEntryChunkPath, entry.name);
  if (status == kStatusOk) status = WriteChunkHeader(out, kEntryChunkBytes, length);
  if (status == kStatusOk && length > 0) {
    status = entry.source.IsSet() ? out->CopyFrom(&file, 0, static_cast<uint64_t>(length))
                                  : out->WriteBytes(entry.bytes, entry.count);
  }
  // Closed before the status is looked at, so a failed copy closes the file too.
  if (entry.source.IsSet()) (void)file.Close();  // read only
  // A chunk header takes 12 bytes, 4 of type and 8 of length. Were an empty bytes chunk last, 12
  // bytes would be left, and PackageChunkWalk stops when 12 - 4 <= 8 without reporting it; the
  // name written after it prevents that.
  if (status == kStatusOk && length == 0)
    status = WriteChunkString(out, kEntryChunkPath, entry.name);
  if (status != kStatusOk) return status;
  return EndChunk(out, patch);
}

gCStatus CKV3PackageWriter::WriteGroup(gCStream* out, const Group& group) {
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(out, static_cast<uint32_t>(PackageChunkType::kGroup), &patch);
  if (status == kStatusOk) status = WriteChunkUInt32(out, kGroupChunkKind, group.kind);
  if (status == kStatusOk) status = WriteChunkString(out, kGroupChunkName, group.name);
  if (status == kStatusOk && group.kind == static_cast<uint32_t>(PackageContentKind::kToolPresets))
    status = WriteChunkUInt32(out, kGroupChunkTool, group.toolId);
  // Entries are written before EndChunk, so they lie inside the group's chunk and count towards
  // its size.
  for (int32_t i = 0; status == kStatusOk && i < group.entries.Count(); ++i)
    status = WriteEntry(out, *group.entries[i]);
  if (status != kStatusOk) return status;
  return EndChunk(out, patch);
}

// On failure, whatever has already gone out stays in the stream; a caller with its own stream has
// to discard it.
gCStatus CKV3PackageWriter::WriteTo(gCStream* out) {
  if (out == nullptr || badIndex_) return kStatusBadParameter;
  gCStatus status = EnsureIdentifier();
  if (status == kStatusOk)
    status = WriteChunkString(out, static_cast<uint32_t>(PackageChunkType::kHeader),
                              gCString(kPackageHeaderText));
  if (status == kStatusOk)
    status =
        WriteChunkUInt32(out, static_cast<uint32_t>(PackageChunkType::kVersion), kPackageVersion);
  if (status == kStatusOk)
    status = WriteChunkString(out, static_cast<uint32_t>(PackageChunkType::kName), name_);
  if (status == kStatusOk)
    status = WriteChunkString(out, static_cast<uint32_t>(PackageChunkType::kByline), byline_);
  if (status == kStatusOk)
    status =
        WriteChunkString(out, static_cast<uint32_t>(PackageChunkType::kDescription), description_);
  if (status == kStatusOk && preview_ != nullptr) {
    status = WriteChunkHeader(out, static_cast<uint32_t>(PackageChunkType::kPreview),
                              static_cast<int64_t>(previewSize_));
    if (status == kStatusOk) status = out->WriteBytes(preview_, previewSize_);
  }
  if (status == kStatusOk) {
    status = WriteChunkHeader(out, static_cast<uint32_t>(PackageChunkType::kIdentifier), 16);
    if (status == kStatusOk) status = out->WriteBytes(identifier_, 16);
  }
  for (int32_t i = 0; status == kStatusOk && i < groups_.Count(); ++i)
    status = WriteGroup(out, *groups_[i]);
  return status;
}

gCStatus CKV3PackageWriter::Write(const gCString& target) {
  // Tested before the save starts, so a bad index does not touch the target at all; WriteTo tests
  // again for callers that use it directly.
  if (badIndex_) return kStatusBadParameter;
  return SaveFileAtomically(target, [this](gCStream& out) { return WriteTo(&out); });
}
