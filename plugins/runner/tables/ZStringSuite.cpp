/*
 * Makes reference-counted UTF-16 strings and publishes the procedures on them through two static
 * tables. Strings begin in MakeZString, directly or by way of ZStringLookUp, and end when
 * ZStringRelease drops the last reference or FreeAllZStrings clears the rest. A set of live
 * records decides whether a pointer may be read. InitZStringSuite must run before either table is
 * used, as it fills their slots.
 */
#include <cstring>
#include <unordered_set>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/SuiteServices.h"

// A host-made string: UTF-16 text and a reference count. Only records this table made are
// acted on; any other pointer is answered as a null string.
struct KvZStringRecord {
  // Owned by the record: units + 1 elements, the last one zero.
  char16_t* text = nullptr;
  // Leaves out the terminator.
  uint32_t units = 0;
  uint32_t refs = 0;
};

namespace runner {
namespace {

KvZStringSuite gZStringSuite{};
KvZStringDictionarySuite gZStringDictionary{};

std::unordered_set<KvZString>& LiveZStrings() {
  static std::unordered_set<KvZString> live;
  return live;
}

// Fills the slots without an implementation, so that they answer 0 instead of holding null.
int32_t ZStringDoesNothing() { return 0; }

int32_t ZStringAddRef(KvZString s) {
  if (IsLiveZString(s)) ++s->refs;
  return 0;
}

int32_t ZStringRelease(KvZString s) {
  if (!IsLiveZString(s)) return 0;
  if (--s->refs == 0) {
    // Leaves the set before the memory goes, so a later call with this pointer finds it dead and
    // reads nothing.
    LiveZStrings().erase(s);
    Services().free(s->text);
    Services().free(s);
  }
  return 0;
}

// Counts the terminator: "abc" gives 4 here and 3 from ZStringLengthAsC; a dead string gives 0
// from both.
uint32_t ZStringLengthAsUnicode(KvZString s) { return IsLiveZString(s) ? s->units + 1 : 0; }
uint32_t ZStringLengthAsC(KvZString s) { return IsLiveZString(s) ? s->units : 0; }

int32_t ZStringAsUnicode(KvZString s, uint16_t* buffer, uint32_t size, uint8_t) {
  if (!IsLiveZString(s) || !buffer) return kKvResultBadParameter;
  // The size is in UTF-16 units with the terminator: "abc" needs 4, and 3 is refused with the
  // buffer untouched.
  if (size < s->units + 1) return KV_ERR_BUFFER_TOO_SMALL;
  for (uint32_t i = 0; i < s->units; ++i) buffer[i] = static_cast<uint16_t>(s->text[i]);
  buffer[s->units] = 0;
  return 0;
}

// The key is ANSI text; "key=default text" yields its default text, a key without "=" itself.
int32_t ZStringLookUp(void*, const char* key, KvZString* out) {
  if (!out) return kKvResultBadParameter;
  *out = nullptr;
  if (!key) return kKvResultBadParameter;
  // Splits at the first "=": "menu=Open=Now" yields "Open=Now", and "menu=" yields a live empty
  // string.
  const char* text = std::strchr(key, '=');
  text = text ? text + 1 : key;
  const size_t length = std::strlen(text);
  if (length > 0x7FFFFFFEu) return KV_ERR_STRING_MEMORY;
  auto* wide = static_cast<char16_t*>(Services().allocate((length + 1) * sizeof(char16_t)));
  if (!wide) return KV_ERR_STRING_MEMORY;
  // Through unsigned char, byte 0xE9 becomes U+00E9; a signed char would widen to 0xFFE9.
  for (size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  *out = MakeZString(wide, static_cast<uint32_t>(length));
  // MakeZString copied the text, so this buffer goes whether or not that succeeded.
  Services().free(wide);
  return *out ? 0 : KV_ERR_STRING_MEMORY;
}

}  // namespace

KvZStringSuite* ZStringSuiteTable() { return &gZStringSuite; }
KvZStringDictionarySuite* ZStringDictionaryTable() { return &gZStringDictionary; }

KvZString MakeZString(const char16_t* text, uint32_t units) {
  // Raw memory on which no constructor runs: the field initialisers do not apply, so each field
  // must be assigned below.
  auto* s = static_cast<KvZStringRecord*>(Services().allocate(sizeof(KvZStringRecord)));
  if (!s) return nullptr;
  s->text = static_cast<char16_t*>(Services().allocate((uint64_t{units} + 1) * sizeof(char16_t)));
  if (!s->text) {
    Services().free(s);
    return nullptr;
  }
  // With no units, text may be null, which memcpy does not allow.
  if (units > 0) std::memcpy(s->text, text, units * sizeof(char16_t));
  s->text[units] = 0;
  s->units = units;
  s->refs = 1;
  LiveZStrings().insert(s);
  return s;
}

bool IsLiveZString(KvZString s) { return s && LiveZStrings().count(s) != 0; }
uint32_t ZStringRefCount(KvZString s) { return IsLiveZString(s) ? s->refs : 0; }

void FreeAllZStrings() {
  // Ignores reference counts, so pointers still held elsewhere are dead afterwards.
  for (KvZString s : LiveZStrings()) {
    Services().free(s->text);
    Services().free(s);
  }
  LiveZStrings().clear();
}

void InitZStringSuite(void* owner) {
  // The filler goes in first; run later, it would overwrite the real procedures.
  for (void*& p : gZStringSuite.procs) p = reinterpret_cast<void*>(&ZStringDoesNothing);
  gZStringSuite.procs[kKvZStringAddRef] = reinterpret_cast<void*>(&ZStringAddRef);
  gZStringSuite.procs[kKvZStringRelease] = reinterpret_cast<void*>(&ZStringRelease);
  gZStringSuite.procs[kKvZStringLengthAsUnicode] = reinterpret_cast<void*>(&ZStringLengthAsUnicode);
  gZStringSuite.procs[kKvZStringAsUnicode] = reinterpret_cast<void*>(&ZStringAsUnicode);
  gZStringSuite.procs[kKvZStringLengthAsC] = reinterpret_cast<void*>(&ZStringLengthAsC);
  gZStringSuite.owner = owner;
  for (void*& p : gZStringDictionary.procs) p = reinterpret_cast<void*>(&ZStringDoesNothing);
  gZStringDictionary.procs[2] = reinterpret_cast<void*>(&ZStringLookUp);
  gZStringDictionary.owner = owner;
}

}  // namespace runner
