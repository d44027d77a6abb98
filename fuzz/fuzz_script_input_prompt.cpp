// Reads arbitrary bytes as the prompt of a played "InputBox" (UTF-16, as script text is) and
// parses it as the script input pane does over a real, an int, a string and a flag variable. No
// input may crash or hang; every row's name is one the pane finds, without a separator in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "script/language/ScriptStringVariable.h"
#include "ui/panes/script/CKV3ScriptInputPane.h"

namespace {

void WriteSeeds() {
  for (const std::u16string& text :
       {std::u16string(u"Name: $$who"), std::u16string(u"Size $$size, please\r\nCount $$COUNT"),
        std::u16string(u"Costs $5\n$$again and $$who\n\n"), std::u16string(u"$$"),
        std::u16string(u"plain\rlines\ronly")}) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    WriteFuzzSeed("prompt-" + std::to_string(text.size()), bytes);
  }
}

struct Variables {
  Variables() {
    (void)size.SetName(gCString(u"size"));
    (void)count.SetName(gCString(u"count"));
    (void)who.SetName(gCString(u"who"));
    (void)again.SetName(gCString(u"again"));
    for (CScriptVarDef::CVariable* v : {static_cast<CScriptVarDef::CVariable*>(&size),
                                        static_cast<CScriptVarDef::CVariable*>(&count),
                                        static_cast<CScriptVarDef::CVariable*>(&who),
                                        static_cast<CScriptVarDef::CVariable*>(&again)})
      (void)block.variables.Add(v);
  }
  CScriptVarDef::CRealVariable size{1.5f};
  CScriptVarDef::CIntVariable count{3};
  CScriptVarDef::CStringVariable who{gCString(u"Ann")};
  CScriptVarDef::CFlagVariable again{1};
  CKV3ScriptInputPaneData block;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  static Variables variables;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  variables.block.prompt = gCString(text.c_str());  // stops at an embedded zero, as text does
  auto pane = std::make_unique<CKV3ScriptInputPane>();
  (void)pane->OnOpening(0, 0, reinterpret_cast<uint64_t>(&variables.block));
  if (pane->Labels().Count() != pane->Names().Count()) std::abort();
  const gCString separators(u" (<>=-/?~@#^&!.,;':\"\\[]{}+)*%\t\n\r");
  for (const gCString& name : pane->Names()) {
    if (name.IsEmpty()) continue;
    if (pane->FindVariable(name) == nullptr || name.FindOneOf(separators) >= 0) std::abort();
  }
  return 0;
}
