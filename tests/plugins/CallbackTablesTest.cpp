// The callback tables called in process, as a plug-in calls them inside the runner.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/HandleTable.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace callbacktablestest {

// Only the address matters: it stands in for the filter that sets up the tables and is compared
// with the owner field of each suite.
int gOwner = 0;

// Fails every allocation while it lives; the tables' own defaults come back afterwards.
struct FailingAllocations {
  // Every service other than the two set here stays null in the struct that is passed on. The
  // lambdas capture nothing, so they convert to the plain function pointers the services are made
  // of.
  FailingAllocations() {
    runner::SuiteServices s{};
    s.allocate = [](uint64_t) -> void* { return nullptr; };
    s.reallocate = [](void*, uint64_t) -> void* { return nullptr; };
    runner::SetSuiteServices(s);
  }
  ~FailingAllocations() { runner::SetSuiteServices(runner::DefaultSuiteServices()); }
};

class CallbackTables : public ::testing::Test {
 protected:
  // The default services go in before the tables are set up, so no test starts with what another
  // one installed. The record is filled last, from tables that already have their owner.
  void SetUp() override {
    runner::SetSuiteServices(runner::DefaultSuiteServices());
    runner::InitFilterCallbackTables(&gOwner);
    runner::FillTables(&record);
  }
  // Some tests install services of their own and don't take them back, so this puts the defaults
  // in place for whatever runs next.
  void TearDown() override { runner::SetSuiteServices(runner::DefaultSuiteServices()); }

  const void* Acquire(const char* name, int32_t version, int32_t* result) {
    // Starts as a pointer that is not null, so a null result proves that a failed request cleared
    // it.
    const void* suite = reinterpret_cast<const void*>(1);
    *result = record.sSPBasic->acquireSuite(name, version, &suite);
    return suite;
  }

  // GoogleTest builds a new fixture for each test, so the record starts zeroed every time.
  KvFilterRecord record{};
};

TEST_F(CallbackTables, SuitesAreFoundByNameWithoutCaseAndByVersion) {
  struct Case {
    const char* name;
    int32_t version;
    const void* table;
    int32_t result;
  };
  const void* buffer = runner::BufferSuiteTable();
  const void* handle = runner::HandleSuiteTable();
  const void* express = runner::ExpressViewTable();
  // The version is an upper limit, not an exact match: the buffer suite answers to 1, 0 and -5 but
  // not to 2, the handle suite up to 2, and the ExpressView suite to anything from INT32_MIN to
  // INT32_MAX. Names ignore letter case but must match in full, so leaving off the last letter
  // finds nothing.
  const Case cases[] = {
      {"Photoshop Buffer Suite for Plug-ins", 1, buffer, 0},
      {"photoshop buffer suite for plug-ins", 1, buffer, 0},
      {"PHOTOSHOP BUFFER SUITE FOR PLUG-INS", 0, buffer, 0},
      {"Photoshop Buffer Suite for Plug-ins", 2, nullptr, KV_ERR_SUITE_NOT_FOUND},
      {"Photoshop Buffer Suite for Plug-ins", -5, buffer, 0},
      {"Photoshop Buffer Suite for Plug-in", 1, nullptr, KV_ERR_SUITE_NOT_FOUND},
      {"Photoshop Handle Suite for Plug-ins", 1, handle, 0},
      {"Photoshop Handle Suite for Plug-ins", 2, handle, 0},
      {"Photoshop Handle Suite for Plug-ins", 3, nullptr, KV_ERR_SUITE_NOT_FOUND},
      {"AS ZString Suite", 1, runner::ZStringSuiteTable(), 0},
      {"AS ZString Suite", 2, nullptr, KV_ERR_SUITE_NOT_FOUND},
      {"as zstring dictionary suite", 1, runner::ZStringDictionaryTable(), 0},
      {"Photoshop ColorSpace Suite for Plug-ins", 1, runner::ColorSpaceSuiteTable(), 0},
      {"OS Direct ExpressView Suite", 1, express, 0},
      {"OS Direct ExpressView Suite", INT32_MAX, express, 0},
      {"OS Direct ExpressView Suite", INT32_MIN, express, 0},
      {"", 1, nullptr, KV_ERR_SUITE_NOT_FOUND},
      {nullptr, 1, nullptr, KV_ERR_SUITE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // The name is replaced when it is null, because a std::string can't be built from a null
    // pointer.
    SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " " + std::to_string(c.version));
    int32_t result = 0;
    EXPECT_EQ(Acquire(c.name, c.version, &result), c.table);
    EXPECT_EQ(result, c.result);
  }
  // Having nowhere to put the suite is reported differently from not knowing it, even though name
  // and version are good here.
  EXPECT_EQ(record.sSPBasic->acquireSuite(KV_SUITE_BUFFER, 1, nullptr), KV_ERR_SUITE_NOT_SET_UP);
  EXPECT_EQ(record.sSPBasic->releaseSuite(KV_SUITE_BUFFER, 1), 0);
  EXPECT_EQ(record.sSPBasic->undefined(), 0);
  // Every suite table ends with the filter that set it up.
  EXPECT_EQ(runner::BufferSuiteTable()->owner, &gOwner);
  EXPECT_EQ(runner::HandleSuiteTable()->owner, &gOwner);
  EXPECT_EQ(runner::ZStringSuiteTable()->owner, &gOwner);
  EXPECT_EQ(runner::ZStringDictionaryTable()->owner, &gOwner);
  EXPECT_EQ(runner::ColorSpaceSuiteTable()->owner, &gOwner);
  EXPECT_EQ(runner::ExpressViewTable()->owner, &gOwner);
  for (void* p : runner::ExpressViewTable()->procs)
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(p)(), 0);
}

