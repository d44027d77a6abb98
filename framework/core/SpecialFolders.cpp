#include "framework/core/SpecialFolders.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "framework/core/gCFolderRef.h"

namespace {

// An environment value that is an absolute path; empty otherwise (relative values are invalid
// for these variables and are ignored).
std::string AbsoluteVariable(const char* name) {
  const char* value = ::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// The value of one "XDG_<KEY>_DIR=..." line of user-dirs.dirs: "$HOME/..." or an absolute path,
// in double quotes, with backslash escapes. False for a line that is not this key's or not
// valid.
bool ParseUserDirLine(const std::string& line, const std::string& key, const std::string& home,
                      std::string* out) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, key.size(), key) != 0) return false;
  i += key.size();
  if (i >= line.size() || line[i] != '"') return false;
  std::string value;
  bool closed = false;
  for (++i; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && i + 1 < line.size()) c = line[++i];
    value.push_back(c);
  }
  if (!closed) return false;
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    *out = home + value.substr(5);
    return true;
  }
  if (!value.empty() && value[0] == '/') {
    *out = value;
    return true;
  }
  return false;
}

// The user folder of a key (DESKTOP, DOCUMENTS, PICTURES); empty when $HOME is unknown.
std::string UserDir(const char* key, const char* fallback) {
  const std::string home = AbsoluteVariable("HOME");
  if (home.empty()) return std::string();
  std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::string result = home + fallback;
  if (FILE* file = ::fopen((config + "/user-dirs.dirs").c_str(), "re")) {
    const std::string prefix = std::string("XDG_") + key + "_DIR=";
    // The file is the user's own and small; a line longer than this is no valid entry.
    char line[4096];
    bool tail = false;  // the rest of a line longer than the buffer
    while (::fgets(line, sizeof line, file)) {
      std::string text(line);
      const bool complete = (!text.empty() && text.back() == '\n') || ::feof(file);
      const bool use = !tail && complete;
      tail = !complete;
      if (!use) continue;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      std::string value;
      // As when the file is read by a shell, the last assignment wins.
      if (ParseUserDirLine(text, prefix, home, &value)) result = value;
    }
    ::fclose(file);
  }
  return result;
}

gCStatus SetFolder(const std::string& folder, gCBasePath* out) {
  if (folder.empty() || !out) return kStatusCreateFailed;
  gCString text;
  if (text.AssignUtf8(folder.c_str(), static_cast<int64_t>(folder.size()))) return kStatusNoMemory;
  return out->SetPath(std::move(text));
}

// An XDG base folder: the variable when it is an absolute path, else the fallback in $HOME.
std::string BaseFolder(const char* variable, const char* fallback) {
  std::string folder = AbsoluteVariable(variable);
  if (folder.empty()) {
    const std::string home = AbsoluteVariable("HOME");
    if (!home.empty()) folder = home + fallback;
  }
  return folder;
}

}  // namespace

gCStatus GetDesktopFolder(gCBasePath* out) {
  return SetFolder(UserDir("DESKTOP", "/Desktop"), out);
}

gCStatus GetDocumentsFolder(gCBasePath* out) { return SetFolder(UserDir("DOCUMENTS", ""), out); }

gCStatus GetPicturesFolder(gCBasePath* out) {
  const std::string folder = UserDir("PICTURES", "");
  if (folder.empty() || !out) return kStatusCreateFailed;
  gCFolderRef pictures;
  if (SetFolder(folder, &pictures) != 0) return kStatusCreateFailed;
  if (!pictures.Exists() && pictures.Create() != 0) return kStatusCreateFailed;
  return SetFolder(folder, out);
}

gCStatus GetAppDataFolder(gCBasePath* out) {
  return SetFolder(BaseFolder("XDG_DATA_HOME", "/.local/share"), out);
}

gCStatus GetConfigFolder(gCBasePath* out) {
  return SetFolder(BaseFolder("XDG_CONFIG_HOME", "/.config"), out);
}

gCStatus GetTemporaryFolder(gCBasePath* out) {
  const std::string folder = AbsoluteVariable("TMPDIR");
  return SetFolder(folder.empty() ? std::string("/tmp") : folder, out);
}
