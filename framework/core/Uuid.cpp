#include "framework/core/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

gCStatus CreateUuid(uint8_t* uuid) {
  if (uuid == nullptr) return 6;
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof(bytes)) {
    const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    got += static_cast<size_t>(n);
  }
  // The version sits in the top nibble of the third field, stored little-endian: byte 7.
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
  // The variant (binary 10) in the top bits of the first of the last eight bytes.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::memcpy(uuid, bytes, sizeof(bytes));
  return 0;
}