TEST_F(CallbackTables, IsEqualFoldsAsciiCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    uint8_t equal;
  };
  // Only the letters A to Z fold. 0xC4 and 0xE4, like "[" and "{", differ by 0x20 just as "A" and
  // "a" do, yet stay different. Two null pointers are equal, and a null pointer differs from a
  // text.
  const Case cases[] = {
      {"", "", 1},       {"", "a", 0},          {"abc", "ABC", 1},     {"abc", "abd", 0},
      {"abc", "ab", 0},  {"\xC4", "\xE4", 0},   {"Key=1", "kEY=1", 1}, {"[", "{", 0},
      {nullptr, "a", 0}, {nullptr, nullptr, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(record.sSPBasic->isEqual(c.a, c.b), c.equal)
        << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

TEST_F(CallbackTables, TheProcedureTablesHaveTheirVersionsAndCounts) {
  struct Case {
    const KvProcTable* table;
    int16_t version;
    int16_t count;
  };
  // A plug-in may look at version and count before it uses a slot, so both are part of the
  // contract and not just the procedures.
  const Case cases[] = {
      {record.bufferProcs, 2, 5},
      {record.resourceProcs, 3, 4},
      {record.handleProcs, 1, 8},
      {record.imageServicesProcs, 1, 6},
      {record.propertyProcs, 1, 2},
      {record.channelPortProcs, 1, 3},
      {record.descriptorParameters->writeDescriptorProcs, 0, 14},
      {record.descriptorParameters->readDescriptorProcs, 0, 18},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.table, nullptr);
    EXPECT_EQ(c.table->version, c.version);
    EXPECT_EQ(c.table->count, c.count);
  }
  const KvDescriptorParameters* d = record.descriptorParameters;
  EXPECT_EQ(d->descriptorParametersVersion, 0);
  EXPECT_EQ(d->playInfo, 1);
  EXPECT_EQ(d->recordInfo, 1);
  EXPECT_EQ(d->descriptor, nullptr);
  for (int i = 0; i < 18; ++i) {
    // Slot 2 returns one byte instead of an int32_t. It is called through its own type after the
    // loops.
    if (i == 2) continue;
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(d->readDescriptorProcs->procs[i])(), 0);
  }
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(d->writeDescriptorProcs->procs[i])(), 0);
  // The key getter: there is never a next key.
  EXPECT_EQ(reinterpret_cast<uint8_t (*)(void)>(d->readDescriptorProcs->procs[2])(), 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(record.imageServicesProcs->procs[i])(), 0);
  using Count = int16_t (*)(uint32_t);
  using Get = void* (*)(uint32_t, int16_t);
  using Add = int16_t (*)(uint32_t, void*);
  // No resources are offered, not even for the PiPL type: the count is 0, getting one gives null,
  // and adding one is refused with -40.
  EXPECT_EQ(reinterpret_cast<Count>(record.resourceProcs->procs[0])(KV_CODE('P', 'i', 'P', 'L')),
            0);
  EXPECT_EQ(reinterpret_cast<Get>(record.resourceProcs->procs[1])(1, 1), nullptr);
  EXPECT_EQ(reinterpret_cast<Add>(record.resourceProcs->procs[3])(1, nullptr), -40);
  using GetProperty = int16_t (*)(uint32_t, uint32_t, int32_t, intptr_t*, void*);
  // 7 shows whether the refused property request writes to its output; it must not.
  intptr_t simple = 7;
  EXPECT_EQ(
      reinterpret_cast<GetProperty>(record.propertyProcs->procs[0])(1, 2, 0, &simple, nullptr),
      -40);
  // The old field of the record and the first slot of the property table are one and the same
  // function, so a plug-in gets the same answer by either way.
  EXPECT_EQ(record.getPropertyObsolete, record.propertyProcs->procs[0]);
  EXPECT_EQ(simple, 7);
}

