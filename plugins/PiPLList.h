#pragma once
// One property list of a filter module: a count (i32) at byte 6 and properties from byte 10,
// each {vendor, key, id, length, data padded to 4}. Codes are compared as the u32 values stored.
#include <cstdint>
#include <optional>
#include <span>

inline constexpr uint32_t kPiPLVendor = 0x3842494D;  // '8BIM'

struct PiPLProperty {
  uint32_t vendor = 0, key = 0, id = 0;
  std::span<const uint8_t> data;
};

// The first property of vendor '8BIM' with `key`. The count is only an upper limit, and a
// property whose length reaches past the list ends the list (what came before stays).
std::optional<PiPLProperty> FindPiPLProperty(std::span<const uint8_t> list, uint32_t key);
