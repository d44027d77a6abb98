/*
 * Translates between key codes, the key names used in the shortcut file and the texts shown in
 * menus. One table holds the named keys; any other code is treated as a character and spelled as
 * its own capital. KeyCodeFromName and FileKeyName are the two directions of the file format and
 * must agree on the same string ids, while KeyName serves display only. Texts are looked up at
 * each call, and a missing one becomes an empty result, or a built-in word for the modifiers.
 */
#include "app/CKV3ShortcutManager.h"
#include "framework/shell/AppResources.h"

namespace {

// The bare codes -248 to -237 in the table are F1 to F12, matching kKeyF1 and kKeyF12 in
// ShortcutKeyData.h.
struct NamedKey {
  int32_t key;
  uint32_t fileName;     // string id of the shortcut file's key name
  uint32_t displayText;  // string id of the text menus show
};

// String id 260 names no key; it is kept out of the table and answers -1 when its text matches.
constexpr NamedKey kNamedKeys[] = {
    {kKeyCodeTab, 241, 3000000029u},    {kKeyCodeEnter, 242, 3000000030u},
    {kKeyCodePageUp, 243, 3000000031u}, {kKeyCodePageDown, 244, 3000000032u},
    {kKeyCodeHome, 245, 3000000033u},   {kKeyCodeEnd, 246, 3000000034u},
    {kKeyCodeDelete, 247, 3000000035u}, {-248, 248, 3000000036u},
    {-247, 249, 3000000037u},           {-246, 250, 3000000038u},
    {-245, 251, 3000000039u},           {-244, 252, 3000000040u},
    {-243, 253, 3000000041u},           {-242, 254, 3000000042u},
    {-241, 255, 3000000043u},           {-240, 256, 3000000044u},
    {-239, 257, 3000000045u},           {-238, 258, 3000000046u},
    {-237, 259, 3000000047u},           {kKeyCodeUp, 261, 3000000048u},
    {kKeyCodeDown, 262, 3000000049u},   {kKeyCodeLeft, 263, 3000000050u},
    {kKeyCodeRight, 264, 3000000051u},
};
constexpr uint32_t kUnnamedKeyText = 260;
// The range KeyCodeFromName scans. A row added with a fileName outside it would be written to the
// file but not recognised on reading.
constexpr uint32_t kFirstKeyText = 241;
constexpr uint32_t kLastKeyText = 264;

struct ModifierText {
  uint32_t id;
  const char16_t* builtIn;
};
constexpr ModifierText kCtrlText{3000000026u, u"Ctrl"};
constexpr ModifierText kShiftText{3000000027u, u"Shift"};
constexpr ModifierText kAltText{3000000028u, u"Alt"};

bool IsMissing(const gCString& text) { return text.Left(2) == u"%%"; }

gCString TableText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// Null tells the callers to treat the code as a character.
const NamedKey* FindNamedKey(int32_t key) {
  for (const NamedKey& named : kNamedKeys)
    if (named.key == key) return &named;
  return nullptr;
}

// The code is cut to 16 bits and upper-cased: 97 gives "A", the same as 65.
gCString CharacterText(int32_t key) {
  const char16_t unit = static_cast<char16_t>(key);
  gCString text;
  (void)text.AssignN(&unit, 1);
  text.MakeUpper();
  return text;
}

gCString ModifierPrefix(const ModifierText& modifier) {
  gCString text = TableText(modifier.id);
  // Unlike key names, modifiers have a built-in text, so a missing string still gives a prefix
  // such as "Ctrl+".
  if (IsMissing(text)) text = modifier.builtIn;
  return text.Concat(gCString(u"+"));
}

}  // namespace

int32_t CKV3ShortcutManager::KeyCodeFromName(const gCString& name) {
  for (uint32_t id = kFirstKeyText; id <= kLastKeyText; ++id) {
    // An exact comparison, case included; the lowest id wins when two entries share a text.
    if (TableText(id) != name) continue;
    if (id == kUnnamedKeyText) return -1;
    for (const NamedKey& named : kNamedKeys)
      if (named.fileName == id) return named.key;
  }
  return -1;
}

gCString CKV3ShortcutManager::FileKeyName(int32_t key) {
  const NamedKey* named = FindNamedKey(key);
  if (named == nullptr) return CharacterText(key);
  gCString text = TableText(named->fileName);
  // The empty result makes WriteShortcutLines skip the binding instead of storing the "%%" text as
  // a key name.
  return IsMissing(text) ? gCString() : text;
}

// With ctrl and alt set, key 65 and the built-in modifier texts the result is "Ctrl+Alt+A".
gCString CKV3ShortcutManager::KeyName(const CShortcutKeyData* binding) {
  if (binding == nullptr) return gCString();
  // Always Ctrl, Shift, Alt, whatever order the flags were set in.
  gCString prefix;
  if (binding->ctrl != 0) prefix = prefix.Concat(ModifierPrefix(kCtrlText));
  if (binding->shift != 0) prefix = prefix.Concat(ModifierPrefix(kShiftText));
  if (binding->alt != 0) prefix = prefix.Concat(ModifierPrefix(kAltText));
  const NamedKey* named = FindNamedKey(binding->key);
  const gCString key =
      named != nullptr ? TableText(named->displayText) : CharacterText(binding->key);
  // The prefix is dropped together with the missing key, so no bare "Ctrl+" is returned.
  if (IsMissing(key)) return gCString();
  return prefix.Concat(key);
}