TEST_F(CallbackTables, BlocksAndBuffers) {
  void* block = nullptr;
  ASSERT_EQ(runner::PSAllocateBlock(10, &block), 0);
  ASSERT_NE(block, nullptr);
  // Marks the 10 bytes, so byte 9, the last of them, shows that the content moved along when the
  // block grew to 4000.
  std::memset(block, 0x5A, 10);
  void* grown = nullptr;
  // From here on only grown may be used or freed, since the block may have moved.
  ASSERT_EQ(runner::PSReallocateBlock(block, 4000, &grown), 0);
  EXPECT_EQ(static_cast<uint8_t*>(grown)[9], 0x5A);
  EXPECT_EQ(runner::PSFreeBlock(grown), 0);
  void* fresh = nullptr;
  ASSERT_EQ(runner::PSReallocateBlock(nullptr, 8, &fresh), 0) << "a null block is allocated";
  EXPECT_EQ(runner::PSFreeBlock(fresh), 0);
  // The two refusals differ: a negative size is treated like missing memory, -148, while a null
  // output pointer is a bad parameter, -50.
  EXPECT_EQ(runner::PSAllocateBlock(-1, &block), -148);
  EXPECT_EQ(runner::PSAllocateBlock(1, nullptr), -50);

  int32_t requested = 100;
  // The first argument points at the wanted size and the second is the minimum. With memory at
  // hand the buffer has at least the wanted 100 bytes, not just the 5.
  void* buffer = runner::PSBufferNew(&requested, 5);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(requested, 100) << "the requested size is left as it was";
  EXPECT_GE(runner::PSBufferGetSize(buffer), 100);
  // Takes the address of the pointer and clears it, so disposing of the same variable again finds
  // null and does nothing.
  runner::PSBufferDispose(&buffer);
  EXPECT_EQ(buffer, nullptr);
  runner::PSBufferDispose(&buffer);  // nothing for a null buffer
  runner::PSBufferDispose(nullptr);
  // Without a wanted size the minimum alone decides. If that is 0 as well, as further down, no
  // buffer is made.
  void* minimum = runner::PSBufferNew(nullptr, 33);
  ASSERT_NE(minimum, nullptr);
  EXPECT_GE(runner::PSBufferGetSize(minimum), 33);
  runner::PSBufferDispose(&minimum);
  EXPECT_EQ(runner::PSBufferNew(nullptr, 0), nullptr);
  EXPECT_EQ(runner::PSBufferGetSize(nullptr), 0);
  EXPECT_GE(runner::GetBufferSpace(), 0);

  runner::SuiteServices s{};
  // 2^40 bytes do not fit the signed 32-bit result, so the answer is held at 0x7FFFFFFF instead of
  // wrapping; 12345 below passes through unchanged.
  s.availableMemory = []() -> uint64_t { return uint64_t{1} << 40; };
  runner::SetSuiteServices(s);
  EXPECT_EQ(runner::GetBufferSpace(), 0x7FFFFFFF);
  s.availableMemory = []() -> uint64_t { return 12345; };
  runner::SetSuiteServices(s);
  EXPECT_EQ(runner::GetBufferSpace(), 12345);

  // Lives until the end of the test, so each allocation from here on fails.
  FailingAllocations failing;
  // A value that is not null, to tell cleared from untouched. A failed allocation sets its output
  // to null, while a failed reallocation leaves its output as it was.
  block = reinterpret_cast<void*>(1);
  EXPECT_EQ(runner::PSAllocateBlock(10, &block), -148);
  EXPECT_EQ(block, nullptr);
  void* kept = reinterpret_cast<void*>(3);
  EXPECT_EQ(runner::PSReallocateBlock(nullptr, 10, &kept), -148);
  EXPECT_EQ(kept, reinterpret_cast<void*>(3)) << "a failed reallocation hands nothing out";
  requested = 64;
  EXPECT_EQ(runner::PSBufferNew(&requested, 1), nullptr);
}

