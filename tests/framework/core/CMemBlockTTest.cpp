/*
 * Tests a resizable memory block whose SetSize takes an element count and a zero-fill flag, and
 * returns 1 on success and 0 on refusal. The cases go through growing, shrinking, clearing,
 * freeing and failed allocation, then a block wrapped around memory it does not own. Allocation
 * guards sit in inner scopes, so the calls that set up a block run before them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CMemBlockT.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The length n is in bytes, so callers multiply the element count by the element size.
bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(CMemBlockT, SizesCountElements) {
  CMemBlockT<uint32_t> block;
  EXPECT_EQ(block.GetSize(), 0u);
  EXPECT_EQ(block.GetData(), nullptr);
  ASSERT_EQ(block.SetSize(3, 1), 1u);
  EXPECT_EQ(block.GetSize(), 3u);
  EXPECT_TRUE(AllZero(block.GetData(), 12));
  for (uint32_t i = 0; i < 3; ++i) block.GetData()[i] = 0xA0A0A0A0u + i;

  ASSERT_EQ(block.SetSize(6, 0), 1u);
  EXPECT_EQ(block.GetData()[2], 0xA0A0A0A2u) << "growing keeps the contents";
  ASSERT_EQ(block.SetSize(2, 0), 1u);
  EXPECT_EQ(block.GetSize(), 2u);
  EXPECT_EQ(block.GetData()[1], 0xA0A0A0A1u);
  ASSERT_EQ(block.SetSize(4, 1), 1u);
  EXPECT_TRUE(AllZero(block.GetData(), 16)) << "zero-fill clears the old contents too";
}

TEST(CMemBlockT, SameSizeClearsWithoutAllocating) {
  CMemBlock block;
  ASSERT_EQ(block.SetSize(64, 0), 1u);
  std::memset(block.GetData(), 0x5A, 64);
  unsigned char* data = block.GetData();
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(block.SetSize(64, 0), 1u);
    EXPECT_EQ(block.GetData()[10], 0x5A) << "same size without zero-fill touches nothing";
    EXPECT_EQ(block.SetSize(64, 1), 1u);
    EXPECT_EQ(fail.Attempts(), 0u);
  }
  EXPECT_EQ(block.GetData(), data);
  EXPECT_TRUE(AllZero(data, 64));
}

TEST(CMemBlockT, SizeZeroFreesTheData) {
  CMemBlock block;
  ASSERT_EQ(block.SetSize(10, 0), 1u);
  EXPECT_EQ(block.SetSize(0, 1), 1u);
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetSize(), 0u);
  // Freeing a block that is already empty still counts as success.
  EXPECT_EQ(block.SetSize(0, 0), 1u);
}

TEST(CMemBlockT, FailuresKeepTheOldBlock) {
  CMemBlockT<uint16_t> block;
  ASSERT_EQ(block.SetSize(4, 0), 1u);
  for (uint16_t i = 0; i < 4; ++i) block.GetData()[i] = static_cast<uint16_t>(100 + i);
  const uint16_t* data = block.GetData();
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(block.SetSize(1000, 1), 0u);
  }
  // Element counts whose byte size does not fit are refused before any allocation.
  for (uint64_t count : {UINT64_MAX, UINT64_MAX / 2 + 1, (UINT64_MAX >> 1) + 5}) {
    ScopedAllocFailure watch(1000000);
    // Elements take 2 bytes, so 2^63 + 4 of them would wrap to 8 bytes, exactly what the current
    // four elements occupy, and 2^63 would wrap to 0. Without an overflow check such counts could
    // pass for a same-size or freeing request.
    EXPECT_EQ(block.SetSize(count, 0), 0u) << count;
    EXPECT_EQ(watch.Attempts(), 0u);
  }
  EXPECT_EQ(block.GetData(), data);
  EXPECT_EQ(block.GetSize(), 4u);
  EXPECT_EQ(block.GetData()[3], 103);

  CMemBlock empty;
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(empty.SetSize(8, 0), 0u);
  }
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(gCOSMemBlock, WrapsForeignMemoryWithoutResizingOrFreeingIt) {
  unsigned char foreign[16] = {1, 2, 3};
  {
    gCOSMemBlock block(foreign, sizeof foreign);
    EXPECT_EQ(block.GetData(), foreign);
    EXPECT_EQ(block.GetSize(), 16u);
    for (uint64_t count : {0ull, 16ull, 32ull}) {
      // Even 16, the present size, is refused, whereas an owning block accepts its own size. That
      // foreign[2] is still 3 at the end shows the zero-fill was not applied either.
      EXPECT_EQ(block.SetSize(count, 1), 0u);
      EXPECT_EQ(block.GetData(), foreign);
      EXPECT_EQ(block.GetSize(), 16u);
    }
    CMemBlock& base = block;
    EXPECT_EQ(base.SetSize(4, 0), 0u) << "through the base too";
  }
  // Destruction left the stack memory alone (the sanitizer would object to a free).
  EXPECT_EQ(foreign[2], 3);
}

}  // namespace
