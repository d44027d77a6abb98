#pragma once
// The packages' stand: the user's folders redirected into a scratch tree, the program's own
// string table, the codec tables, packages written by our writer or byte by byte, and a
// snapshot of a folder tree to prove what an installation changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CApp.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "tools/respack/StringSource.h"
#include "ui/packages/CKV3PackageWriter.h"
#include "ui/packages/PackageFormat.h"

namespace pkgtest {

inline gCString Text(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str(), static_cast<int64_t>(s.size()));
  return out;
}

inline std::string Utf8(const gCString& s) {
  const gCByteString bytes = s.ToUtf8();
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
}

class PackageTestApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  gCStatus TickOnce() override { return kStatusOk; }
};

// Every message a listener hears, with its sender and value.
class RecordingListener : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t sender;
    uint64_t value;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    heard.push_back({id, a, b});
    return 0;
  }
  std::vector<Heard> heard;
};

// The commands the package sends the UI manager (the question box among them).
class PackageHost : public UiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    if (answer) return answer(id, parameters, sender);
    return 0;
  }
  std::vector<uint32_t> commands;
  std::function<uint32_t(uint32_t, void*, gCCmdTarget*)> answer;
};

// What a folder tree holds: each entry's kind and bytes (a link's target), by relative path.
using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot out;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string relative = std::filesystem::relative(it->path(), root).string();
    const auto status = it->symlink_status();
    if (std::filesystem::is_symlink(status)) {
      out[relative] = "link:" + std::filesystem::read_symlink(it->path()).string();
    } else if (std::filesystem::is_directory(status)) {
      out[relative] = "folder";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      out[relative] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

// The paths that differ between two snapshots.
inline std::vector<std::string> ChangedPaths(const TreeSnapshot& before,
                                             const TreeSnapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [path, what] : after) {
    auto it = before.find(path);
    if (it == before.end() || it->second != what) changed.push_back(path);
  }
  for (const auto& [path, what] : before)
    if (after.find(path) == after.end()) changed.push_back(path);
  return changed;
}

// Chunks written byte by byte, for damage our writer cannot make.
class ChunkBytes {
 public:
  ChunkBytes& Raw(const std::string& bytes) {
    data += bytes;
    return *this;
  }
  ChunkBytes& Header(uint32_t type, uint64_t length) {
    for (int i = 0; i < 4; ++i) data += static_cast<char>((type >> (8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i) data += static_cast<char>((length >> (8 * i)) & 0xFF);
    return *this;
  }
  ChunkBytes& Chunk(uint32_t type, const std::string& payload) {
    Header(type, payload.size());
    data += payload;
    return *this;
  }
  ChunkBytes& U32(uint32_t type, uint32_t value) {
    std::string payload;
    for (int i = 0; i < 4; ++i) payload += static_cast<char>((value >> (8 * i)) & 0xFF);
    return Chunk(type, payload);
  }
  // UTF-16 units of the UTF-8 text, as our writer puts them on a file (with CR LF).
  static std::string Utf16(const std::string& utf8) {
    const gCString text = Text(utf8);
    std::string out;
    for (int64_t i = 0; i < text.GetLength(); ++i) {
      const char16_t unit = text.CharAt(i);
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    }
    return out;
  }
  ChunkBytes& TextChunk(uint32_t type, const std::string& utf8) {
    return Chunk(type, Utf16(utf8) + std::string("\r\0\n\0", 4));
  }
  ChunkBytes& Nested(uint32_t type, const ChunkBytes& inner) { return Chunk(type, inner.data); }
  // The usual start: header, version and identifier.
  static ChunkBytes Package(uint32_t version = 2) {
    ChunkBytes bytes;
    bytes.TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").U32(1, version);
    bytes.Chunk(
        7, std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x01", 16));
    return bytes;
  }
  static ChunkBytes Entry(const std::string& path, const std::string& bytes) {
    ChunkBytes entry;
    entry.TextChunk(0, path).Chunk(1, bytes);
    return entry;
  }
  std::string data;
};

// The scratch tree: home, config, data (the user data folder Kolvane/ below it) and a program
// folder with its Resources; the string table read from the program's own string source.
class PackageStand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    root = temp.Path();
    home = root + "/home";
    config = root + "/config";
    data = root + "/data";
    program = root + "/program/";
    inbox = root + "/inbox";
    for (const std::string& folder : {home, config, data, program + "Resources", inbox})
      std::filesystem::create_directories(folder);
    userData = data + "/Kolvane";
    homeVar = std::make_unique<ScopedEnvVar>("HOME", home);
    configVar = std::make_unique<ScopedEnvVar>("XDG_CONFIG_HOME", config);
    dataVar = std::make_unique<ScopedEnvVar>("XDG_DATA_HOME", data);
    plat::SetActiveBackend(&backend);
    app = std::make_unique<PackageTestApp>();
    oldProgram = CoreFolders().programFolder;
    CoreFolders().programFolder = Text(program);
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    SetUiHost(&host);
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadStringSource(std::string(testpaths::kResourceSources) + "/system.strings",
                                 &entries, &error))
        << error;
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    ASSERT_EQ(file.Rewind(), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&file, 1), kStatusOk);
  }
  void TearDown() override {
    SetUiHost(nullptr);
    ClearImageCodecTables();
    CoreFolders().programFolder = oldProgram;
    app.reset();
    plat::SetActiveBackend(nullptr);
    dataVar.reset();
    configVar.reset();
    homeVar.reset();
  }

  std::string String(uint32_t id, uint32_t part) {
    gCString out;
    app->GetString(out, id, part);
    return Utf8(out);
  }
  // Writes the package with our writer into the inbox.
  std::string WritePackage(CKV3PackageWriter& writer, const std::string& name = "pack.kpk") {
    const std::string path = inbox + "/" + name;
    EXPECT_EQ(writer.Write(Text(path)), kStatusOk);
    return path;
  }
  std::string WriteBytes(const std::string& bytes, const std::string& name = "hand.kpk") {
    const std::string path = inbox + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScopedTempFolder temp;
  std::string root, home, config, data, program, inbox, userData;
  std::unique_ptr<ScopedEnvVar> homeVar, configVar, dataVar;
  plat::HeadlessBackend backend;
  std::unique_ptr<PackageTestApp> app;
  gCString oldProgram;
  PackageHost host;
};

}  // namespace pkgtest
