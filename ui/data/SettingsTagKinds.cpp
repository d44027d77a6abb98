/*
 * Maps a settings tag to the way its payload is read, using one constant table that serves both
 * the single lookup and callers that walk all the ranges.
 */
#include "ui/data/SettingsTagKinds.h"

#include <iterator>

namespace {

using K = SettingsValueKind;

// Both ends of a range are included, and the ranges must stay ascending and free of overlaps. Tags
// in the gaps are unknown: 0xFF003E83 lies between two block ranges and gives kUnknown.
constexpr SettingsTagRange kRanges[] = {
    {0xFF003021u, 0xFF003022u, K::kInt32}, {0xFF0030A1u, 0xFF0030A1u, K::kInt32},
    {0xFF003202u, 0xFF003202u, K::kInt32}, {0xFF003280u, 0xFF003280u, K::kInt64},
    {0xFF003281u, 0xFF003281u, K::kText},  {0xFF003701u, 0xFF003708u, K::kBlock},
    {0xFF003E82u, 0xFF003E82u, K::kBlock}, {0xFF003E84u, 0xFF003E9Eu, K::kBlock},
    {0xFF003E9Fu, 0xFF003EA0u, K::kInt32}, {0xFF003EA1u, 0xFF003EA4u, K::kBlock},
    {0xFF003EA5u, 0xFF003EA8u, K::kInt32}, {0xFF003F82u, 0xFF003F85u, K::kInt32},
    {0xFF003F86u, 0xFF003F87u, K::kPoint}, {0xFF003F88u, 0xFF003F89u, K::kBlock},
    {0xFF003F8Au, 0xFF003F8Bu, K::kInt32}, {0xFF003F8Cu, 0xFF003F8Du, K::kReal},
    {0xFF003F8Eu, 0xFF003F8Eu, K::kInt32}, {0xFF003F8Fu, 0xFF003F8Fu, K::kBlock},
    {0xFF003F93u, 0xFF003F93u, K::kInt32}, {0xFF003F94u, 0xFF003F94u, K::kBlock},
    {0xFF003F95u, 0xFF003F95u, K::kReal},  {0xFF003F96u, 0xFF003F97u, K::kInt32},
    {0xFF003F98u, 0xFF003F98u, K::kBlock}, {0xFF004100u, 0xFF004100u, K::kBlock},
    {0xFF004200u, 0xFF004200u, K::kInt32}, {0xFF004201u, 0xFF004201u, K::kText},
    {0xFF004202u, 0xFF004203u, K::kInt32}, {0xFF004501u, 0xFF004501u, K::kBlock},
    {0xFF004503u, 0xFF004503u, K::kInt32},
};

}  // namespace

SettingsValueKind GetSettingsTagKind(uint32_t tag) {
  // The first match wins, so an overlapping range added later in the table would be ignored for
  // the shared tags.
  for (const SettingsTagRange& range : kRanges)
    if (tag >= range.first && tag <= range.last) return range.kind;
  return SettingsValueKind::kUnknown;
}

// The table is static, so the pointer stays valid and must not be freed; count may be null.
const SettingsTagRange* SettingsTagRanges(uint32_t* count) {
  if (count != nullptr) *count = static_cast<uint32_t>(std::size(kRanges));
  return kRanges;
}
