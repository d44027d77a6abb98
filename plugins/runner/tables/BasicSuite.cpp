/*
 * Provides the basic suite, through which a plug-in finds other suites by name and allocates
 * memory, together with the buffer suite. InitPSFilterCallbacks fills the tables and has to run
 * before a plug-in receives one, since until then their procedures are null. After that
 * PSAcquireSuite matches a name and version against a fixed list and returns the table's address.
 * Blocks and buffers both come from the allocator in Services(), so memory obtained here must be
 * released through the matching procedures here.
 */
#include <climits>
#include <cstring>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/ChannelPorts.h"
#include "plugins/runner/tables/HandleTable.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

int32_t BasicDoesNothing() { return 0; }
int32_t BasicReleaseSuite(const char*, int32_t) { return 0; }

KvBasicSuite gBasicSuite{};
KvBufferSuite gBufferSuite{};
KvHandleSuite gHandleSuite{};
KvExpressViewSuite gExpressView{};

// The version is an upper bound only, so older requests get the same table.
struct NamedSuite {
  const char* name;
  int32_t highestVersion;
  const void* (*table)();
};

// These wrappers give the getters one common signature; a function returning a typed pointer does
// not convert to one returning const void*.
const void* BufferTableOf() { return BufferSuiteTable(); }
const void* HandleTableOf() { return HandleSuiteTable(); }
const void* PortsTableOf() { return ChannelPortsSuiteTable(); }
const void* ZStringTableOf() { return ZStringSuiteTable(); }
const void* DictionaryTableOf() { return ZStringDictionaryTable(); }
const void* ColorSpaceTableOf() { return ColorSpaceSuiteTable(); }
const void* ExpressViewTableOf() { return ExpressViewTable(); }

// In the order names are compared: the first name that admits the version answers.
constexpr NamedSuite kNamedSuites[] = {
    {KV_SUITE_BUFFER, 1, &BufferTableOf},
    {KV_SUITE_CHANNEL_PORTS, 3, &PortsTableOf},
    {KV_SUITE_HANDLE, 2, &HandleTableOf},
    {KV_SUITE_ZSTRING, 1, &ZStringTableOf},
    {KV_SUITE_ZSTRING_DICTIONARY, 1, &DictionaryTableOf},
    {KV_SUITE_COLOR_SPACE, 1, &ColorSpaceTableOf},
    {KV_SUITE_EXPRESS_VIEW, INT32_MAX, &ExpressViewTableOf},
};

}  // namespace

KvBasicSuite* BasicSuite() { return &gBasicSuite; }
KvBufferSuite* BufferSuiteTable() { return &gBufferSuite; }
KvHandleSuite* HandleSuiteTable() { return &gHandleSuite; }
KvExpressViewSuite* ExpressViewTable() { return &gExpressView; }

// The output is cleared before the lookup, so a failed request leaves null there and not an old
// table.
int32_t PSAcquireSuite(const char* name, int32_t version, const void** suite) {
  if (!suite) return KV_ERR_SUITE_NOT_SET_UP;
  *suite = nullptr;
  if (!name) return KV_ERR_SUITE_NOT_FOUND;
  for (const NamedSuite& s : kNamedSuites) {
    // Channel ports requested as version 1 or 3 give the same table, and version 4 is not found.
    // The express view entry admits any version.
    if (PSIsEqual(name, s.name) && version <= s.highestVersion) {
      *suite = s.table();
      return 0;
    }
  }
  return KV_ERR_SUITE_NOT_FOUND;
}

uint8_t PSIsEqual(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    // Adding 32 turns an ASCII capital into its small letter: 'A' is 65 and 'a' is 97.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return 0;
  }
  // At least one string has ended here; they are equal only if both have.
  return *a == *b;
}

int32_t PSAllocateBlock(int32_t size, void** block) {
  if (!block) return kKvResultBadParameter;
  *block = size >= 0 ? Services().allocate(static_cast<uint64_t>(size)) : nullptr;
  // A negative size never reaches the allocator and is reported like a failed allocation.
  return *block ? 0 : kKvErrBlockFailed;
}

int32_t PSFreeBlock(void* block) {
  if (block) Services().free(block);
  return 0;
}

int32_t PSReallocateBlock(void* block, int32_t size, void** out) {
  if (!out) return kKvResultBadParameter;
  if (size < 0) return kKvErrBlockFailed;
  // A null block makes this a plain allocation, as with realloc.
  void* grown = block ? Services().reallocate(block, static_cast<uint64_t>(size))
                      : Services().allocate(static_cast<uint64_t>(size));
  // The caller's output is left unwritten on failure, so it can still hold the old pointer.
  if (!grown) return kKvErrBlockFailed;
  *out = grown;
  return 0;
}

void* PSBufferNew(int32_t* requestedSize, int32_t minimumSize) {
  // A requested size is taken exactly; the minimum is never tried in its place.
  const int32_t size = requestedSize ? *requestedSize : minimumSize;
  // A requested size of 0 with a minimum of 64 therefore gives null, not 64 bytes.
  if (size <= 0) return nullptr;
  return Services().allocate(static_cast<uint64_t>(size));
}

void PSBufferDispose(void** buffer) {
  // The caller's pointer is cleared after the release, so disposing through the same variable
  // twice does nothing the second time.
  if (!buffer || !*buffer) return;
  Services().free(*buffer);
  *buffer = nullptr;
}

int32_t PSBufferGetSize(void* buffer) {
  const uint64_t size = buffer ? Services().usableSize(buffer) : 0;
  // The suite reports sizes as signed 32-bit, so larger values are capped instead of turning
  // negative.
  return size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(size);
}

int32_t GetBufferSpace() { return AvailableSpace(); }

void InitPSFilterCallbacks(void* owner) {
  // The tables are overwritten in place, so addresses handed out earlier stay valid and see the
  // new contents and owner.
  gBasicSuite =
      KvBasicSuite{&PSAcquireSuite, &BasicReleaseSuite, &PSIsEqual,       &PSAllocateBlock,
                   &PSFreeBlock,    &PSReallocateBlock, &BasicDoesNothing};
  gBufferSuite =
      KvBufferSuite{&PSBufferNew, &PSBufferDispose, &PSBufferGetSize, &GetBufferSpace, owner};
  // DisposeHandle takes two neighbouring slots, so either call releases the handle in the same
  // way.
  gHandleSuite = KvHandleSuite{&NewHandle,     &DisposeHandle, &DisposeHandle, &HandleSetLock,
                               &GetHandleSize, &SetHandleSize, &RecoverSpace,  owner};
  // Every express view procedure can be called but only returns 0.
  for (void*& p : gExpressView.procs) p = reinterpret_cast<void*>(&BasicDoesNothing);
  gExpressView.owner = owner;
  InitZStringSuite(owner);
  InitColorSpaceSuite(owner);
  InitChannelPortSuite(owner);
}

}  // namespace runner
