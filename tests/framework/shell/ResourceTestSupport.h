#pragma once
// Fixtures for the resource-file and string-table tests, made by the framework's own writers
// (or byte by byte where a writer cannot make the damage).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceWriter.h"

struct BlockSpec {
  uint32_t tag;
  uint32_t id;
  std::u16string name;
  Bytes payload;
};

inline Bytes StreamBytes(gCMemFile& stream) {
  const unsigned char* data = stream.GetData();
  return Bytes(data, data + stream.GetSize());
}

// A resource file: the version block first when there is a version, then the blocks.
inline Bytes BuildResourceFile(std::optional<uint32_t> version,
                               const std::vector<BlockSpec>& blocks) {
  gCMemFile out;
  if (version) {
    EXPECT_EQ(WriteResourceVersion(&out, *version), 0u);
  }
  for (const BlockSpec& b : blocks) {
    EXPECT_EQ(
        WriteResourceBlock(&out, b.tag, b.id, Text16(b.name), b.payload.data(), b.payload.size()),
        0u);
  }
  return StreamBytes(out);
}

struct StringSpec {
  uint32_t id;
  std::u16string name;
  std::u16string text;
};

inline Bytes BuildStringFile(const std::vector<StringSpec>& records) {
  gCMemFile out;
  for (const StringSpec& r : records) {
    EXPECT_EQ(WriteStringRecord(&out, r.id, Text16(r.name), Text16(r.text)), 0u);
  }
  return StreamBytes(out);
}

inline Bytes TextListPayload(uint32_t version, const std::vector<TextListItem>& items) {
  gCMemFile out;
  EXPECT_EQ(
      WriteTextListPayload(&out, version, 0, items.data(), static_cast<uint32_t>(items.size())),
      0u);
  return StreamBytes(out);
}

inline void AppendU32(Bytes& bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An owned memory stream holding the bytes, positioned at the start.
inline std::unique_ptr<gCMemFile> MemoryStream(const Bytes& bytes) {
  auto stream = std::make_unique<gCMemFile>();
  if (!bytes.empty()) {
    EXPECT_EQ(stream->WriteBytes(bytes.data(), bytes.size()), 0u);
  }
  EXPECT_EQ(stream->Rewind(), 0u);
  return stream;
}

// The bytes written to a file in the folder and opened for reading.
inline std::unique_ptr<gCFile> FileStream(const TempFolder& folder, const std::string& name,
                                          const Bytes& bytes) {
  WriteFileBytes(folder.File(name), bytes);
  auto file = std::make_unique<gCFile>();
  const gCFRef path = PathOf(folder.File(name));
  EXPECT_EQ(file->Open(&path, FileAccessMode::kRead), 0u);
  return file;
}

// The texts of a list's entries, in order.
inline std::vector<std::u16string> ListTexts(const CTextList& list) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    gCString text;
    list.GetEntryText(&text, i);
    out.push_back(Units(text));
  }
  return out;
}
