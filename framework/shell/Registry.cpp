/*
 * Serves text and u32 preferences for the user and machine scopes through one shared getter and
 * setter per value type. The public functions just pick the scope; the helpers turn key path,
 * value name and text into UTF-8, call the platform's preference store, and fold every failure
 * into one status. Getters work on a local value and assign the caller's variable last.
 */
#include "framework/shell/Registry.h"

#include <string>

#include "platform/Preferences.h"

namespace {

using plat::PreferenceScope;

// The copy goes by size, so it does not stop at a zero byte.
bool ToUtf8(const gCString& text, std::string& out) {
  const gCByteString bytes = text.ToUtf8();
  if (bytes.Failed()) return false;
  out.assign(bytes.CStr(), static_cast<size_t>(bytes.Size()));  // held in memory
  return true;
}

gCStatus GetString(PreferenceScope scope, const gCString& key, const gCString& name,
                   gCString& out) {
  std::string k, n, value;
  // The conditions run left to right, so the store is not asked unless key and name both
  // converted.
  if (!ToUtf8(key, k) || !ToUtf8(name, n) || !plat::GetPreferenceString(scope, k, n, value)) {
    return kStatusPreference;
  }
  // The stored text ends at its first zero, as a terminated text would.
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  gCString text;
  // An empty result counts as failure, which covers a stored value that starts with a zero: the
  // bytes a, b, 0, c have become "ab" and pass, while 0, a, b have become empty and fail.
  if (value.empty() || text.AssignUtf8(value.c_str(), static_cast<int64_t>(value.size())) != 0) {
    return kStatusPreference;
  }
  // Assigned after the last step that can return a failure, so a failed call has not changed the
  // caller's text.
  out = std::move(text);
  return kStatusOk;
}

gCStatus GetDword(PreferenceScope scope, const gCString& key, const gCString& name, uint32_t& out) {
  std::string k, n;
  uint32_t value = 0;
  if (!ToUtf8(key, k) || !ToUtf8(name, n) || !plat::GetPreferenceU32(scope, k, n, value)) {
    return kStatusPreference;
  }
  out = value;
  return kStatusOk;
}

gCStatus SetString(PreferenceScope scope, const gCString& key, const gCString& name,
                   const gCString& text) {
  std::string k, n, value;
  // All three conversions come before the write, so a failing one leaves the stored value as it
  // was.
  if (!ToUtf8(key, k) || !ToUtf8(name, n) || !ToUtf8(text, value) ||
      !plat::SetPreferenceString(scope, k, n, value)) {
    return kStatusPreference;
  }
  return kStatusOk;
}

gCStatus SetDword(PreferenceScope scope, const gCString& key, const gCString& name,
                  uint32_t value) {
  std::string k, n;
  if (!ToUtf8(key, k) || !ToUtf8(name, n) || !plat::SetPreferenceU32(scope, k, n, value)) {
    return kStatusPreference;
  }
  return kStatusOk;
}

}  // namespace

gCStatus GetUserRegString(const gCString& key, const gCString& name, gCString& out) {
  return GetString(PreferenceScope::User, key, name, out);
}
gCStatus GetUserRegDword(const gCString& key, const gCString& name, uint32_t& out) {
  return GetDword(PreferenceScope::User, key, name, out);
}
gCStatus SetUserRegString(const gCString& key, const gCString& name, const gCString& text) {
  return SetString(PreferenceScope::User, key, name, text);
}
gCStatus SetUserRegDword(const gCString& key, const gCString& name, uint32_t value) {
  return SetDword(PreferenceScope::User, key, name, value);
}
gCStatus GetMachineRegString(const gCString& key, const gCString& name, gCString& out) {
  return GetString(PreferenceScope::Machine, key, name, out);
}
gCStatus GetMachineRegDword(const gCString& key, const gCString& name, uint32_t& out) {
  return GetDword(PreferenceScope::Machine, key, name, out);
}
// No scope test happens here; whether a machine value can be written is for the platform call to
// report.
gCStatus SetMachineRegString(const gCString& key, const gCString& name, const gCString& text) {
  return SetString(PreferenceScope::Machine, key, name, text);
}
gCStatus SetMachineRegDword(const gCString& key, const gCString& name, uint32_t value) {
  return SetDword(PreferenceScope::Machine, key, name, value);
}
