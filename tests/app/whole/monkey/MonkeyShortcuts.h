#pragma once
// The key chords a person finds in the program's shortcut file, as X key names, for the monkey
// to press.
#include <string>
#include <vector>

namespace monkey {

struct Chord {
  std::string command;            // as the file names it
  std::vector<std::string> keys;  // modifiers first, pressed in order
};

// The bindings of a packed shortcut file (UTF-16 lines "Command:\tKey=X, Ctrl=Yes, ...").
// False with the reason when the file cannot be read or binds nothing the monkey can press.
bool ReadShortcutChords(const std::string& path, std::vector<Chord>* out, std::string* error);

}  // namespace monkey
