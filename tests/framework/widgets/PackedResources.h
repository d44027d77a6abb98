#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/widgets/WidgetTypes.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"

namespace widgettest {

// The image codecs, started unless a suite before left them running; never taken down, so the
// golden pictures of later suites still read.
inline void StartImageCodecs() {
  if (DecoderTypes().Count() > 0 && EncoderTypes().Count() > 0) return;
  InstallImageCodecs();
  ClearImageCodecTables();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
}

// Chunk bytes by hand, for blocks the packer would refuse to make.
class ChunkBytes {
 public:
  ChunkBytes& Tag(const char (&tag)[5]) { return U32(WidgetTag(tag)); }
  ChunkBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  ChunkBytes& U16(uint16_t v) {
    bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
    return *this;
  }
  // The units, the unit the readers drop, and the NUL.
  ChunkBytes& Text(const std::u16string& text) {
    for (char16_t u : text + u"\r" + std::u16string(1, u'\0')) {
      bytes.push_back(static_cast<unsigned char>(u & 0xFF));
      bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
    return *this;
  }
  // The block: its size, then the chunks.
  std::vector<unsigned char> Block() const {
    std::vector<unsigned char> out;
    const auto size = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(size >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  }
  std::vector<unsigned char> bytes;
};

// A resource file packed in memory from widget sources and raw blocks, installed as the
// application's file with its index and pools while the object lives. Reports shown meanwhile
// are collected.
class PackedResources {
 public:
  PackedResources() {
    HeadlessMessageBoxes().Clear();
    InstallAppResourceHosts();
  }
  ~PackedResources() {
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    HeadlessMessageBoxes().Clear();
  }
  PackedResources(const PackedResources&) = delete;
  PackedResources& operator=(const PackedResources&) = delete;

  // One tree's JSON source, through the packer's own parser (the whole-file checks are left
  // out, so trees the packer would refuse can be made).
  void AddTree(const std::string& json) {
    std::string error;
    EXPECT_TRUE(ParseWidgetSource("test", json, &blocks_, &error)) << error;
  }
  void AddBlock(uint32_t tag, uint32_t id, const std::u16string& name,
                const std::vector<unsigned char>& payload) {
    ManifestBlock block;
    block.tag = tag;
    block.id = id;
    block.name = gCString(name.c_str());
    block.payload = payload;
    blocks_.push_back(std::move(block));
  }
  std::vector<ManifestBlock>& Blocks() { return blocks_; }

  // Writes the file and installs it; the packer's checks pass or fail as `checked` says.
  void Install() {
    Manifest manifest;
    manifest.version = 3;
    manifest.blocks = blocks_;
    ASSERT_EQ(file_.Clear(), 0u);
    ASSERT_EQ(WriteManifest(manifest, &file_), 0u);
    Reinstall();
  }
  // Installs the file's bytes as they now are (after a test damaged them).
  void Reinstall() {
    index_.Clear();
    (void)LoadResourceIndex(&index_, &file_);  // a damaged file keeps what it indexed
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = strings_;
    SetAppResources(&set);
    ASSERT_EQ(file_.Rewind(), 0u);
  }
  // The string table the installed set offers (null: none), from the next Install on.
  void UseStrings(gCStringTable* strings) { strings_ = strings; }
  gCMemFile& File() { return file_; }
  CResourcePool* Pools() { return pools_; }

  // The detail lines of the reports shown so far.
  static std::vector<std::u16string> Reports() {
    std::vector<std::u16string> out;
    for (const auto& box : HeadlessMessageBoxes().Shown()) {
      const size_t line = box.text.find(u'\n');
      out.push_back(line == std::u16string::npos ? std::u16string() : box.text.substr(line + 1));
    }
    return out;
  }
  static bool Reported(const std::u16string& detail) {
    for (const std::u16string& r : Reports()) {
      if (r == detail) return true;
    }
    return false;
  }
  static void ClearReports() { HeadlessMessageBoxes().Clear(); }

 private:
  std::vector<ManifestBlock> blocks_;
  gCMemFile file_;
  ResourceIndex index_;
  gCStringTable* strings_ = nullptr;
  CResourcePool pools_[kResourcePoolCount];
};

}  // namespace widgettest
