#pragma once
#include <cstdint>

// How the payload of a settings record is read, fixed by its tag.
enum class SettingsValueKind : uint32_t {
  kUnknown,  // not a tag the settings reader knows
  kInt32,    // a 32-bit integer (int32_t or uint32_t)
  kInt64,    // a 64-bit integer
  kReal,     // a 32-bit float
  kPoint,    // x and y as 32-bit integers, an IPoint
  kText,     // a string record, trimmed, into a gCString
  kBlock,    // the payload bytes, into a gCStream
};

SettingsValueKind GetSettingsTagKind(uint32_t tag);

// Every tag the reader knows, in ascending order (for the tests and the fuzz target).
struct SettingsTagRange {
  uint32_t first;
  uint32_t last;
  SettingsValueKind kind;
};
const SettingsTagRange* SettingsTagRanges(uint32_t* count);
