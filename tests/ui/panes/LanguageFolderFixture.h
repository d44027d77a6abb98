#pragma once
// Language folders of the test's own: a program folder with "Languages/English/" and a user
// data folder ($XDG_DATA_HOME) that may hold "Kolvane/Languages/English/", both under a fresh
// temporary folder, installed as the panes' language folder source for the test's life.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScopedEnvironment.h"
#include "ui/panes/LanguageFolders.h"

namespace dialogtest {

class LanguageFolderFixture {
 public:
  LanguageFolderFixture() : data_("XDG_DATA_HOME", root_.Path() + "/data") {
    Current() = this;
    SetLanguageFolderSource(&Answer);
  }
  ~LanguageFolderFixture() {
    SetLanguageFolderSource(nullptr);
    Current() = nullptr;
  }
  LanguageFolderFixture(const LanguageFolderFixture&) = delete;
  LanguageFolderFixture& operator=(const LanguageFolderFixture&) = delete;

  std::string Languages() const { return root_.Path() + "/program/Languages"; }
  std::string Language() const { return Languages() + "/English"; }
  std::string UserLanguage() const { return root_.Path() + "/data/Kolvane/Languages/English"; }

  // Writes the bytes into the folder, made when missing.
  static void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A UTF-16 little-endian text with its byte-order mark.
  static std::string Utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }
  bool noLanguage = false;

 private:
  static LanguageFolderFixture*& Current() {
    static LanguageFolderFixture* current = nullptr;
    return current;
  }
  static gCStatus Answer(LanguageFolders* out) {
    LanguageFolderFixture* self = Current();
    auto folder = [](const std::string& path) {
      gCString text;
      (void)text.AssignUtf8((path + "/").c_str());
      return gCFolderRef(text);
    };
    out->languages = folder(self->Languages());
    out->hasLanguage = !self->noLanguage;
    if (out->hasLanguage) out->language = folder(self->Language());
    return 0;
  }

  ScopedTempFolder root_;
  ScopedEnvVar data_;
};

}  // namespace dialogtest
