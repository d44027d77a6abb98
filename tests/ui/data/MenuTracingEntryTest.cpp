// The tracing menu's rows are greyed while there is no tracing image: the engine answers that
// question with the image's address, which the menu's storage must hold whole.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/gCCmdTarget.h"
#include "ui/data/CKV3MenuManager.h"

namespace menutracingentry {

// Answers the tracing image's question as the engine does: the address, pointer-sized.
class ImageEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == 0xFF00002Bu && flag == 0 && b != 0) {
      std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(b)), &image, sizeof image);
      return static_cast<int64_t>(reinterpret_cast<uintptr_t>(image));
    }
    return 0;
  }
  void* image = nullptr;
};

TEST(MenuTracingEntry, TracingRowsFollowTheImagesAddress) {
  ImageEngine engine;
  SetEngineCommandTarget(&engine);
  {
    CKV3MenuManager menus;
    EXPECT_TRUE(menus.IsEntryDisabled(100008, 0xB2DFA0F7u)) << "no image: nothing to clear";
    int held = 0;
    engine.image = &held;
    EXPECT_FALSE(menus.IsEntryDisabled(100008, 0xB2DFA0F7u));
    EXPECT_FALSE(menus.IsEntryDisabled(100020, 0xB2DFA0F4u));
  }
  SetEngineCommandTarget(nullptr);
}

}  // namespace menutracingentry
