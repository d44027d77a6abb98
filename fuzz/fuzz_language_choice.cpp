// Reads arbitrary bytes as the saved language choice in the user's data folder. No input may
// crash or hang, and the language chosen is always one of the language folders there are,
// whose folder is then found.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSeeds.h"
#include "app/AppLanguageChoice.h"
#include "app/CDWXApp.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/ResourceWriter.h"

namespace {

// Writes each unit low byte first, so u"DE" becomes 44 00 45 00, with no byte order mark and no
// terminator.
std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

void WriteSeeds() {
  WriteFuzzSeed("choice-de", Utf16(u"DE"));
  WriteFuzzSeed("choice-lower", Utf16(u"esla"));
  WriteFuzzSeed("choice-automatic", Utf16(u"??"));
  // Matches no entry of kFolders, so the target aborts if this text itself ends up as the chosen
  // language.
  WriteFuzzSeed("choice-unknown", Utf16(u"../../EN"));
  WriteFuzzSeed("choice-empty", {});
}

std::string gRoot;
std::unique_ptr<CDWXApp> gApp;
// Both creates the folders and checks the choice, so a code added here is covered at both ends.
const char16_t* const kFolders[] = {u"DE", u"EN", u"ESLA", u"fr"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kv-lang-XXXXXX";
  // mkdtemp replaces the X's in place, so gRoot can take the path only after this call.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  gRoot = pattern;
  // Registered after both globals are constructed, so it runs before their destructors; the app
  // goes first, while its folders still exist.
  std::atexit([] {
    gApp.reset();
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
  });
  for (const char16_t* code : kFolders)
    std::filesystem::create_directories(gRoot + "/prog/Resources/Languages/" +
                                        gCString(code).ToUtf8().CStr());
  std::filesystem::create_directories(gRoot + "/data/Kolvane");
  // Set before the app is built, so a lookup of the user's data folder lands in the temporary
  // tree.
  setenv("XDG_DATA_HOME", (gRoot + "/data").c_str(), 1);
  gApp = std::make_unique<CDWXApp>();
  (void)CoreFolders().programFolder.AssignUtf8((gRoot + "/prog/").c_str());
  gCMemFile strings;
  // This name has to match the file each input is written to below.
  if (WriteStringRecord(&strings, 201, gCString(), gCString(u"language.dat")) != 0 ||
      WriteStringRecord(&strings, 203, gCString(), gCString(u"system.bsf")) != 0 ||
      gApp->GetStringTable().Load(&strings, 1) != 0)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // "wb" truncates, so a short input keeps no tail of the one before, and an empty input leaves an
  // empty file.
  if (FILE* f = std::fopen((gRoot + "/data/Kolvane/language.dat").c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  // One app serves all inputs, so the choice is made again here after each write.
  if (gApp->FindLanguages() != kStatusOk) std::abort();
  bool known = false;
  for (const char16_t* code : kFolders)
    known = known || SameLanguageCode(gApp->GetLanguage(), gCString(code));
  if (!known) std::abort();
  gCFolderRef folder;
  if (gApp->GetLanguageFolder(&folder) != kStatusOk) std::abort();
  return 0;
}
