/*
 * Keeps one set of clipboard items in memory, replaced whole by each successful Set.
 */
#include "platform/headless/MemoryClipboard.h"

namespace plat {

bool MemoryClipboard::Set(std::vector<ClipboardItem> items) {
  if (failing) return false;
  items_ = std::move(items);
  return true;
}

bool MemoryClipboard::IsOffered(uint32_t format) {
  for (const ClipboardItem& item : items_) {
    if (item.format == format) return true;
  }
  return false;
}

bool MemoryClipboard::Get(uint32_t format, std::vector<uint8_t>& out) {
  if (failing) return false;
  // With a format listed twice, the first item wins; out stays untouched when none matches.
  for (const ClipboardItem& item : items_) {
    if (item.format == format) {
      out = item.bytes;
      return true;
    }
  }
  return false;
}

}  // namespace plat
