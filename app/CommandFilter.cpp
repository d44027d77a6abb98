#include "app/CKV3ShortcutManager.h"

namespace {

// Commands no menu built from command ids lists and no key runs: the print preferences and the
// news, two unassigned user commands, and three ids past the command table's end mark.
constexpr uint32_t kUnlisted[] = {0xB2DFA049u, 0xB2DFA0C2u, 0xB2DFA16Eu, 0xB2DFA16Fu,
                                  0xB2DFA1E3u, 0xB2DFA1E5u, 0xB2DFA1E7u};

}  // namespace

bool IsCommandListable(uint32_t command) {
  for (uint32_t unlisted : kUnlisted)
    if (unlisted == command) return false;
  return true;
}
