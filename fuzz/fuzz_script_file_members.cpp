// Runs arbitrary bytes, read as script text, as a member of a file variable opened on a file in
// a private temporary folder. File changes are allowed only inside that folder; no input may
// crash, leak, or write anywhere else.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScriptFuzzSupport.h"
#include "framework/core/gCMessageBox.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFileVariable.h"

namespace {

std::string gFolder;

// Says yes only to plain paths inside the private folder.
class FolderRuntime final : public CScriptRuntime {
 public:
  bool ConfirmFileChange(FileChange, const gCString& path, const gCString& target) override {
    const std::u16string folder(gFolder.begin(), gFolder.end());
    auto inside = [&folder](const gCString& p) {
      const std::u16string text(p.Text(), static_cast<size_t>(p.GetLength()));
      return text.rfind(folder + u"/", 0) == 0 && text.find(u"..") == std::u16string::npos;
    };
    return inside(path) && (target.IsEmpty() || inside(target));
  }
};

void WriteSeeds() {
  const char16_t* rows[] = {u"WriteString(\"ab\")",
                            u"WriteAsciiString(\"ab\")",
                            u"ReadString()",
                            u"ReadUint8()",
                            u"SetPos(2)",
                            u"Pos()",
                            u"SetLength(4)",
                            u"Length()",
                            u"WriteUint32(0x1234)",
                            u"ReadInt16()",
                            u"Name()",
                            u"Close()"};
  int i = 0;
  for (const char16_t* row : rows) WriteScriptFuzzSeed("member" + std::to_string(i++), row);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data())) gFolder = pattern;
  std::atexit([] {
    std::error_code ignored;
    if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
  });
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gFolder.empty()) return 0;
  FolderRuntime runtime;
  ScriptLookup lookup = runtime.Lookup();
  const gCString declaration(u"f");
  ScriptText declared(declaration);
  if (DeclareScriptVariable(runtime.context.frame.current, 6, declared, nullptr, lookup) != 0)
    return 0;
  CScriptVarDef::CVariable* file = FindScriptVariable(gCString(u"f"), lookup);
  const std::string path = gFolder + "/file.bin";
  const gCString open((u"Open(\"" + std::u16string(path.begin(), path.end()) + u"\")").c_str());
  ScriptText opening(open);
  CScriptVarDef::CVariable* result = nullptr;
  (void)file->EvalSuffix(&result, opening, lookup);
  delete result;
  // Keeps the file small, so every run starts from a few bytes.
  const gCString trim(u"SetLength(16)");
  ScriptText trimming(trim);
  (void)file->EvalSuffix(&result, trimming, lookup);
  delete result;

  const gCString text = ScriptFuzzText(data, size);
  ScriptText view(text);
  while (!view.IsEmpty()) {
    const int64_t before = view.Length();
    result = nullptr;
    (void)file->EvalSuffix(&result, view, lookup);
    delete result;
    if (view.Front() == u';') view.Skip(1);
    if (view.Length() == before) break;
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
