#include "MonkeyShortcuts.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace monkey {

namespace {

// Commands that reach outside the program or change the frame the monkey aims in: the help file
// opens in another program, and the window's size is what every target is placed by.
const char* const kLeftOut[] = {"Show Help File", "Toggle Window Size"};

// The X name of a key as the file writes it; empty for one the monkey does not know.
std::string ShortcutKeyName(const std::string& key) {
  if (key.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(key[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    if (std::isdigit(c)) return key;
    switch (c) {
      case '+':
        return "plus";
      case '=':
        return "equal";
      case '-':
        return "minus";
      case '[':
        return "bracketleft";
      case ']':
        return "bracketright";
      default:
        return {};
    }
  }
  if (key == "DELETE") return "Delete";
  if (key == "TAB") return "Tab";
  if (key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1])))
    return key;
  return {};
}

// The value after "Name=" among the line's items, trimmed; empty when absent.
std::string ShortcutItem(const std::string& rest, const std::string& name) {
  const std::string lead = name + "=";
  size_t at = 0;
  while (at < rest.size()) {
    size_t end = rest.find(',', at);
    if (end == std::string::npos) end = rest.size();
    std::string item = rest.substr(at, end - at);
    while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front())))
      item.erase(0, 1);
    while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.pop_back();
    if (item.rfind(lead, 0) == 0) return item.substr(lead.size());
    at = end + 1;
  }
  return {};
}

}  // namespace

bool ReadShortcutChords(const std::string& path, std::vector<Chord>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "no shortcut file at " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's characters are UTF-16, little end first; every word it uses is ASCII.
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit =
        static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (unit == 0xFEFF) continue;
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  out->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(":\t");
    if (line.rfind("//", 0) == 0 || colon == std::string::npos) continue;
    Chord chord;
    chord.command = line.substr(0, colon);
    bool leftOut = false;
    for (const char* name : kLeftOut) leftOut = leftOut || chord.command == name;
    const std::string rest = line.substr(colon + 2);
    const std::string key = ShortcutKeyName(ShortcutItem(rest, "Key"));
    if (leftOut || key.empty()) continue;
    if (ShortcutItem(rest, "Ctrl") == "Yes") chord.keys.push_back("Control_L");
    if (ShortcutItem(rest, "Shift") == "Yes") chord.keys.push_back("Shift_L");
    if (ShortcutItem(rest, "Alt") == "Yes") chord.keys.push_back("Alt_L");
    chord.keys.push_back(key);
    out->push_back(chord);
  }
  if (out->empty()) {
    *error = "the shortcut file at " + path + " binds no key the monkey can press";
    return false;
  }
  return true;
}

}  // namespace monkey