TEST_F(CallbackTables, HandlesGrowZeroFilledAndOnlyTheTablesOwnAreActedOn) {
  const KvHandleSuite* suite = runner::HandleSuiteTable();
  KvHandle h = suite->New(4);
  ASSERT_TRUE(runner::IsLiveHandle(h));
  EXPECT_EQ(suite->GetSize(h), 4);
  void* address = nullptr;
  // 9 is no lock state, so the 0 read afterwards was written by the call. The lock hands out both
  // the address of the bytes and the state from before.
  uint8_t old = 9;
  suite->SetLock(h, 1, &address, &old);
  EXPECT_EQ(old, 0);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(
      std::vector<uint8_t>(static_cast<uint8_t*>(address), static_cast<uint8_t*>(address) + 4),
      std::vector<uint8_t>(4, 0));
  std::memset(address, 0xAB, 4);
  suite->SetLock(h, 0, nullptr, &old);
  EXPECT_EQ(old, 1);
  ASSERT_EQ(suite->SetSize(h, 9), 0);
  EXPECT_EQ(runner::HandleBytes(h), (std::vector<uint8_t>{0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0}));
  // Shrinking to 2 and growing to 3 brings back a byte that held 0xAB. It must read 0, so growth
  // has to clear the bytes even when the block still has room for them.
  ASSERT_EQ(suite->SetSize(h, 2), 0);
  EXPECT_EQ(runner::HandleBytes(h), (std::vector<uint8_t>{0xAB, 0xAB}));
  ASSERT_EQ(suite->SetSize(h, 3), 0);
  EXPECT_EQ(runner::HandleBytes(h), (std::vector<uint8_t>{0xAB, 0xAB, 0})) << "grown bytes are 0";

  // Locking without an address out does nothing; three locks and one unlock leave none.
  suite->SetLock(h, 1, nullptr, nullptr);
  EXPECT_EQ(runner::HandleLockCount(h), 0);
  // Locks add up, but one unlock clears them all: the count goes from 3 straight to 0, not to 2.
  for (int i = 0; i < 3; ++i) suite->SetLock(h, 1, &address, nullptr);
  EXPECT_EQ(runner::HandleLockCount(h), 3);
  suite->SetLock(h, 0, nullptr, nullptr);
  EXPECT_EQ(runner::HandleLockCount(h), 0);

  // Compared with the count just before, not with a fixed number, so handles left by other tests
  // do not matter.
  const size_t live = runner::LiveHandleCount();
  suite->Dispose(h);
  EXPECT_EQ(runner::LiveHandleCount(), live - 1);
  // h still holds the old address. The table looks it up among its live handles, finds nothing,
  // and does not touch the memory behind it.
  suite->DisposeRegularHandle(h);  // a second time: nothing
  EXPECT_EQ(runner::LiveHandleCount(), live - 1);
  EXPECT_EQ(suite->GetSize(h), 0);

  // A handle the table never made is a null handle.
  KvHandleBlock stranger;
  stranger.size = 99;
  auto* foreign = &stranger;
  EXPECT_EQ(suite->GetSize(foreign), 0);
  EXPECT_EQ(suite->SetSize(foreign, 5), 0);
  EXPECT_EQ(stranger.size, 99);
  // Set to something other than null, so the check below shows that locking a foreign handle
  // clears the address it would hand out.
  address = reinterpret_cast<void*>(1);
  suite->SetLock(foreign, 1, &address, &old);
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(old, 0);
  suite->Dispose(foreign);
  EXPECT_EQ(runner::LiveHandleCount(), live - 1);

  // The buffer procedures' allocation.
  using Allocate = int16_t (*)(int32_t, KvHandle*);
  auto allocate = reinterpret_cast<Allocate>(record.bufferProcs->procs[0]);
  EXPECT_EQ(allocate(8, nullptr), -50);
  KvHandle b = nullptr;
  ASSERT_EQ(allocate(8, &b), 0);
  EXPECT_EQ(runner::GetHandleSize(b), 8);
  // This slot takes the handle by value, so b keeps its old address; only the table knows that the
  // handle is gone.
  reinterpret_cast<void (*)(KvHandle)>(record.bufferProcs->procs[3])(b);
  EXPECT_FALSE(runner::IsLiveHandle(b));

  // Made while memory can still be had, so there is a live handle whose growth can fail below.
  KvHandle kept = suite->New(2);
  FailingAllocations failing;
  EXPECT_EQ(allocate(8, &b), -40);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(suite->New(1), nullptr);
  EXPECT_EQ(suite->SetSize(kept, 1000), -40);
  EXPECT_EQ(suite->GetSize(kept), 2) << "a failed growth leaves the handle as it was";
  suite->Dispose(kept);
}

