#pragma once
// Tagged records (u32 tag, i64 size, payload, little-endian) as our writers wrote them, edited
// into shapes no writer of ours makes: nested deeper, or a count record without what it counts.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline uint32_t RecordU32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline int64_t RecordSizeAt(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + 4 + static_cast<size_t>(i)];
  return static_cast<int64_t>(v);
}

inline void PutRecordHeader(uint8_t* at, uint32_t tag, int64_t size) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(tag >> (8 * i));
  for (int i = 0; i < 8; ++i)
    at[4 + i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
}

// The whole record `record` (header and payload) with its payload wrapped in `depth` more
// records of its own tag. With `padTag` not 0 every level also holds an empty record of that tag
// after the level inside it, so that no two levels end at the same byte.
inline std::vector<uint8_t> NestRecord(const std::vector<uint8_t>& record, int32_t depth,
                                       uint32_t padTag = 0) {
  if (record.size() < 12 || depth < 0) return record;
  const uint32_t tag = RecordU32At(record, 0);
  const size_t levels = static_cast<size_t>(depth) + 1;
  const size_t pad = padTag != 0 ? 12 : 0;
  const size_t payload = record.size() - 12;
  std::vector<uint8_t> out(levels * (12 + pad) + payload);
  // Level k, counted from the outside, holds the levels inside it, the payload and its padding.
  for (size_t k = 0; k < levels; ++k) {
    const size_t inner = (levels - 1 - k) * (12 + pad) + payload + pad;
    PutRecordHeader(&out[k * 12], tag, static_cast<int64_t>(inner));
  }
  for (size_t i = 0; i < payload; ++i) out[levels * 12 + i] = record[12 + i];
  if (pad != 0)
    for (size_t k = 0; k < levels; ++k)
      PutRecordHeader(&out[levels * 12 + payload + k * 12], padTag, 0);
  return out;
}

// In the record whose header starts at `outerAt`: the first record inside it tagged `tag` gets
// `count` as its first four payload bytes, the `following` records after it are dropped, and
// the outer record's size is made to fit. False (bytes unchanged) when the records are not
// there.
inline bool SetCountDropFollowing(std::vector<uint8_t>& bytes, size_t outerAt, uint32_t tag,
                                  int32_t count, int32_t following) {
  if (outerAt + 12 > bytes.size()) return false;
  const int64_t outer = RecordSizeAt(bytes, outerAt);
  if (outer < 0 || static_cast<uint64_t>(outer) > bytes.size() - outerAt - 12) return false;
  const size_t end = outerAt + 12 + static_cast<size_t>(outer);
  size_t at = outerAt + 12;
  // Walks one record on; false when none is whole there.
  auto next = [&](size_t* pos) {
    if (*pos + 12 > end) return false;
    const int64_t size = RecordSizeAt(bytes, *pos);
    if (size < 0 || static_cast<uint64_t>(size) > end - *pos - 12) return false;
    *pos += 12 + static_cast<size_t>(size);
    return true;
  };
  while (at + 12 <= end && RecordU32At(bytes, at) != tag)
    if (!next(&at)) return false;
  if (at + 16 > end || RecordSizeAt(bytes, at) < 4) return false;
  size_t from = at;
  if (!next(&from)) return false;
  size_t to = from;
  for (int32_t i = 0; i < following; ++i)
    if (!next(&to)) return false;
  for (int i = 0; i < 4; ++i)
    bytes[at + 12 + static_cast<size_t>(i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
              bytes.begin() + static_cast<std::ptrdiff_t>(to));
  PutRecordHeader(&bytes[outerAt], RecordU32At(bytes, outerAt),
                  outer - static_cast<int64_t>(to - from));
  return true;
}

}  // namespace testsupport
