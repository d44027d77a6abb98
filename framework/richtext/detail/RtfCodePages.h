#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"

// The 8-bit code pages of RTF text ("\'hh" bytes). Windows-1252 comes from the framework's own
// table, Mac Roman, 437 and 850 from tables of ours; any other code page goes through the C
// library's iconv, and one that iconv does not know reads as 1252. Converters are opened when
// first needed and kept for the parse.
class RtfCodePages : public gCBaseObject {
 public:
  static constexpr uint32_t kDefaultCodePage = 1252;
  static constexpr uint32_t kMacRomanCodePage = 10000;
  static constexpr int32_t kMaxUnits = 4;

  RtfCodePages() = default;
  RtfCodePages(const RtfCodePages&) = delete;
  RtfCodePages& operator=(const RtfCodePages&) = delete;
  ~RtfCodePages();

  // The code page of a Windows character set, or 0 for the sets that have none of their own
  // (ANSI, default, and those not in the table): the document's code page applies to them.
  static uint32_t CodePageOfCharset(uint32_t charset);
  // The characters of bytes 0x80 to 0xFF of a single-byte page we hold a table for (Mac Roman,
  // 437, 850); null for any other page.
  static const char16_t* UpperHalf(uint32_t codePage);

  // Whether the byte starts a two-byte character: iconv finds it an incomplete sequence.
  bool IsLeadByte(uint32_t codePage, uint8_t byte);
  // Converts `count` (1 to 4) bytes into at most kMaxUnits units; the number of units written,
  // 0 when the bytes are no character of the code page.
  int32_t Convert(uint32_t codePage, const uint8_t* bytes, int32_t count, char16_t* out);

 private:
  struct Converter {
    uint32_t codePage = 0;
    void* handle = nullptr;  // an iconv_t; null for 1252 and for code pages iconv lacks
    bool leadsKnown = false;
    uint8_t leads[32] = {};  // one bit per byte value
  };
  static constexpr int32_t kSlots = 6;

  Converter& Find(uint32_t codePage);
  int32_t Iconv(Converter& converter, const uint8_t* bytes, int32_t count, char16_t* out,
                bool* incomplete);

  Converter slots_[kSlots];
  int32_t used_ = 0;
  int32_t nextEvicted_ = 0;
};
