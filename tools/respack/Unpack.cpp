/*
 * Walks a resource file's index in order, writes the content of each block to a numbered file and
 * gathers one manifest line for it. Widget blocks are decoded to JSON, while the others are copied
 * as raw bytes. The first failure ends the run, and the manifest is written last, so files already
 * written stay behind without a new manifest.
 */
#include "tools/respack/Unpack.h"

#include <cstdio>
#include <vector>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceIndex.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/StringSource.h"
#include "tools/respack/WidgetSource.h"

namespace {

bool WriteFile(const std::string& path, const void* bytes, size_t size, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // An empty payload may have a null data pointer, so the write is skipped and an empty file is
  // still created.
  bool ok = file != nullptr && (size == 0 || std::fwrite(bytes, 1, size, file) == size);
  // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) *error = path + ": cannot be written";
  return ok;
}

// Index 7 with ".bin" gives "0007.bin". The number is the block's place in the index, shared by
// both suffixes, so names do not collide.
std::string Numbered(int32_t index, const char* suffix) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d%s", static_cast<int>(index), suffix);
  return name;
}

}  // namespace

bool UnpackResourceFile(const std::string& path, const std::string& folder, std::string* error) {
  gCString text;
  (void)text.AssignUtf8(path.c_str(), static_cast<int64_t>(path.size()));  // empty fails the open
  const gCFRef ref(text);
  gCFile file;
  gCStatus status = file.Open(&ref, FileAccessMode::kRead);
  ResourceIndex index;
  if (status == 0) status = LoadResourceIndex(&index, &file);
  if (status != 0) {
    *error = path + ": cannot be read (status " + std::to_string(status) + ")";
    return false;
  }
  std::string manifest = "version " + std::to_string(index.GetVersion()) + "\n";
  for (int32_t i = 0; i < index.Count(); ++i) {
    const ResourceIndexEntry& entry = *index.GetEntry(i);
    ManifestBlock block;
    uint32_t size = 0;
    status = file.Seek(entry.offset);
    if (status == 0) status = file.ReadUInt32(&block.tag);
    if (status == 0) status = file.ReadUInt32(&size);
    // What stands between the block header and the payload: four bytes and the name field.
    const uint64_t head = 4 + LineFieldSize(entry.name);
    // The stored size covers the head as well. A smaller one would wrap in the subtraction below
    // and ask for a huge payload.
    if (status == 0 && size < head) status = kStatusResourceRead;
    if (status == 0) {
      block.id = entry.id;
      status = block.name.Assign(entry.name);
    }
    if (status == 0) {
      // With a size of 100 and a head of 24, the payload is 76 bytes.
      block.payload.resize(size - head);
      status = file.Seek(entry.offset + kResourceBlockHeaderSize + head);
      if (status == 0) status = file.ReadBytes(block.payload.data(), block.payload.size());
    }
    if (status != 0) {
      *error = path + ": block " + std::to_string(i) + " unreadable (status " +
               std::to_string(status) + ")";
      return false;
    }
    if (IsWidgetKind(block.tag)) {
      std::string json;
      if (!DumpWidgetBlock(block, &json, error)) return false;
      const std::string name = Numbered(i, ".json");
      if (!WriteFile(folder + "/" + name, json.data(), json.size(), error)) return false;
      manifest += "widget " + name + "\n";
      continue;
    }
    uint32_t known = 0;
    // The tag is sent through its text and back, because the manifest line holds only the text and
    // the packer has to accept it.
    if (!ParseTag(TagText(block.tag), &known)) {
      *error =
          path + ": block " + std::to_string(i) + " has the unknown type " + TagText(block.tag);
      return false;
    }
    const std::string name = Numbered(i, ".bin");
    if (!WriteFile(folder + "/" + name, block.payload.data(), block.payload.size(), error)) {
      return false;
    }
    // The name is quoted even when it is plain, so an empty one or one with blanks stays a single
    // field.
    manifest += "block " + TagText(block.tag) + " " + std::to_string(block.id) + " " +
                QuoteField(block.name.ToUtf8().CStr()) + " file " + name + "\n";
  }
  return WriteFile(folder + "/resources.manifest", manifest.data(), manifest.size(), error);
}
