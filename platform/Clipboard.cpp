/*
 * Hands out numbers for named clipboard formats and picks the clipboard the program talks to.
 * Names live in one process-wide table that only grows, so a number stays valid until exit. The
 * table has its own lock, while the installed clipboard pointer has none.
 */
#include "platform/Clipboard.h"

#include <memory>
#include <mutex>

#include "platform/BackendServices.h"

namespace plat {
namespace {

struct FormatNames {
  std::mutex lock;
  std::vector<std::string> names;  // index i is format 0xC000 + i
};

FormatNames& Names() {
  static FormatNames names;
  return names;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

Clipboard* gInstalled = nullptr;

}  // namespace

uint32_t RegisterClipboardFormat(std::string_view name) {
  if (name.empty()) return 0;
  FormatNames& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  for (size_t i = 0; i < table.names.size(); ++i) {
    if (SameIgnoringCase(table.names[i], name)) {
      return kFirstRegisteredClipboardFormat + static_cast<uint32_t>(i);
    }
  }
  // The first spelling is the one kept: after "PNG", asking for "png" returns the same number and
  // ClipboardFormatName still answers "PNG".
  table.names.emplace_back(name);
  return kFirstRegisteredClipboardFormat + static_cast<uint32_t>(table.names.size() - 1);
}

std::string ClipboardFormatName(uint32_t format) {
  FormatNames& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  // Below 0xC000 this unsigned subtraction wraps, so the format itself is tested too; 0xC001 gives
  // index 1, the second name registered.
  const uint32_t i = format - kFirstRegisteredClipboardFormat;
  if (format < kFirstRegisteredClipboardFormat || i >= table.names.size()) return {};
  return table.names[i];
}

uint32_t PngClipboardFormat() {
  static const uint32_t format = RegisterClipboardFormat("PNG");
  return format;
}

Clipboard& ActiveClipboard() {
  if (gInstalled) return *gInstalled;
  Clipboard* own = ActiveServices().TheClipboard();
  return own != nullptr ? *own : *HeadlessServices().TheClipboard();
}

void SetActiveClipboard(Clipboard* clipboard) { gInstalled = clipboard; }

}  // namespace plat
