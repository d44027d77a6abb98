/*
 * Exercises the base classes that framework objects derive from, together with the allocation
 * hooks beneath them. Messages sent through a forwarder go to one of two process-wide targets, UI
 * or engine, and a recording target shows what arrived. Other tests follow objects and buffers
 * through gAllocHooks, counting frees and forcing an allocation to fail, and compare the reported
 * free memory with the limits of the address space. Targets and hooks are global state, so a test
 * that changes them has to put them back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/core/AllocHooks.h"
#include "framework/core/ScopedBufferGuard.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCResourceObject.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Records the last message and keeps one 32-bit property, by the flag convention.
class Recorder : public gCCmdTarget {
 public:
  // For kProperty, b carries the address of a uint32_t: a nonzero flag copies the caller's value
  // into the property, zero copies the property out to the caller. Every message is recorded and
  // answered with the same result.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    ++calls;
    lastId = id;
    lastA = a;
    lastB = b;
    lastFlag = flag;
    if (id == kProperty) {
      auto* value = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b));
      if (flag)
        property = *value;
      else
        *value = property;
    }
    return result;
  }
  static constexpr uint32_t kProperty = 0xFF001234;
  int calls = 0;
  uint32_t lastId = 0;
  uint64_t lastA = 0, lastB = 0;
  // Starts at a value that no forwarder passes, so it can't be mistaken for a received flag.
  int32_t lastFlag = -1;
  uint32_t property = 40;
  // Negative and wider than 32 bits, so a forwarder that cut the result to 32 bits would fail the
  // comparison.
  int64_t result = INT64_C(-0x123456789A);
};

using Forwarder = int64_t (gCCmdTarget::*)(uint32_t, uint64_t, uint64_t);
// One forwarder with the setter of the target it must reach and the flag it must pass on.
struct Route {
  const char* name;
  Forwarder forward;
  void (*set)(gCCmdTarget*);
  int32_t flag;
};
const Route kRoutes[] = {
    {"ForwardToUI", &gCCmdTarget::ForwardToUI, SetUICommandTarget, 1},
    {"ForwardToUINoFlag", &gCCmdTarget::ForwardToUINoFlag, SetUICommandTarget, 0},
    {"ForwardToEngine", &gCCmdTarget::ForwardToEngine, SetEngineCommandTarget, 1},
    {"ForwardToEngineNoFlag", &gCCmdTarget::ForwardToEngineNoFlag, SetEngineCommandTarget, 0},
};

class CommandTargets : public ::testing::Test {
 protected:
  // The tests install objects that live on their own stack, so the global pointers would dangle
  // once a test returns.
  void TearDown() override {
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
  }
};

TEST_F(CommandTargets, ForwardersReachTheirTargetWithTheirFlag) {
  // Every byte differs between and within the two values, so a swapped or shortened parameter
  // shows up.
  const uint64_t a = UINT64_C(0xA1A2A3A4A5A6A7A8);
  const uint64_t b = UINT64_C(0xB1B2B3B4B5B6B7B8);
  for (const Route& route : kRoutes) {
    Recorder target, other, sender;
    route.set(&target);
    EXPECT_EQ((sender.*route.forward)(0xF0000003, a, b), target.result) << route.name;
    EXPECT_EQ(target.calls, 1) << route.name;
    EXPECT_EQ(target.lastId, 0xF0000003u);
    EXPECT_EQ(target.lastA, a);
    EXPECT_EQ(target.lastB, b);
    EXPECT_EQ(target.lastFlag, route.flag) << route.name;
    EXPECT_EQ(sender.calls, 0);  // the object it is called on plays no part

    // The current target now sends the message itself. It still goes to the newly set target, and
    // target.calls stays at 1.
    route.set(&other);
    (target.*route.forward)(1, 2, 3);
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(other.calls, 1);

    // Without a target the answer is 0, and the one set before is no longer called.
    route.set(nullptr);
    EXPECT_EQ((sender.*route.forward)(1, 2, 3), 0) << route.name;
    EXPECT_EQ(other.calls, 1);
  }
}

TEST_F(CommandTargets, UIAndEngineTargetsAreSeparate) {
  Recorder ui, engine, sender;
  SetEngineCommandTarget(&engine);
  EXPECT_EQ(sender.ForwardToUI(1, 0, 0), 0);  // no UI target yet: dropped
  EXPECT_EQ(engine.calls, 0);
  SetUICommandTarget(&ui);
  EXPECT_EQ(GetUICommandTarget(), &ui);
  EXPECT_EQ(GetEngineCommandTarget(), &engine);
  sender.ForwardToEngine(7, 0, 0);
  EXPECT_EQ(engine.lastId, 7u);
  EXPECT_EQ(ui.calls, 0);
}

TEST_F(CommandTargets, PropertiesAreQueriedWithoutFlagAndSetWithIt) {
  Recorder engine, sender;
  SetEngineCommandTarget(&engine);
  uint32_t value = 0;
  // Going through uintptr_t widens the address with zeros, also where pointers have 32 bits.
  auto b = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&value));
  sender.ForwardToEngineNoFlag(Recorder::kProperty, 0, b);
  EXPECT_EQ(value, 40u);
  value = 99;
  sender.ForwardToEngine(Recorder::kProperty, 0, b);
  EXPECT_EQ(engine.property, 99u);
}

TEST_F(CommandTargets, BaseHandlersAnswerZero) {
  gCCmdTarget plain;
  EXPECT_EQ(plain.OnBroadcast(0xF0000000, 1, 2), 0u);
  EXPECT_EQ(plain.HandleMessage(1, 2, 3, 1), 0);
  SetUICommandTarget(&plain);
  EXPECT_EQ(plain.ForwardToUI(1, 2, 3), 0);
}

// A sender's pointer names the object whichever way it was widened to the 64-bit parameter;
// in the 32-bit build an address above 2 GiB widens two ways (gcc sign-extends a direct cast).
TEST_F(CommandTargets, AParameterNamesTheObjectHoweverItsPointerWasWidened) {
  int object = 0, other = 0;
  const auto through = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&object));
  EXPECT_TRUE(ParamIsObject(through, &object));
  EXPECT_FALSE(ParamIsObject(through, &other));
  EXPECT_FALSE(ParamIsObject(0, &object));
  EXPECT_TRUE(ParamIsObject(0, nullptr));
  if constexpr (sizeof(void*) == 4) {
    // The address is only compared, not read. Its top bit is set, so zero and sign extension give
    // the two different parameters that must both match; the third differs in its last byte and
    // must not.
    const auto* high = reinterpret_cast<const void*>(uintptr_t{0xFF8907DCu});
    EXPECT_TRUE(ParamIsObject(0x00000000FF8907DCull, high));
    EXPECT_TRUE(ParamIsObject(0xFFFFFFFFFF8907DCull, high));
    EXPECT_FALSE(ParamIsObject(0x00000000FF8907D8ull, high));
  }
}

TEST(ObjectRoots, SharedStubBodies) {
  // The static_assert also demands that both stubs can be evaluated at compile time.
  static_assert(StubReturnZero() == 0 && StubReturnOne() == 1);
  EXPECT_EQ(StubReturnZero(1, 2.5, "x"), 0);
  EXPECT_EQ(StubReturnOne(nullptr, 7u), 1);
}

TEST(ObjectRoots, ResourceObjectsStartUnloaded) {
  struct Image : gCResourceObject {
    Image() : gCResourceObject(0x696D6167) {}
  };
  Image image;
  EXPECT_EQ(image.GetId(), 0u);
  EXPECT_EQ(image.GetTypeTag(), 0x696D6167u);
  EXPECT_EQ(image.GetPooled(), 0u);
  EXPECT_FALSE(image.Name().HasBuffer());
  EXPECT_FALSE(image.SecondText().HasBuffer());
  EXPECT_FLOAT_EQ(image.GetRealValue(), 0.7f);
  gCResourceObject* base = &image;
  EXPECT_FLOAT_EQ(base->GetRealValue(), 0.7f);
  EXPECT_EQ(base->HandleMessage(1, 2, 3, 0), 0);
}

// Counts frees, so tests can see objects leave through the hooks.
int gFrees = 0;
// Passes the block on to DefaultFree, so counting does not leak it.
void CountingFree(void* p) {
  ++gFrees;
  DefaultFree(p);
}

TEST(ObjectRoots, ObjectsComeAndGoThroughTheHooks) {
  // Static because a local class can't use an automatic variable of the function around it.
  static bool constructed;
  struct Named : gCResourceObject {
    Named() { constructed = true; }
  };
  AllocHooks saved = gAllocHooks;
  // Only the free hook is replaced; the saved copy restores the whole table before the failure
  // test below.
  gAllocHooks.free = CountingFree;
  gFrees = 0;
  gCCmdTarget* object = new Named;
  ASSERT_NE(object, nullptr);
  Named* named = dynamic_cast<Named*>(object);  // the command target is a virtual base
  ASSERT_NE(named, nullptr);
  named->Name() = u"brush";
  delete object;  // virtual: the name's buffer and the object both go back
  EXPECT_EQ(gFrees, 2);
  gAllocHooks = saved;

  // The first object set this to true, so it must be reset for the check after the failed
  // allocation to mean anything.
  constructed = false;
  {
    ScopedAllocFailure fail(1);
    Named* failed = new Named;
    EXPECT_EQ(failed, nullptr);  // null, not an exception, and nothing constructed
  }
  EXPECT_FALSE(constructed);
}

TEST(ObjectRoots, ScopedBufferGuardFreesOnlyWhatItOwns) {
  // The guard takes the address of the pointer, not its value, which lets it set the caller's
  // variable to null after freeing.
  uint8_t* buffer = static_cast<uint8_t*>(gCAlloc(64));
  { ScopedBufferGuard<uint8_t> guard(&buffer, true); }
  EXPECT_EQ(buffer, nullptr);

  buffer = static_cast<uint8_t*>(gCAlloc(64));
  { ScopedBufferGuard<uint8_t> guard(&buffer, false); }
  ASSERT_NE(buffer, nullptr);
  {
    // The block left alone by the non-owning guard is used again here, and since this guard gives
    // up ownership too, the test frees it by hand.
    ScopedBufferGuard<uint8_t> guard(&buffer, true);
    guard.SetOwns(false);  // handed on
  }
  ASSERT_NE(buffer, nullptr);
  gCFree(buffer);

  uint8_t* none = nullptr;
  { ScopedBufferGuard<uint8_t> guard(&none, true); }
  EXPECT_EQ(none, nullptr);
}

TEST(AllocHooks, ZeroSizesGiveUsableBlocks) {
  void* p = DefaultAlloc(0);
  ASSERT_NE(p, nullptr);
  static_cast<char*>(p)[0] = 1;
  // Shrinking to size 0 must neither free the block nor lose its first byte.
  p = DefaultRealloc(p, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<char*>(p)[0], 1);
  DefaultFree(p);
  DefaultFree(nullptr);
  void* q = DefaultRealloc(nullptr, 8);
  ASSERT_NE(q, nullptr);
  DefaultFree(q);
  EXPECT_EQ(gAllocHooks.availableMemory, &GetAvailableMemory);
}

TEST(AllocHooks, AvailableMemoryIsTheFreeAddressSpace) {
  uint64_t available = GetAvailableMemory();
  EXPECT_GT(available, 0u);
  // The upper bounds are 128 TiB for 64-bit pointers and 4 GiB for 32-bit ones.
  EXPECT_LE(available, sizeof(void*) == 8 ? UINT64_C(1) << 47 : UINT64_C(4) << 30);
}

// The process's mapped size as the kernel counts it, in bytes; 0 when unknown.
uint64_t VmSize() {
  unsigned long long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    // Reads up to the VmSize line, whose number is in units of 1024 bytes. Without such a line kb
    // stays 0.
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmSize: %llu", &kb) == 1) break;
    std::fclose(f);
  }
  return kb * 1024;
}

// With an address-space limit of what is mapped now plus 256 MiB, no more than that is free.
// The limit is set in a child process so it does not reach the other tests.
TEST(AllocHooks, AvailableMemoryFollowsTheAddressSpaceLimit) {
  const uint64_t window = UINT64_C(256) << 20;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Lowers the soft limit only; the hard limit is passed back as it was read.
    limit.rlim_cur = static_cast<rlim_t>(VmSize() + window);
    rlimit check{};
    if (setrlimit(RLIMIT_AS, &limit) != 0 || getrlimit(RLIMIT_AS, &check) != 0 ||
        check.rlim_cur != limit.rlim_cur)
      _exit(3);  // an emulator may not pass the limit on
    uint64_t after = GetAvailableMemory();
    // Leaves by _exit, so the child does not run the exit handlers or flush the output buffers it
    // inherited from the test runner. The extra 1 MiB allows for small changes in the mapped size
    // between the two measurements.
    _exit(after > 0 && after <= window + (UINT64_C(1) << 20) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so this must hold before the code is read: 3
  // skips the test, 0 passes, and other values fail.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "address-space limits are not in force here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
