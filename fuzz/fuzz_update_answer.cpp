// Feeds arbitrary bytes to the update client as the answer to a check. No input may crash,
// hang or read past the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "net/CKVUTransferManager.h"
#include "support/UpdateAnswerWriter.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

void Seed(const std::string& name, const std::string& bytes) {
  WriteFuzzSeed(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void WriteSeeds() {
  using updatewire::Answer;
  using updatewire::Form;
  Seed("answer-update", Answer({"UPTODATE:no", "LATESTVER:4.0"}, {{u"Hello"}}));
  Seed("answer-current",
       Answer({"UPTODATE:yes", " LATESTVER:4.0", "UPDATEURL:http://u"}, {{u"One"}, {u"Two"}}));
  Seed("answer-lower", Answer({"uptodate:No"}, {{u"{BACKCOL=GREY-200}Notes_Line"}}));
  Seed("answer-utf16le", Answer({"UPTODATE:no"}, {{u"Gr\u00FC\u00DFe", Form::kUtf16LE}}));
  Seed("answer-utf16be", Answer({"UPTODATE:no"}, {{u"a"}, {u"\u20AC", Form::kUtf16BE}}));
  Seed("answer-open-end", Answer({"UPTODATE:no"}, {{u"Hello"}}, false));
  Seed("answer-no-news", "Results:[UPTODATE:no%%]");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKVUTransferManager manager;
  gCMemFile body;
  if (size > 0 && body.WriteBytes(data, size) != kStatusOk) return 0;
  (void)manager.ParseResults(body);
  return 0;
}