TEST_F(CallbackTables, ZStringsHoldTheDictionarysTextAndCountTheirReferences) {
  auto lookUp = reinterpret_cast<KvZStringLookUpProc>(runner::ZStringDictionaryTable()->procs[2]);
  // The procedures lie in plain slots without types, so each is cast to its own signature before
  // it is called.
  const KvZStringSuite* z = runner::ZStringSuiteTable();
  auto lengthW = reinterpret_cast<KvZStringLengthProc>(z->procs[kKvZStringLengthAsUnicode]);
  auto lengthC = reinterpret_cast<KvZStringLengthProc>(z->procs[kKvZStringLengthAsC]);
  auto asUnicode = reinterpret_cast<KvZStringAsUnicodeProc>(z->procs[kKvZStringAsUnicode]);
  auto addRef = reinterpret_cast<KvZStringRefProc>(z->procs[kKvZStringAddRef]);
  auto release = reinterpret_cast<KvZStringRefProc>(z->procs[kKvZStringRelease]);
  struct Case {
    const char* key;
    std::u16string text;
  };
  // The text is what follows the first "=", so "key=a=b" gives "a=b". A key without "=" is its own
  // text, and one ending in "=" gives an empty string that is still a live object. Bytes above 127
  // become their Unicode characters, 0xE9 turning into U+00E9.
  const Case cases[] = {
      {"$$$/Filter/Name=Blur More", u"Blur More"},
      {"key=a=b", u"a=b"},
      {"plain", u"plain"},
      {"empty=", u""},
      {"caf\xE9=\xE9t\xE9", u"\u00E9t\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    KvZString s = nullptr;
    ASSERT_EQ(lookUp(nullptr, c.key, &s), 0);
    ASSERT_TRUE(runner::IsLiveZString(s));
    // The two lengths count differently: for "Blur More" the C length is 9, while the Unicode one
    // is 10 because it includes the closing 0. The second is the size a buffer needs.
    EXPECT_EQ(lengthC(s), c.text.size());
    EXPECT_EQ(lengthW(s), c.text.size() + 1);
    // Filled with 0xFFFF, so the closing 0 checked below must have been written by the call.
    std::vector<uint16_t> buffer(c.text.size() + 1, 0xFFFF);
    ASSERT_EQ(asUnicode(s, buffer.data(), static_cast<uint32_t>(buffer.size()), 0), 0);
    EXPECT_EQ(std::u16string(buffer.begin(), buffer.end() - 1), c.text);
    EXPECT_EQ(buffer.back(), 0);
    // A looked-up string comes with one reference that belongs to the caller, so a single release
    // ends it.
    release(s);
    EXPECT_FALSE(runner::IsLiveZString(s));
  }

  KvZString five = nullptr;
  ASSERT_EQ(lookUp(nullptr, "n=12345", &five), 0);
  // "12345" needs six units with its closing 0, so five are refused outright rather than filled
  // with a shortened text.
  uint16_t small[5] = {7, 7, 7, 7, 7};
  EXPECT_EQ(asUnicode(five, small, 5, 0), KV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(small[0], 7) << "nothing is written into a buffer that is too small";
  uint16_t fits[6] = {};
  EXPECT_EQ(asUnicode(five, fits, 6, 0), 0);
  EXPECT_EQ(fits[4], u'5');
  EXPECT_EQ(fits[5], 0);
  // The second reference keeps the string alive through the first release; the second release ends
  // it.
  addRef(five);
  EXPECT_EQ(runner::ZStringRefCount(five), 2u);
  release(five);
  EXPECT_TRUE(runner::IsLiveZString(five));
  release(five);
  EXPECT_FALSE(runner::IsLiveZString(five));

  // Strings the table does not know are null strings.
  EXPECT_EQ(asUnicode(nullptr, fits, 6, 0), -50);
  EXPECT_EQ(asUnicode(five, fits, 6, 0), -50) << "a released string is gone";
  EXPECT_EQ(lengthW(nullptr), 0u);
  EXPECT_EQ(lengthC(five), 0u);
  // Releasing a string that is already gone returns 0 and does nothing, while reading its text
  // gives -50 and its length 0.
  EXPECT_EQ(release(five), 0);
  for (int slot : {0, 1, 5, 11, 14, 16, 20, 21, 22})
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(z->procs[slot])(), 0) << slot;

  FailingAllocations failing;
  // Starts other than null, so the check shows that a failed lookup clears its output.
  KvZString none = reinterpret_cast<KvZString>(1);
  EXPECT_EQ(lookUp(nullptr, "k=v", &none), KV_ERR_STRING_MEMORY);
  EXPECT_EQ(none, nullptr);
}

TEST_F(CallbackTables, TheColorSpaceSuiteMakesCopiesAndDeletes) {
  const KvColorSpaceSuite* cs = runner::ColorSpaceSuiteTable();
  auto make = reinterpret_cast<KvColorMakeProc>(cs->procs[kKvColorSpaceMake]);
  auto remove = reinterpret_cast<KvColorDeleteProc>(cs->procs[kKvColorSpaceDelete]);
  auto monitor = reinterpret_cast<KvColorToMonitorProc>(cs->procs[kKvColorSpaceToMonitorRGB]);
  KvColorID colour = nullptr;
  ASSERT_EQ(make(&colour), 0);
  ASSERT_NE(colour, nullptr);
  // Takes the address of the id and sets it to null, so the caller is not left with a dead one.
  EXPECT_EQ(remove(&colour), 0);
  EXPECT_EQ(colour, nullptr);
  const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t out[8] = {};
  // The count is in colours of 4 bytes, so 2 covers the 8 bytes. They come out exactly as they
  // went in: no conversion takes place.
  EXPECT_EQ(monitor(0, in, out, 2), 0);
  EXPECT_EQ(std::memcmp(in, out, 8), 0);
  uint8_t untouched[4] = {9, 9, 9, 9};
  // A count of 0 or a missing source writes nothing and still reports success.
  EXPECT_EQ(monitor(0, in, untouched, 0), 0);
  EXPECT_EQ(monitor(0, nullptr, untouched, 1), 0);
  EXPECT_EQ(untouched[0], 9);
  for (int slot = 2; slot < 14; ++slot)
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(cs->procs[slot])(), 0);
  FailingAllocations failing;
  EXPECT_EQ(make(&colour), -148);
  EXPECT_EQ(colour, nullptr);
}

