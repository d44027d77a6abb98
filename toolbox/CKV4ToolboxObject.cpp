/*
 * Gives every toolbox object its id, name, pin state and comparison key, with defaults that do
 * nothing for what a kind may override. The key is hashed on first use and cached; ForgetSameKey
 * drops it and, for an object in a holder, moves a process-wide count that tells holders their
 * index is out of date. Pinning goes through the live toolbox. The text hash and the text
 * comparison must fold letters alike, or equal objects would get different keys and the duplicate
 * check would miss them.
 */
#include "toolbox/CKV4ToolboxObject.h"

#include "framework/shell/CAppBase.h"
#include "toolbox/CKV4Toolbox.h"

namespace {

// Plain unsigned arithmetic: the counter wraps after 2^32 objects, as a u32 does.
uint32_t gNextToolboxObjectId = 0;
uint64_t gHeldKeyChanges = 0;

// FNV-1a over 16-bit units.
constexpr uint64_t kKeyPrime = 0x100000001B3ull;
constexpr uint64_t kKeyBasis = 0xCBF29CE484222325ull;

char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

}  // namespace

// The first object gets id 0, so 0 is a real id and no sign of a missing object.
CKV4ToolboxObject::CKV4ToolboxObject(uint32_t kind) : kind_(kind), id_(gNextToolboxObjectId++) {}

uint32_t CKV4ToolboxObject::PeekIdCounter() { return gNextToolboxObjectId; }

uint64_t CKV4ToolboxObject::HeldKeyChanges() { return gHeldKeyChanges; }

// A change to an object no holder has, such as one still being read, leaves the count alone and so
// costs no index rebuild.
void CKV4ToolboxObject::ForgetSameKey() {
  sameKeyKnown_ = false;
  if (held_) ++gHeldKeyChanges;
}

gCStatus CKV4ToolboxObject::DrawThumbnail(CImWidget*, uint32_t) { return kStatusOk; }

gCStatus CKV4ToolboxObject::PrepareThumbnail(CImWidget*, const IRect*) { return kStatusOk; }

gCString CKV4ToolboxObject::GetName() { return gCString(); }

gCStatus CKV4ToolboxObject::BuildMenu(CTextList*, gCArray<uint32_t>*, gCArray<uint32_t>*) {
  return kStatusOk;
}

gCStatus CKV4ToolboxObject::GetMenuStates(gCArray<uint32_t>*, gCArray<uint32_t>*, gCCmdTarget*) {
  return kStatusOk;
}

// Agrees with the base key of 0: a kind that overrides neither has all its objects equal. An
// override here needs a ComputeSameKey over the same fields.
uint32_t CKV4ToolboxObject::IsSameAs(CKV4ToolboxObject&) { return 1; }

gCStatus CKV4ToolboxObject::Write(gCStream*) { return kStatusOk; }

gCStatus CKV4ToolboxObject::Read(uint32_t, int64_t, gCStream*) { return kStatusOk; }

gCString CKV4ToolboxObject::GetDisplayName() {
  return name_.IsEmpty() ? GetDefaultName() : name_.Copy();
}

void CKV4ToolboxObject::SetName(const gCString& text) {
  if (CanRename() == 0) return;
  // A copy that cannot be made leaves the old name: nothing half-set.
  gCString copy;
  if (copy.Assign(text) == kStatusOk) name_ = std::move(copy);
}

gCStatus CKV4ToolboxObject::PinToWorkbench() {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (position_ == -1 && toolbox != nullptr) (void)toolbox->PinObject(this);  // 6 when pinned
  return kStatusOk;
}

gCStatus CKV4ToolboxObject::UnpinFromWorkbench() {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (position_ != -1 && toolbox != nullptr) (void)toolbox->UnpinObject(this);  // 6 when not
  return kStatusOk;
}

// Only A to Z fold: "Ink" equals "INK", but "é" and "É" differ.
bool ToolboxTextsEqual(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  const char16_t* x = a.Text();
  const char16_t* y = b.Text();
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (FoldAscii(x[i]) != FoldAscii(y[i])) return false;
  return true;
}

// Feeds the value's eight bytes lowest first, so 0x0102 gives 02, 01 and six zeros whatever the
// machine's byte order. An earlier key passed as the seed chains several fields into one.
uint64_t ToolboxNumberKey(uint64_t seed, uint64_t value) {
  uint64_t key = seed ^ kKeyBasis;
  for (int i = 0; i < 8; ++i) key = (key ^ ((value >> (8 * i)) & 0xFFu)) * kKeyPrime;
  return key;
}

uint64_t ToolboxTextKey(uint64_t seed, const gCString& text) {
  // The length first: "ab" then "c" and "a" then "bc" differ.
  uint64_t key = ToolboxNumberKey(seed, static_cast<uint64_t>(text.GetLength()));
  const char16_t* units = text.Text();
  for (int64_t i = 0; i < text.GetLength(); ++i) key = (key ^ FoldAscii(units[i])) * kKeyPrime;
  return key;
}

gCString ToolboxString(uint32_t id, uint32_t part) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, part);
  return text;
}

gCString ToolboxWholeString(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetStringTable().GetWholeString(&text, id);
  return text;
}
