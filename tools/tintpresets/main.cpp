// Writes the built-in tint preset file with the swatch manager's own writer, so the shipped
// file is the one the preferences panel reads. The source lists one preset a line: the colour
// as 0xAARRGGBB, a space and the name; '#' starts a comment line.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/AtomicSave.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CApp.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "kv_tintpresets: %s\n", message.c_str());
  return 1;
}

gCString Path(const char* text) {
  gCString path;
  (void)path.AssignUtf8(text);  // an empty name fails the open that follows
  return path;
}

// The swatch file's words are the application's strings.
class ToolApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
};

bool ReadSource(const char* file, SwatchList* out, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = std::string(file) + ": cannot be read";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.compare(0, 2, "0x") != 0) {
      *error = std::string(file) + ":" + std::to_string(number) + ": colour and name expected";
      return false;
    }
    auto record = std::make_unique<CKV3SwatchInfo>(0xFFFFFFFFu);
    record->colour = static_cast<uint32_t>(std::stoul(line.substr(2, space - 2), nullptr, 16));
    if (record->name.AssignUtf8(line.substr(space + 1).c_str()) != kStatusOk) {
      *error = std::string(file) + ":" + std::to_string(number) + ": the name is no UTF-8";
      return false;
    }
    out->push_back(std::move(record));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: kv_tintpresets <system.bsf> <source.txt> <output.ksw>");
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  int code = 0;
  {
    ToolApp app;
    gCFile stringFile;
    const gCFRef stringRef(Path(argv[1]));
    if (stringFile.OpenExisting(&stringRef, FileAccessMode::kRead) != kStatusOk ||
        app.GetStringTable().Load(&stringFile, 1) != kStatusOk) {
      code = Fail(std::string(argv[1]) + ": cannot be read");
    } else {
      (void)stringFile.Close();  // read only
      SwatchList records;
      std::string error;
      CKV3SwatchManager writer;
      if (!ReadSource(argv[2], &records, &error)) {
        code = Fail(error);
      } else if (const gCStatus status = SaveFileAtomically(Path(argv[3]),
                                                            [&](gCStream& out) {
                                                              return writer.WriteSwatches(
                                                                  0xFFFFFFFFu, &out, &records);
                                                            });
                 status != kStatusOk) {
        code = Fail(std::string(argv[3]) + ": cannot be written (status " + std::to_string(status) +
                    ")");
      }
    }
  }
  plat::SetActiveBackend(nullptr);
  return code;
}
