/*
 * Reads from a module's property list what the plug-in manager needs to know of a filter, and
 * decides whether the filter can be used. CheckPiPL fills the mode, version and case fields of a
 * new object; ReadPiPLString fetches single texts and leaves storing them to the caller.
 */
#include "plugins/CPSFilter.h"

#include <atomic>

#include "framework/shell/gCProgress.h"
#include "plugins/PiPLList.h"

namespace {

// Serials identify filters in messages and menus across rescans, so they never repeat.
std::atomic<int32_t> g_nextSerial{0};

// Little-endian; the caller makes sure of four bytes.
uint32_t U32(std::span<const uint8_t> d) {
  return static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
         static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
}

uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

}  // namespace

CPSFilter::CPSFilter(int32_t module) : moduleIndex(module), serial(g_nextSerial++) {}

CPSFilter::~CPSFilter() = default;

bool CPSFilter::CheckPiPL(std::span<const uint8_t> list) {
  const auto kind = FindPiPLProperty(list, kPiPLKind);
  if (!kind || kind->data.size() < 4 || U32(kind->data) != kPiPLFilterKind) return false;
  if (const auto mode = FindPiPLProperty(list, kPiPLMode); mode && mode->data.size() >= 4) {
    // Mode bits count from the top of each byte, so they are mirrored: a first byte of 0x50
    // becomes 0x0A, which is kModeGrayscale and kModeRgb together.
    modes = 0;
    for (int i = 0; i < 4; ++i)
      modes |= static_cast<uint32_t>(ReverseBits(mode->data[i])) << (8 * i);
  }
  if (const auto vers = FindPiPLProperty(list, kPiPLVersion); vers && vers->data.size() >= 4)
    version = U32(vers->data);
  if (const auto fici = FindPiPLProperty(list, kPiPLCases)) {
    // Four bytes a case, at most seven cases: byte 13 is the outputHandling of caseTable[3]. Cases
    // the data does not reach keep their default handling of 1, which counts as handled below.
    const size_t n = std::min<size_t>(fici->data.size(), caseTable.size() * 4);
    for (size_t i = 0; i < n; ++i) {
      FilterCaseInfo& c = caseTable[i / 4];
      const uint8_t b = fici->data[i];
      switch (i % 4) {
        case 0:
          c.inputHandling = static_cast<int8_t>(b);
          break;
        case 1:
          c.outputHandling = static_cast<int8_t>(b);
          break;
        case 2:
          c.flags1 = b;
          break;
        default:
          c.flags2 = b;
          break;
      }
    }
  }
  // In a new object, a list without a version or mode leaves that field at 0 and is refused here.
  if (version == 0 || (modes & (kModeGrayscale | kModeRgb)) == 0) return false;
  bool input = false, output = false;
  // Indexes are one below the case numbers 1, 2, 4 and 5.
  for (size_t c : {0, 1, 3, 4}) {
    input = input || caseTable[c].inputHandling != 0;
    output = output || caseTable[c].outputHandling != 0;
  }
  return input && output;
}

gCString CPSFilter::ReadPiPLString(std::span<const uint8_t> list, uint32_t key, gCStatus* status) {
  gCString text;
  if (status) *status = kStatusOk;
  const auto property = FindPiPLProperty(list, key);
  if (!property || property->data.empty()) return text;
  const auto d = property->data;
  if (key == kPiPLEntry64) {
    for (size_t i = 0; i < d.size(); ++i) {
      if (d[i] == 0) {
        if (text.AssignAnsiN(reinterpret_cast<const char*>(d.data()), static_cast<int64_t>(i))) {
          text = gCString();
          if (status) *status = kStatusNoMemory;
        }
        return text;
      }
    }
    return text;
  }
  const size_t length = d[0];
  // A length byte of 5 needs 6 bytes in all.
  if (length + 1 > d.size()) return text;
  if (text.AssignAnsiN(reinterpret_cast<const char*>(d.data() + 1), static_cast<int64_t>(length))) {
    text = gCString();
    if (status) *status = kStatusNoMemory;
  }
  return text;
}