// These are globals because the chooser service is a plain function pointer, so the lambda
// installed for it can capture nothing. A test sets gAnswer before the call and reads gAsked and
// gChooserCalls after it.
uint32_t gAsked = 0;
uint32_t gAnswer = 0;
int gChooserCalls = 0;

class ColourServices : public CallbackTables {
 protected:
  void SetUp() override {
    // The base comes first: it installs the default services and would otherwise replace the
    // chooser set below.
    CallbackTables::SetUp();
    gChooserCalls = 0;
    runner::SuiteServices s{};
    s.chooseColour = [](uint32_t rgb) {
      ++gChooserCalls;
      gAsked = rgb;
      return gAnswer;
    };
    runner::SetSuiteServices(s);
  }
  // Fills a complete block with marks in it: the gamut flag starts at 1, so clearing it shows, and
  // the fourth component holds 77, which the chooser has no business changing.
  KvColorServicesInfo Info(int16_t selector, int16_t r, int16_t g, int16_t b) {
    KvColorServicesInfo info{};
    info.infoSize = static_cast<int32_t>(sizeof info);
    info.selector = selector;
    info.resultGamutValid = 1;
    info.colorComponents[0] = r;
    info.colorComponents[1] = g;
    info.colorComponents[2] = b;
    info.colorComponents[3] = 77;
    return info;
  }
};

