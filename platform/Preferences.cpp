/*
 * Keeps typed preferences in a text file of "[key]" headers and "name=value" lines. Nothing is
 * cached: reads go through FindRaw, which loads the file and takes the first match, while writes
 * go through Store, which loads it, changes or adds one line and replaces the whole file. Lines
 * stay raw in between, so comments, blank lines and entries that do not parse survive a write. A
 * value carries its type as a prefix, which is split off before the rest is decoded or read as
 * digits.
 */
#include "platform/Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {
namespace {

constexpr const char* kFileName = "preferences.ini";
// A preference file is small; anything larger is not ours and is not read into memory.
constexpr off_t kMaxFileBytes = 16 << 20;

// A function-local static is built on first use, so the folder can be set or read even during
// static initialisation. Empty means no override.
std::string& MachineFolderOverride() {
  static std::string folder;
  return folder;
}

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/Kolvane";
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && home[0] == '/') {
    // The password database steps in when HOME is missing or relative, as it may be for a service.
    // With no absolute folder at all the result is empty, which callers take as failure.
    base = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    base = pw->pw_dir;
  } else {
    return {};
  }
  return base + "/.config/Kolvane";
}

std::string ProgramFolder() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a completely filled buffer counts as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  const size_t slash = buffer.rfind('/');
  return slash == std::string::npos ? std::string() : buffer.substr(0, slash);
}

std::string FolderOf(PreferenceScope scope) {
  if (scope == PreferenceScope::User) return UserConfigFolder();
  return MachineFolderOverride().empty() ? ProgramFolder() : MachineFolderOverride();
}

// ASCII only and independent of the locale: bytes of multi-byte UTF-8 characters pass unchanged,
// so accented letters must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameKeyIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Keys, names and texts are written with the characters that shape a key file escaped as %XX,
// so any text survives, including line breaks and the system's backslash key separators.
std::string Encode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Blanks, '#' and ';' matter only at the ends, where Trim would drop them or ParseEntry would
    // see a comment. "# 50%" becomes "%23 50%25": the inner space stays readable.
    const bool edge = (i == 0 || i + 1 == text.size());
    const bool special = c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']' ||
                         (edge && (c == ' ' || c == '#' || c == ';'));
    if (special) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Gives -1 for anything but a hex digit. Lower case is accepted too, though Encode writes upper
// case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Encode. A '%' without two hex digits after it fails the whole text, and `out` then
// holds only the part decoded so far. `text` must not view `out`, which is cleared first.
bool Decode(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return goes as well, so files with CRLF line ends parse the same.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// "[key]" gives the decoded key.
bool ParseHeader(std::string_view line, std::string& key) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  return Decode(line.substr(1, line.size() - 2), key);
}

// "name=value" gives the decoded name and the raw value.
bool ParseEntry(std::string_view line, std::string& name, std::string_view& value) {
  line = Trim(line);
  if (line.empty() || line.front() == '#' || line.front() == ';') return false;
  // The first '=' is the separator, since Encode writes one inside a name as %3D. The value is a
  // view into `line` and lasts only as long as that line is unchanged.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  value = Trim(line.substr(eq + 1));
  return Decode(Trim(line.substr(0, eq)), name);
}

using Lines = std::vector<std::string>;

// False when the file exists but cannot be read; a missing file is empty.
bool ReadLines(const std::string& path, Lines& lines, bool& exists) {
  lines.clear();
  exists = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file or folder is a success with no lines, which lets Store create the first file.
  // Other errors fail, so that Store does not replace contents it could not read.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  exists = true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    close(fd);
    return false;
  }
  std::string data;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // The limit is checked again here because the file can grow after fstat.
    if (n < 0 || data.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes)) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  size_t start = 0;
  // A final line without a line break still counts, and a closing break adds no empty line:
  // "a\nb\n" gives two lines, which WriteLines turns back into the same bytes.
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    lines.emplace_back(data, start, end - start);
    start = end + 1;
  }
  return true;
}

// Creates each missing level in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
// leading slash. EEXIST is also reported for a plain file, hence the final check that the path is
// a folder.
bool MakeFolders(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != '/') continue;
    const std::string part = folder.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // write may take only part of the data, so the loop goes on from `done`. A zero return counts
    // as failure rather than looping for ever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes beside the file and renames over it, so a failure never leaves half a file.
