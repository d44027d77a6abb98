// The resource packer: turns the text sources in resources/ into the program's resource file
// and string tables with the framework's own writers, and lists packed files.
#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/AtomicSave.h"
#include "framework/core/gCStream.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "tools/respack/Dump.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/SettingsSource.h"
#include "tools/respack/StringSource.h"
#include "tools/respack/Unpack.h"

namespace {

// The first argument picks a command, and main hands the remaining arguments to one function whose
// return value becomes the exit code: 0 on success, 1 after a message on stderr. The packing
// commands read and check their whole source first and open the output only through Save, so a
// source that is refused never touches the output. The dump command builds its text in memory and
// prints it only when the whole file could be decoded.
const char kUsage[] =
    "usage: kv_respack brf <manifest> <output.brf> [--depfile <file>] [--fonts <folder>]\n"
    "       kv_respack brf --dump <file.brf> <folder>\n"
    "       kv_respack bsf <strings> <output.bsf>\n"
    "       kv_respack prs <settings> <output.prs>\n"
    "       kv_respack dump <file.brf> [<strings.bsf>]\n"
    "       kv_respack dump <file.bsf>\n"
    "       kv_respack utf16 <text> <output>\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "kv_respack: %s\n", message.c_str());
  return 1;
}

// The callback gets a pointer to the open stream and returns a status, where zero means success.
// The result is already an exit code, so callers can return it directly or stop when it is not
// zero.
template <typename Write>
int Save(const std::string& output, Write write) {
  gCString target;
  (void)target.AssignUtf8(
      output.c_str(), static_cast<int64_t>(output.size()));  // an empty name fails the open below
  const gCStatus status = SaveFileAtomically(target, [&](gCStream& out) { return write(&out); });
  if (status) return Fail(output + ": cannot be written (status " + std::to_string(status) + ")");
  return 0;
}

// Make's rule syntax: blanks in names are escaped.
std::string DepName(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

int PackResources(const std::vector<std::string>& args) {
  // This form has to be told apart before the count check below, because its first argument is the
  // flag and not a manifest. Its count of three includes the flag itself.
  if (!args.empty() && args[0] == "--dump") {
    if (args.size() != 3) return Fail(kUsage);
    std::string error;
    return UnpackResourceFile(args[1], args[2], &error) ? 0 : Fail(error);
  }
  if (args.size() < 2) return Fail(kUsage);
  std::string depfile;
  // The build's font folder is looked in before the usual ones.
  std::vector<std::string> fonts;
  // Options come in pairs after the two file names, so i always stands on an option name and a
  // last one without a value gives the usage text. The emptiness tests refuse an option given
  // twice: the second falls through to the else branch.
  for (size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Fail(kUsage);
    if (args[i] == "--depfile" && depfile.empty()) {
      depfile = args[i + 1];
    } else if (args[i] == "--fonts" && fonts.empty()) {
      fonts.push_back(args[i + 1]);
    } else {
      return Fail(kUsage);
    }
  }
  // Appended last, because the order of the list is the search order.
  for (const std::string& folder : DefaultFontFolders()) fonts.push_back(folder);
  Manifest manifest;
  std::string error;
  if (!ReadManifest(args[0], &manifest, &error, fonts)) return Fail(error);
  // A failed save ends the command here, so no dependency file is written for an output that was
  // not made.
  if (const int code = Save(args[1], [&](gCStream* out) { return WriteManifest(manifest, out); })) {
    return code;
  }
  if (!depfile.empty()) {
    // One rule on one line, such as out.brf: a.json b.png, which makes the output stale when an
    // input changes. It can be built only now, since reading the manifest is what fills the input
    // list.
    std::string rule = DepName(args[1]) + ":";
    for (const std::string& input : manifest.inputs) rule += " " + DepName(input);
    rule += "\n";
    return Save(depfile, [&](gCStream* out) { return out->WriteBytes(rule.data(), rule.size()); });
  }
  return 0;
}

int PackStrings(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail(kUsage);
  std::vector<StringEntry> entries;
  std::string error;
  if (!ReadStringSource(args[0], &entries, &error)) return Fail(error);
  return Save(args[1], [&](gCStream* out) { return WriteStringEntries(entries, out); });
}

int PackSettings(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail(kUsage);
  std::vector<SettingsEntry> entries;
  std::string error;
  if (!ReadSettingsSource(args[0], &entries, &error)) return Fail(error);
  return Save(args[1], [&](gCStream* out) { return WriteSettingsEntries(entries, out); });
}

// A UTF-8 text as the program's UTF-16 little-endian text files are, without a byte-order
// mark, each line ended by CR LF.
int ToUtf16(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail(kUsage);
  std::FILE* in = std::fopen(args[0].c_str(), "rb");
  if (in == nullptr) return Fail(args[0] + ": cannot be read");
  std::string text;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0) text.append(chunk, got);
  std::fclose(in);
  std::vector<uint8_t> bytes;
  size_t start = 0;
  // The test on start keeps a final line break from adding an empty line: both "a" and "a\n" give
  // one line, while "a\n\nb" gives three. An empty text gives an empty output.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A source with CR LF endings would otherwise come out with CR CR LF, as the pair is added
    // again below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    gCString units;
    if (units.AssignUtf8(line.c_str(), static_cast<int64_t>(line.size())) != kStatusOk)
      return Fail(args[0] + ": not UTF-8 text");
    // Low byte first: the euro sign, unit 0x20AC, is stored as AC 20. A character outside the
    // basic plane is two units and so takes four bytes.
    for (int64_t i = 0; i < units.GetLength(); ++i) {
      bytes.push_back(static_cast<uint8_t>(units.CharAt(i) & 0xFF));
      bytes.push_back(static_cast<uint8_t>(units.CharAt(i) >> 8));
    }
    for (char16_t unit : {u'\r', u'\n'}) {
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(0);
    }
    // Without a last line break, end is the text's size, so start passes it and the loop stops.
    start = end + 1;
  }
  return Save(args[1], [&](gCStream* out) { return out->WriteBytes(bytes.data(), bytes.size()); });
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test must come first, as the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Dump(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Fail(kUsage);
  std::string out;
  std::string error;
  bool ok;
  // A string file takes no second argument, so giving one falls through to the usage text. A
  // resource file may have a string file beside it, passed on as an empty name when absent.
  if (EndsWith(args[0], ".bsf") && args.size() == 1) {
    ok = DumpStringFile(args[0], &out, &error);
  } else if (EndsWith(args[0], ".brf")) {
    ok = DumpResourceFile(args[0], args.size() == 2 ? args[1] : std::string(), &out, &error);
  } else {
    return Fail(kUsage);
  }
  if (!ok) return Fail(error);
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail(kUsage);
  // Sources name the kinds the program's start-up adds to the factory; the packer checks
  // their chunks against the same tables.
  if (RegisterTxEdWidgetKind() != 0) return Fail("the widget kinds cannot be registered");
  const std::string command = argv[1];
  // The program name and the command are dropped, so args[0] is the command's own first argument.
  // With no more arguments the range is empty, and each command checks the count itself.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "brf") return PackResources(args);
  if (command == "bsf") return PackStrings(args);
  if (command == "prs") return PackSettings(args);
  if (command == "dump") return Dump(args);
  if (command == "utf16") return ToUtf16(args);
  return Fail(kUsage);
}
