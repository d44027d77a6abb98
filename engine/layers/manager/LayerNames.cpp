/*
 * Finds a name for a new or copied layer that no layer in the list bears yet. The wanted name is
 * trimmed, in copy mode 1 the copy word is added or an existing copy number picked up, and then
 * numbered candidates are tried until one is free. Names match without regard to case or outer
 * blanks.
 */
#include <string>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/manager/CLayerManager.h"

namespace {

const gCString& NameBlanks() {
  static const gCString blanks(u"\t \n\r");
  return blanks;
}

bool SameIgnoringCase(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  gCString la(a);
  gCString lb(b);
  la.MakeLower();
  lb.MakeLower();
  return la == lb;
}

gCString Joined(const gCString& head, const gCString& tail) {
  gCString out = head.Concat(gCString(u" "));
  return out.Concat(tail);
}

gCString Numbered(const gCString& name, int64_t n) {
  gCString number;
  (void)number.AssignAnsi(std::to_string(n).c_str());  // an empty number only lengthens the search
  return Joined(name, number);
}

}  // namespace

gCString CLayerManager::MakeUniqueLayerName(const gCString& base, uint32_t copyMode) const {
  gCString name = base.TrimSetCopy(NameBlanks());
  if (name.IsEmpty()) return name;
  // 64 bits: a stored "W 2147483647" must give 2147483648, not wrap.
  int64_t n = 0;
  if (copyMode == 1) {
    const gCString word = AppString(kStringCopyWord);
    gCArray<gCString> words;
    const int32_t count = name.Split(words, u' ');
    if (count <= 1) {
      // A name that is just the copy word stays as it is and gets a number if taken.
      if (!word.IsEmpty() && !SameIgnoringCase(name, word)) name = Joined(name, word);
    } else {
      const gCString& last = words[count - 1];
      if (SameIgnoringCase(last, word)) {
        n = 1;
      } else if (SameIgnoringCase(words[count - 2], word) && last.IsNumber()) {
        // With "copy" as the word, "Sky copy 3" leaves "Sky copy" and n = 4, so the search starts
        // at "Sky copy 4".
        n = static_cast<int64_t>(last.ToInt()) + 1;
        name = name.Left(name.GetLength() - last.GetLength());
        name.TrimRightSet(gCString(u" "));
      } else if (!word.IsEmpty()) {
        name = Joined(name, word);
      }
    }
  }
  const int32_t layerCount = layers_.Count();
  for (;;) {
    // At n = 0 the bare name is tried first, then "name 1", "name 2" and so on.
    gCString candidate = n == 0 ? name : Numbered(name, n);
    ++n;
    bool taken = false;
    for (int32_t i = 0; i < layerCount && !taken; ++i) {
      const CLayerBase* layer = layers_.GetAtChecked(i);
      if (layer) taken = SameIgnoringCase(layer->GetName().TrimSetCopy(NameBlanks()), candidate);
    }
    if (!taken) return candidate;
  }
}
