/*
 * Turns short runs of 8-bit text into UTF-16 units and tells which bytes open a multi-byte
 * character. Convert and IsLeadByte both try the table from UpperHalf first and go to an iconv
 * converter only when the page has none. Find keeps the converters in a fixed set of slots, each
 * with its handle and its map of lead bytes. A page that iconv cannot open keeps a slot without a
 * handle, so it is not tried again while it stays there, and its bytes are read as Windows-1252.
 */
#include "framework/richtext/detail/RtfCodePages.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "framework/core/gCString.h"

namespace {

// iconv_open reports failure as -1 cast to the handle type, not as null. Find stores only good
// handles, so elsewhere a null handle means there is no converter.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct CharsetCodePage {
  uint32_t charset;
  uint32_t codePage;
};

// The Windows character sets that carry a code page of their own.
constexpr CharsetCodePage kCharsets[] = {
    {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
    {204, 1251}, {222, 874},  {238, 1250}, {255, 437},
};

}  // namespace

RtfCodePages::~RtfCodePages() {
  for (int32_t i = 0; i < used_; ++i) {
    if (slots_[i].handle) iconv_close(static_cast<iconv_t>(slots_[i].handle));
  }
}

// Charset 204 gives 1251; a charset without a row gives 0.
uint32_t RtfCodePages::CodePageOfCharset(uint32_t charset) {
  for (const CharsetCodePage& row : kCharsets) {
    if (row.charset == charset) return row.codePage;
  }
  return 0;
}

// The reference is good until a later Find reuses its slot, so it should not be kept across calls.
RtfCodePages::Converter& RtfCodePages::Find(uint32_t codePage) {
  for (int32_t i = 0; i < used_; ++i) {
    if (slots_[i].codePage == codePage) return slots_[i];
  }
  // A document names few code pages; past the slots, the oldest converter makes room.
  int32_t slot = used_;
  if (used_ < kSlots) {
    ++used_;
  } else {
    // Slots are reused in turn, whatever was used last. The old handle has to be closed before the
    // record is reset below, or it would leak.
    slot = nextEvicted_;
    nextEvicted_ = (nextEvicted_ + 1) % kSlots;
    if (slots_[slot].handle) iconv_close(static_cast<iconv_t>(slots_[slot].handle));
  }
  Converter& converter = slots_[slot];
  converter = Converter();
  converter.codePage = codePage;
  if (codePage != kDefaultCodePage) {
    char name[16];
    std::snprintf(name, sizeof(name), "CP%u", codePage);
    // Naming the byte order keeps iconv from writing a byte order mark and lets Iconv put the
    // units together low byte first.
    const iconv_t handle = iconv_open("UTF-16LE", name);
    if (handle != kNoConverter) converter.handle = handle;
  }
  return converter;
}

// The caller must pass a converter with a handle and a count of at most kMaxUnits, the size of the
// local input; out needs room for kMaxUnits units, whatever the count.
int32_t RtfCodePages::Iconv(Converter& converter, const uint8_t* bytes, int32_t count,
                            char16_t* out, bool* incomplete) {
  const auto handle = static_cast<iconv_t>(converter.handle);
  char input[kMaxUnits];
  for (int32_t i = 0; i < count; ++i) input[i] = static_cast<char>(bytes[i]);
  char output[kMaxUnits * 2 + 8];
  char* in = input;
  size_t inLeft = static_cast<size_t>(count);
  char* outPos = output;
  size_t outLeft = sizeof(output);
  // A converter serves many calls, so it is put back to its initial state before each one.
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  const size_t done = iconv(handle, &in, &inLeft, &outPos, &outLeft);
  // EINVAL means the input stopped in the middle of a character. errno is read here because the
  // reset below may change it.
  if (incomplete) *incomplete = done == static_cast<size_t>(-1) && errno == EINVAL;
  if (done == static_cast<size_t>(-1)) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  // Code pages with combining marks hold the last character back until the end is signalled.
  iconv(handle, nullptr, nullptr, &outPos, &outLeft);
  int32_t units = static_cast<int32_t>((outPos - output) / 2);
  if (units > kMaxUnits) units = kMaxUnits;
  for (int32_t i = 0; i < units; ++i) {
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(output[2 * i]) |
                                   static_cast<uint8_t>(output[2 * i + 1]) << 8);
  }
  return units;
}

bool RtfCodePages::IsLeadByte(uint32_t codePage, uint8_t byte) {
  if (byte < 0x80 || UpperHalf(codePage) != nullptr) return false;
  Converter& converter = Find(codePage);
  if (!converter.handle) return false;
  if (!converter.leadsKnown) {
    // Each high byte is converted alone, once per converter, and those that iconv calls incomplete
    // are lead bytes. Byte 0x81 is bit 1 of leads[16].
    for (uint32_t b = 0x80; b < 0x100; ++b) {
      const uint8_t one = static_cast<uint8_t>(b);
      char16_t units[kMaxUnits];
      bool incomplete = false;
      Iconv(converter, &one, 1, units, &incomplete);
      if (incomplete)
        converter.leads[b >> 3] = static_cast<uint8_t>(converter.leads[b >> 3] | 1u << (b & 7));
    }
    converter.leadsKnown = true;
  }
  return (converter.leads[byte >> 3] >> (byte & 7)) & 1u;
}

// Returns the number of units written, which may differ from count; a count outside 1 to kMaxUnits
// writes nothing and gives 0.
int32_t RtfCodePages::Convert(uint32_t codePage, const uint8_t* bytes, int32_t count,
                              char16_t* out) {
  if (count < 1 || count > kMaxUnits) return 0;
  if (const char16_t* upper = UpperHalf(codePage)) {
    for (int32_t i = 0; i < count; ++i)
      out[i] = bytes[i] < 0x80 ? bytes[i] : upper[bytes[i] - 0x80];
    return count;
  }
  Converter& converter = Find(codePage);
  if (!converter.handle) {
    for (int32_t i = 0; i < count; ++i) out[i] = Windows1252ToUnit(bytes[i]);
    return count;
  }
  return Iconv(converter, bytes, count, out, nullptr);
}
