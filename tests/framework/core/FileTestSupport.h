#pragma once
// Helpers of the folder, file-system and saving tests: file contents and folder listings, a
// byte stream whose failures a test chooses, and environment variables set for one scope.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "StreamTestSupport.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

inline std::string ReadText(const std::string& file) {
  const Bytes bytes = ReadFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// The names in a folder, sorted: a temporary file left behind shows here.
inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A stream over a vector. It can claim a length other than its data's (`claimedLength`), fail
// every read after `readsBeforeFailure` reads, and records the size of every read.
class ScriptedStream final : public gCStream {
 public:
  ScriptedStream() : gCStream(StreamKind::kMemory) {}
  explicit ScriptedStream(std::vector<uint8_t> bytes)
      : gCStream(StreamKind::kMemory), data(std::move(bytes)) {}

  std::vector<uint8_t> data;
  uint64_t position = 0;
  std::optional<int64_t> claimedLength;
  std::optional<int> readsBeforeFailure;
  std::vector<uint64_t> reads;

  gCStatus ReadBytes(void* buffer, uint64_t count) override {
    reads.push_back(count);
    if (readsBeforeFailure && static_cast<int>(reads.size()) > *readsBeforeFailure)
      return kStatusReadWrite;
    if (position > data.size() || count > data.size() - position) return kStatusReadWrite;
    if (count) std::memcpy(buffer, data.data() + position, count);
    position += count;
    return 0;
  }
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override {
    const uint64_t left = position < data.size() ? data.size() - position : 0;
    *got = count < left ? count : left;
    if (*got) std::memcpy(buffer, data.data() + position, *got);
    position += *got;
    return 0;
  }
  gCStatus ReadAnsiText(gCString*) override { return kStatusNotWritten; }
  gCStatus ReadString(gCString*) override { return kStatusNotWritten; }
  gCStatus ReadLine(gCString*) override { return kStatusNotWritten; }
  gCStatus WriteBytes(const void* buffer, uint64_t count) override {
    if (position + count > data.size()) data.resize(position + count);
    if (count) std::memcpy(data.data() + position, buffer, count);
    position += count;
    return 0;
  }
  gCStatus WriteAnsiText(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus WriteString(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return kStatusNotWritten; }
  gCStatus Rewind() override {
    position = 0;
    return 0;
  }
  gCStatus SeekToEnd() override {
    position = data.size();
    return 0;
  }
  int64_t Tell() override { return static_cast<int64_t>(position); }
  gCStatus GetPosition(uint64_t* out) override {
    *out = position;
    return 0;
  }
  gCStatus Seek(uint64_t to) override {
    position = to;
    return 0;
  }
  gCStatus SetLength(uint64_t length) override {
    data.resize(length);
    return 0;
  }
  // Never at its end while it claims more than it has: the kind of source that once kept a
  // copy loop running for ever.
  uint32_t IsEOF() override { return position >= static_cast<uint64_t>(GetLength()) ? 1 : 0; }
  int64_t GetLength() override {
    return claimedLength ? *claimedLength : static_cast<int64_t>(data.size());
  }

 protected:
  bool IsUsable() const override { return true; }
};

// Sets (or with nullopt unsets) an environment variable until the scope ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};
