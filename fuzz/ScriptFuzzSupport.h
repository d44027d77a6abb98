#pragma once
// Shared by the script fuzz targets: input bytes as UTF-16 text, and the seed rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCString.h"

// Pairs of bytes, little-endian, as code units; an odd last byte is dropped.
inline gCString ScriptFuzzText(const uint8_t* data, size_t size) {
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  gCString text;
  (void)text.AssignN(units.data(), static_cast<int64_t>(units.size()));  // empty on exhaustion
  return text;
}

inline void WriteScriptFuzzSeed(const std::string& name, const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  WriteFuzzSeed(name, bytes);
}
