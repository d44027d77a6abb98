#pragma once
// Helpers shared by the stream, file and record tests: a private folder per test, and the bytes
// of a file as the system sees them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"

using Bytes = std::vector<uint8_t>;

// A folder under $TMPDIR (or /tmp) made for one test and removed with everything in it after.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kv-streams-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline gCString Text(const std::string& utf8) {
  gCString s;
  EXPECT_EQ(kStatusOk, s.AssignUtf8(utf8.c_str(), static_cast<int64_t>(utf8.size())));
  return s;
}

inline gCString Text16(const std::u16string& units) {
  gCString s;
  EXPECT_EQ(kStatusOk, s.AssignN(units.data(), static_cast<int64_t>(units.size())));
  return s;
}

inline std::u16string Units(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}

inline gCFRef PathOf(const std::string& file) { return gCFRef(Text(file)); }

inline Bytes ReadFileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// UTF-16LE bytes of ASCII text, for building fixtures by hand.
inline Bytes Utf16(const std::u16string& units) {
  Bytes out;
  for (char16_t u : units) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}
