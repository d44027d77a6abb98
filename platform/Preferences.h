#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Where a preference lives: the user's own values, or the machine's, which are read-only and
// sit beside the program.
enum class PreferenceScope { User, Machine };

// Typed values under a key path, kept in key files: the user's in
// $XDG_CONFIG_HOME/Kolvane/preferences.ini ($HOME/.config when the variable is unset or not an
// absolute path), the machine's in preferences.ini in the program's folder. The variables are
// read on every call. Key paths and value names compare without ASCII case, as the system's
// preference store does. Texts are UTF-8.
//
// Every operation answers false on any failure: a missing file, key or value, a value of the
// other type, an unreadable value, a file that cannot be written, or any write to the machine.
bool GetPreferenceString(PreferenceScope scope, std::string_view key, std::string_view name,
                         std::string& out);
bool GetPreferenceU32(PreferenceScope scope, std::string_view key, std::string_view name,
                      uint32_t& out);
bool SetPreferenceString(PreferenceScope scope, std::string_view key, std::string_view name,
                         std::string_view value);
bool SetPreferenceU32(PreferenceScope scope, std::string_view key, std::string_view name,
                      uint32_t value);

// The file behind a scope; empty when no folder can be found.
std::string PreferenceFilePath(PreferenceScope scope);
// Tests point the machine's file elsewhere; an empty folder goes back to the program's.
void SetMachinePreferenceFolder(std::string folder);

}  // namespace plat
