#pragma once
#include <vector>

#include "platform/Clipboard.h"

namespace plat {

// A clipboard in memory: the headless backend's, and tests'. Tests may make it fail.
class MemoryClipboard final : public Clipboard {
 public:
  bool Set(std::vector<ClipboardItem> items) override;
  bool IsOffered(uint32_t format) override;
  bool Get(uint32_t format, std::vector<uint8_t>& out) override;

  const std::vector<ClipboardItem>& Items() const { return items_; }
  // While set, Set and Get fail as a clipboard held by another program would.
  bool failing = false;

 private:
  std::vector<ClipboardItem> items_;
};

}  // namespace plat
