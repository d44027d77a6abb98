/*
 * Walks a module's property list in place, header by header, and returns a view into the caller's
 * bytes, which must therefore outlive the result.
 */
#include "plugins/PiPLList.h"

namespace {

uint32_t ListU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr size_t kCountAt = 6, kFirstProperty = 10, kPropertyHeader = 16;

}  // namespace

std::optional<PiPLProperty> FindPiPLProperty(std::span<const uint8_t> list, uint32_t key) {
  if (list.size() < kFirstProperty) return std::nullopt;
  const int32_t count = static_cast<int32_t>(ListU32(list.data() + kCountAt));
  size_t at = kFirstProperty;
  for (int32_t i = 0; i < count && list.size() - at >= kPropertyHeader; ++i) {
    const uint8_t* p = list.data() + at;
    const uint64_t length = ListU32(p + 12);
    at += kPropertyHeader;
    if (length > list.size() - at) break;
    PiPLProperty property{ListU32(p), ListU32(p + 4), ListU32(p + 8),
                          list.subspan(at, static_cast<size_t>(length))};
    if (property.vendor == kPiPLVendor && property.key == key) return property;
    const uint64_t padded = (length + 3) & ~uint64_t{3};
    // Stopping here keeps `at` inside the list, so the unsigned subtractions above cannot wrap: a
    // length of 5 steps 8 bytes, which an unpadded last property may not have.
    if (padded >= list.size() - at) break;
    at += static_cast<size_t>(padded);
  }
  return std::nullopt;
}
