/*
 * Tests the preference store against real files in a temporary folder, with the environment
 * redirected so that the user's own settings stay out of it. Values go in through the typed
 * setters and come back through the getters, and some tests compare the raw file text to pin down
 * its format. User values can be written, while machine values are only read. The last tests make
 * the file or its folder unusable and expect a plain failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/Preferences.h"
#include "support/ScopedEnvironment.h"

namespace plat {
namespace {

using Scope = PreferenceScope;

// Returns the file's text unchanged, line breaks included, so that whole files can be compared. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call reads it. Earlier content is replaced, and the folder must already exist.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class PreferencesTest : public ::testing::Test {
 protected:
  // Must stay declared before config_, whose initializer uses its path.
  ScopedTempFolder folder_;
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  std::string UserFile() const { return folder_.Path() + "/config/Kolvane/preferences.ini"; }
};

TEST_F(PreferencesTest, UserFileFollowsTheVariableReadOnEveryCall) {
  EXPECT_EQ(PreferenceFilePath(Scope::User), UserFile());
  {
    ScopedEnvVar relative("XDG_CONFIG_HOME", "relative/dir");  // not absolute: ignored
    ScopedEnvVar home("HOME", folder_.Path() + "/home");
    EXPECT_EQ(PreferenceFilePath(Scope::User),
              folder_.Path() + "/home/.config/Kolvane/preferences.ini");
  }
  {
    ScopedEnvVar unset("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvVar home("HOME", folder_.Path() + "/h2");
    EXPECT_EQ(PreferenceFilePath(Scope::User),
              folder_.Path() + "/h2/.config/Kolvane/preferences.ini");
  }
}

TEST_F(PreferencesTest, TextsOfEveryShapeRoundTrip) {
  // The key and the names below contain characters that the file format itself uses, such as
  // brackets, the equals sign and the percent sign, so they need escaping just as the texts do.
  const std::string key = "Software\\Kolvane\\Odd [key] = 100%";
  // The last text gives its length of 10 explicitly, because a plain literal would end at the zero
  // byte.
  const std::string texts[] = {"plain",   " leading and trailing ", "line\nbreak\r\ttab",
                               "a=b;c#d", "%41 is not A",           "[section]",
                               "#hash",   "\xC3\xA9t\xC3\xA9",      std::string("nul\0inside", 10)};
  int i = 0;
  for (const std::string& text : texts) {
    const std::string name = " name " + std::to_string(i++) + "=x";
    ASSERT_TRUE(SetPreferenceString(Scope::User, key, name, text)) << text;
    std::string back;
    ASSERT_TRUE(GetPreferenceString(Scope::User, key, name, back)) << text;
    EXPECT_EQ(back, text);
  }
  // Every text is still there after the later writes.
  std::string back;
  ASSERT_TRUE(GetPreferenceString(Scope::User, key, " name 0=x", back));
  EXPECT_EQ(back, "plain");
}

// The second write finds the first entry despite the different case. The file keeps the spelling
// of the first write and holds one line, not two. The number is the largest that 32 bits can hold.
TEST_F(PreferencesTest, KeysAndNamesIgnoreAsciiCaseAndValuesReplaceInPlace) {
  ASSERT_TRUE(SetPreferenceU32(Scope::User, "Software\\App", "Count", 7));
  ASSERT_TRUE(SetPreferenceU32(Scope::User, "SOFTWARE\\app", "COUNT", 4294967295u));
  uint32_t value = 0;
  ASSERT_TRUE(GetPreferenceU32(Scope::User, "software\\APP", "count", value));
  EXPECT_EQ(value, 4294967295u);
  EXPECT_EQ(ReadFile(UserFile()), "[Software\\App]\nCount=dword:4294967295\n");
}

// The type is stored with the value, so the text "12" cannot be read as a number, nor the number
// 12 as text. A failed read leaves the caller's variable as it was.
TEST_F(PreferencesTest, TypesAreKeptApart) {
  ASSERT_TRUE(SetPreferenceString(Scope::User, "K", "text", "12"));
  ASSERT_TRUE(SetPreferenceU32(Scope::User, "K", "number", 12));
  uint32_t n = 99;
  std::string s = "untouched";
  EXPECT_FALSE(GetPreferenceU32(Scope::User, "K", "text", n));
  EXPECT_FALSE(GetPreferenceString(Scope::User, "K", "number", s));
  EXPECT_FALSE(GetPreferenceString(Scope::User, "K", "missing", s));
  EXPECT_FALSE(GetPreferenceString(Scope::User, "Other", "text", s));
  EXPECT_EQ(n, 99u);
  EXPECT_EQ(s, "untouched");
}

TEST_F(PreferencesTest, ForeignLinesSurviveAWriteAndDamagedValuesReadAsMissing) {
  std::filesystem::create_directories(folder_.Path() + "/config/Kolvane");
  // Three values are damaged: an escape with one hex digit, a number one above the 32-bit maximum,
  // and a negative one. The spaced entry is valid, and the blanks around its name and value are
  // dropped.
  WriteFile(UserFile(),
            "# kept comment\n[A]\nbroken line\nbad=sz:%4\nbig=dword:4294967296\nneg=dword:-1\n"
            "spaced = sz:x y \n\n[B]\nz=dword:1\n");
  std::string s;
  uint32_t n = 0;
  EXPECT_FALSE(GetPreferenceString(Scope::User, "A", "bad", s));
  EXPECT_FALSE(GetPreferenceU32(Scope::User, "A", "big", n));
  EXPECT_FALSE(GetPreferenceU32(Scope::User, "A", "neg", n));
  ASSERT_TRUE(GetPreferenceString(Scope::User, "A", "spaced", s));
  EXPECT_EQ(s, "x y");

  ASSERT_TRUE(SetPreferenceU32(Scope::User, "A", "new", 5));
  ASSERT_TRUE(SetPreferenceU32(Scope::User, "C", "c", 6));
  // The new entry goes after the last filled line of its section, before the blank line that
  // separates it from the next. The unknown section C is added at the end, and the damaged lines
  // stay exactly as they were.
  EXPECT_EQ(ReadFile(UserFile()),
            "# kept comment\n[A]\nbroken line\nbad=sz:%4\nbig=dword:4294967296\nneg=dword:-1\n"
            "spaced = sz:x y \nnew=dword:5\n\n[B]\nz=dword:1\n\n[C]\nc=dword:6\n");
}

TEST_F(PreferencesTest, MachineValuesAreReadBesideTheProgramAndNeverWritten) {
  ScopedTempFolder machine;
  SetMachinePreferenceFolder(machine.Path());
  WriteFile(machine.Path() + "/preferences.ini", "[Software\\Kolvane]\nPath=sz:/opt/x\n");
  std::string s;
  ASSERT_TRUE(GetPreferenceString(Scope::Machine, "software\\kolvane", "path", s));
  EXPECT_EQ(s, "/opt/x");
  EXPECT_FALSE(SetPreferenceString(Scope::Machine, "Software\\Kolvane", "Path", "/other"));
  EXPECT_FALSE(SetPreferenceU32(Scope::Machine, "Software\\Kolvane", "N", 1));
  ASSERT_TRUE(GetPreferenceString(Scope::Machine, "Software\\Kolvane", "Path", s));
  EXPECT_EQ(s, "/opt/x");
  SetMachinePreferenceFolder("");
}

TEST_F(PreferencesTest, AFileThatCannotBeWrittenFailsWithoutLosingIt) {
  ASSERT_TRUE(SetPreferenceU32(Scope::User, "K", "a", 1));
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string dir = folder_.Path() + "/config/Kolvane";
  // Only the folder loses its write permission, not the file. The save must still fail, which
  // shows that it needs to change the folder's entries and does not simply overwrite the file.
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  EXPECT_FALSE(SetPreferenceU32(Scope::User, "K", "b", 2));
  // The folder becomes writable again before the checks, so that it can also be emptied later.
  chmod(dir.c_str(), 0700);
  uint32_t n = 0;
  ASSERT_TRUE(GetPreferenceU32(Scope::User, "K", "a", n));
  EXPECT_EQ(n, 1u);
  EXPECT_FALSE(GetPreferenceU32(Scope::User, "K", "b", n));
}

TEST_F(PreferencesTest, AConfigFolderThatCannotBeMadeIsAFailure) {
  // A regular file takes the name of the folder, so no folder can be created at or below it.
  WriteFile(folder_.Path() + "/config", "a file where the folder should be");
  EXPECT_FALSE(SetPreferenceU32(Scope::User, "K", "a", 1));
  uint32_t n = 0;
  EXPECT_FALSE(GetPreferenceU32(Scope::User, "K", "a", n));
}

TEST_F(PreferencesTest, AFolderInPlaceOfTheFileIsAFailure) {
  // This makes a folder with the preference file's own name, so the path exists but can be neither
  // read nor replaced as a file.
  std::filesystem::create_directories(UserFile());
  std::string s;
  EXPECT_FALSE(GetPreferenceString(Scope::User, "K", "a", s));
  EXPECT_FALSE(SetPreferenceString(Scope::User, "K", "a", "x"));
}

}  // namespace
}  // namespace plat