bool WriteLines(const std::string& folder, const std::string& path, const Lines& lines) {
  if (!MakeFolders(folder)) return false;
  std::string data;
  for (const std::string& line : lines) {
    data += line;
    data += '\n';
  }
  // The temporary file shares the target's folder, because rename replaces a file in one step only
  // within one file system. mkostemp fills in the X's in place, so `temp` then holds the real
  // name.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The data must reach the disk before the rename; otherwise a system crash could leave the new
  // name on an incomplete file.
  const bool ok = WriteAll(fd, data) && fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is released even when writing
  // failed.
  if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// The raw value of `name` under `key`; false when the file, key or value is missing.
bool FindRaw(PreferenceScope scope, std::string_view key, std::string_view name, std::string& raw) {
  const std::string path = PreferenceFilePath(scope);
  if (path.empty()) return false;
  Lines lines;
  bool exists = false;
  if (!ReadLines(path, lines, exists) || !exists) return false;
  bool inKey = false;
  std::string text;
  for (const std::string& line : lines) {
    if (ParseHeader(line, text)) {
      // Set anew at each header, so a key that appears twice is searched in both places and the
      // first matching entry wins.
      inKey = SameKeyIgnoringCase(text, key);
      continue;
    }
    std::string_view value;
    if (inKey && ParseEntry(line, text, value) && SameKeyIgnoringCase(text, name)) {
      raw.assign(value);
      return true;
    }
  }
  return false;
}

// "sz:" and "dword:" tell the two types apart.
bool SplitType(std::string_view raw, std::string_view type, std::string_view& rest) {
  if (raw.size() < type.size() || !SameKeyIgnoringCase(raw.substr(0, type.size()), type)) {
    return false;
  }
  rest = raw.substr(type.size());
  return true;
}

// Replaces the entry in the key's first section or adds one there. As FindRaw reads from the top,
// the stored value is the one found next, even if a later duplicate section has the same name.
// `rawValue` must already be encoded and carry its type prefix.
bool Store(PreferenceScope scope, std::string_view key, std::string_view name,
           const std::string& rawValue) {
  if (scope != PreferenceScope::User) return false;
  const std::string folder = FolderOf(scope);
  if (folder.empty()) return false;
  const std::string path = folder + "/" + kFileName;
  Lines lines;
  bool exists = false;
  if (!ReadLines(path, lines, exists)) return false;

  const std::string entry = Encode(name) + "=" + rawValue;
  size_t insertAt = lines.size();
  bool keyFound = false;
  bool inKey = false;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (ParseHeader(lines[i], text)) {
      if (inKey) break;  // the key's lines end here
      inKey = !keyFound && SameKeyIgnoringCase(text, key);
      if (inKey) {
        keyFound = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inKey) continue;
    std::string_view value;
    if (ParseEntry(lines[i], text, value) && SameKeyIgnoringCase(text, name)) {
      lines[i] = Encode(text) + "=" + rawValue;  // the name keeps its first spelling
      return WriteLines(folder, path, lines);
    }
    // New entries go after the section's last non-blank line. With "[A]", "x=sz:1", "", "[B]", a
    // new entry for A lands at index 2, so the blank line still separates the sections.
    if (!Trim(lines[i]).empty()) insertAt = i + 1;
  }
  if (!keyFound) {
    // An empty line sets the new section off from whatever precedes it.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + Encode(key) + "]");
    insertAt = lines.size();
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  return WriteLines(folder, path, lines);
}

}  // namespace

std::string PreferenceFilePath(PreferenceScope scope) {
  const std::string folder = FolderOf(scope);
  return folder.empty() ? std::string() : folder + "/" + kFileName;
}

void SetMachinePreferenceFolder(std::string folder) { MachineFolderOverride() = std::move(folder); }

bool GetPreferenceString(PreferenceScope scope, std::string_view key, std::string_view name,
                         std::string& out) {
  std::string raw, text;
  std::string_view rest;
  // `rest` views `raw`, so `raw` must outlive the decoding. `out` is assigned only after every
  // step has succeeded, so a caller's default survives a failure.
  if (!FindRaw(scope, key, name, raw) || !SplitType(raw, "sz:", rest) || !Decode(rest, text)) {
    return false;
  }
  out = std::move(text);
  return true;
}

bool GetPreferenceU32(PreferenceScope scope, std::string_view key, std::string_view name,
                      uint32_t& out) {
  std::string raw;
  std::string_view digits;
  if (!FindRaw(scope, key, name, raw) || !SplitType(raw, "dword:", digits) || digits.empty()) {
    return false;
  }
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit sum from wrapping, however long the text.
    // 4294967295 passes; 4294967296 fails at its last digit. Signs, spaces and hex are refused
    // above.
    if (value > 0xFFFFFFFFu) return false;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

bool SetPreferenceString(PreferenceScope scope, std::string_view key, std::string_view name,
                         std::string_view value) {
  // The prefix stays outside the encoding so SplitType can match it: " a=b" is stored as
  // "sz:%20a%3Db".
  return Store(scope, key, name, "sz:" + Encode(value));
}

bool SetPreferenceU32(PreferenceScope scope, std::string_view key, std::string_view name,
                      uint32_t value) {
  return Store(scope, key, name, "dword:" + std::to_string(value));
}

}  // namespace plat
