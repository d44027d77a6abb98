/*
 * Answers resource requests out of blocks that a test appends to a memory stream. The Add
 * functions write at the end of the stream; a lookup walks the blocks from the start and stops on
 * the first payload byte, where the image loading reads a byte count and then the encoded picture.
 * Objects put in a pool belong to it and are deleted with the host. The constructor registers the
 * host and the destructor clears both registrations, so a second host alive at the same time would
 * lose its own.
 */
#pragma once
// A resource file in memory with the block layout of the application's files, and the shell's
// side of the image library's resource interfaces over it: block lookup, two pools and image
// records. Installed for the life of the object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCResourceObject.h"
#include "framework/image/ImageResourceLoader.h"
#include "framework/image/ResourceBlockHost.h"
#include "support/ImageFileFixtures.h"

namespace imagefiles {

class TestResourceHost final : public ResourceBlockHost, public ImageResourceLoader {
 public:
  TestResourceHost() {
    SetResourceBlockHost(this);
    SetImageResourceLoader(this);
  }
  ~TestResourceHost() override {
    SetResourceBlockHost(nullptr);
    SetImageResourceLoader(nullptr);
    for (auto& pool : pools_) {
      for (gCResourceObject* object : pool) delete object;
    }
  }
  // A copy would delete the pooled objects a second time.
  TestResourceHost(const TestResourceHost&) = delete;
  TestResourceHost& operator=(const TestResourceHost&) = delete;

  // Block: tag, size of what follows, id, name as UTF-16 ended by CR LF, payload.
  void AddBlock(uint32_t tag, uint32_t id, const std::u16string& name, const Bytes& payload) {
    ByteWriter w;
    // The id counts towards the size, the tag and the size field do not: the name "ab" with a
    // 10-byte payload gives 4 + 4 + 4 + 10 = 22, and the next block starts 30 bytes on.
    w.U32(id);
    for (char16_t c : name) w.U16(c);
    w.U16('\r').U16('\n').Append(payload);
    // Lookups move the position of this same stream, so each block must seek to the end before it
    // is written.
    EXPECT_EQ(kStatusOk, file_.SeekToEnd());
    ByteWriter head;
    head.U32(tag).U32(static_cast<uint32_t>(w.bytes.size()));
    EXPECT_EQ(kStatusOk, file_.WriteBytes(head.bytes.data(), head.bytes.size()));
    EXPECT_EQ(kStatusOk, file_.WriteBytes(w.bytes.data(), w.bytes.size()));
  }
  // An image record: its byte count, then the encoded file.
  void AddImage(uint32_t id, const std::u16string& name, const Bytes& encoded) {
    AddBlock(kImageTypeTag, id, name,
             ByteWriter().U32(static_cast<uint32_t>(encoded.size())).Append(encoded).bytes);
  }
  // A list's payload: exclusive flag, count, names each with one unit to drop and a NUL.
  static Bytes ListPayload(int32_t exclusive, const std::vector<std::u16string>& names,
                           std::optional<int32_t> count = std::nullopt) {
    // A given count replaces the real number of names, so a test can build a list whose count and
    // contents disagree.
    ByteWriter w;
    w.U32(static_cast<uint32_t>(exclusive))
        .U32(static_cast<uint32_t>(count ? *count : static_cast<int32_t>(names.size())));
    for (const std::u16string& n : names) {
      for (char16_t c : n) w.U16(c);
      w.U16('\n').U16(0);
    }
    return w.bytes;
  }

  gCStream* File() { return &file_; }
  size_t PoolSize(int32_t pool) const { return pools_[pool].size(); }
  void RefusePools(bool refuse) { refuse_ = refuse; }

  gCStatus LocateBlock(gCResourceObject* object, uint32_t tag, const gCString* name, uint32_t id,
                       gCStream* file, ResourceIndex* index, ResourceBlockSource* source) override {
    gCStream* stream = file ? file : &file_;
    const int64_t length = stream->GetLength();
    // 12 bytes are the tag, the size and the id; a shorter rest cannot hold a block and ends the
    // search.
    for (int64_t at = 0; at + 12 <= length;) {
      EXPECT_EQ(kStatusOk, stream->Seek(static_cast<uint64_t>(at)));
      uint32_t blockTag = 0, size = 0, blockId = 0;
      EXPECT_EQ(kStatusOk, stream->ReadUInt32(&blockTag));
      EXPECT_EQ(kStatusOk, stream->ReadUInt32(&size));
      EXPECT_EQ(kStatusOk, stream->ReadUInt32(&blockId));
      gCString blockName;
      std::u16string text;
      // The loop also consumes the CR, which leaves the LF for the next read.
      for (uint16_t unit = 0; stream->ReadUInt16(&unit) == 0 && unit != '\r';) text.push_back(unit);
      uint16_t lineFeed;
      EXPECT_EQ(kStatusOk, stream->ReadUInt16(&lineFeed));
      EXPECT_EQ(kStatusOk, blockName.AssignN(text.data(), static_cast<int64_t>(text.size())));
      // A name, when given, decides alone and the id is ignored; the first match in file order
      // wins.
      if (blockTag == tag && (name ? blockName == *name : blockId == id)) {
        object->SetId(blockId);
        object->Name() = blockName;
        // The stream now stands on the first payload byte, and LoadImageResource reads on from
        // there.
        source->file = stream;
        source->index = index;
        return 0;
      }
      at += 8 + size;
    }
    return kStatusResourceNotFound;
  }
  gCResourceObject* FindPooledById(int32_t pool, uint32_t id) override {
    for (gCResourceObject* o : pools_[pool]) {
      if (o->GetId() == id) return o;
    }
    return nullptr;
  }
  gCResourceObject* FindPooledByName(int32_t pool, const gCString& name) override {
    for (gCResourceObject* o : pools_[pool]) {
      if (o->Name() == name) return o;
    }
    return nullptr;
  }
  gCStatus AddPooled(int32_t pool, gCResourceObject* object) override {
    // A refused object is neither stored nor marked as pooled, so the destructor will not delete
    // it.
    if (refuse_) return kStatusNoMemory;
    pools_[pool].push_back(object);
    object->SetPooled(1);
    return 0;
  }

  gCStatus LoadImageResource(CImageBase& image, const ImageResourceRequest& request) override {
    ResourceBlockSource source;
    const gCStatus status = LocateBlock(&image, kImageTypeTag, request.name, request.id,
                                        request.file, request.index, &source);
    if (status != 0) return status;
    int32_t size = 0;
    // A negative count is refused before the cast to size_t would turn it into a huge one.
    if (source.file->ReadInt32(&size) != 0 || size < 0) return kStatusResourceRead;
    Bytes bytes(static_cast<size_t>(size));
    if (size > 0 && source.file->ReadBytes(bytes.data(), bytes.size()) != 0)
      return kStatusResourceRead;
    gCMemFile encoded;
    Fill(encoded, bytes);
    return LoadImageFromStream(&encoded, &image) == 0 ? kStatusOk : kStatusResourceRead;
  }
  CImageBase* FindPooledImage(uint32_t id, uint32_t) override {
    // Images live in pool 1. The cast gives null both when nothing was found and when the object
    // found is no image.
    return dynamic_cast<CImageBase*>(FindPooledById(1, id));
  }
  gCStatus AddPooledImage(CImageBase* image) override { return AddPooled(1, image); }

 private:
  gCMemFile file_;
  std::vector<gCResourceObject*> pools_[2];
  bool refuse_ = false;
};

}  // namespace imagefiles