TEST_F(ColourServices, TheChooserStartsOnTheComponentsLowBytesAndTheyTakeItsAnswer) {
  gAnswer = 0x123456;
  KvColorServicesInfo info = Info(kKvChooseColor, 255, 0, 0);
  EXPECT_EQ(record.colorServices(&info), 0);
  // The three components are packed with the first on top, so 255, 0, 0 becomes 0xFF0000. The
  // answer 0x123456 is taken apart the same way, into 0x12, 0x34 and 0x56.
  EXPECT_EQ(gAsked, 0xFF0000u);
  EXPECT_EQ(info.colorComponents[0], 0x12);
  EXPECT_EQ(info.colorComponents[1], 0x34);
  EXPECT_EQ(info.colorComponents[2], 0x56);
  EXPECT_EQ(info.colorComponents[3], 77);
  EXPECT_EQ(info.resultGamutValid, 0);
  // Values beyond one byte: 0x1280 counts as 0x80, -1 as 0xFF and 0x0107 as 0x07, which packs to
  // 0x80FF07. The answer's top byte 0x80 must come back as 128 and not as a negative number.
  info = Info(kKvChooseColor, 0x1280, -1, 0x0107);
  gAnswer = 0x8001FF;
  EXPECT_EQ(record.colorServices(&info), 0);
  EXPECT_EQ(gAsked, 0x80FF07u) << "only the low bytes are the colour";
  EXPECT_EQ(info.colorComponents[0], 0x80);
}

TEST_F(ColourServices, BadBlocksAndOtherSelectors) {
  struct Case {
    int32_t sizeDelta;
    int16_t selector;
    int16_t result;
    uint8_t gamutAfter;
    int chooserCalls;
  };
  // The size is checked before the selector, so a block too small is refused with -50 and its
  // gamut flag left at 1, even for selector 1. A larger block is accepted. Selectors 1 and 5
  // succeed and clear the flag without calling the chooser or changing the colour.
  const Case cases[] = {
      {0, kKvChooseColor, 0, 0, 1},
      {-4, kKvChooseColor, -50, 1, 0},
      {-56, kKvChooseColor, -50, 1, 0},
      {8, kKvChooseColor, 0, 0, 1},
      {0, 1, 0, 0, 0},
      {0, 5, 0, 0, 0},
      {-4, 1, -50, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sizeDelta) + " " + std::to_string(c.selector));
    gChooserCalls = 0;
    gAnswer = 0x010203;
    KvColorServicesInfo info = Info(c.selector, 9, 9, 9);
    info.infoSize += c.sizeDelta;
    EXPECT_EQ(record.colorServices(&info), c.result);
    EXPECT_EQ(info.resultGamutValid, c.gamutAfter);
    EXPECT_EQ(gChooserCalls, c.chooserCalls);
    if (c.chooserCalls == 0) {
      EXPECT_EQ(info.colorComponents[0], 9);
    }
  }
  // Where pointers are 8 bytes wide the block is 56 bytes, and 52 is refused.
  if (sizeof(void*) == 8) {
    EXPECT_EQ(sizeof(KvColorServicesInfo), 56u);
    KvColorServicesInfo short52 = Info(kKvChooseColor, 1, 2, 3);
    // Only the stated size is wrong; the block itself is whole, so the refusal rests on that field
    // alone.
    short52.infoSize = 52;
    EXPECT_EQ(record.colorServices(&short52), -50);
  }
  EXPECT_EQ(record.colorServices(nullptr), -50);
  // Without the ColorSpace suite set up there is no chooser.
  runner::InitColorSpaceSuite(nullptr);
  KvColorServicesInfo info = Info(kKvChooseColor, 1, 2, 3);
  // The block is as good as those accepted above, so -50 comes from the missing suite. The request
  // ends before the chooser is called, and the components keep their values.
  EXPECT_EQ(record.colorServices(&info), -50);
  EXPECT_EQ(gChooserCalls, 0);
  EXPECT_EQ(info.colorComponents[0], 1);
}

}  // namespace callbacktablestest
