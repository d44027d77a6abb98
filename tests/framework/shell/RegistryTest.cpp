/*
 * Checks that text and u32 values stored through the registry calls come back from preference
 * files, and how the calls fail. The fixture points XDG_CONFIG_HOME at a temporary folder of its
 * own, so a test sees no user values but those it wrote. Status 0 means success; the failures
 * tested here give 11 and leave the caller's variable as it was. Machine values come from a
 * separately set folder and can be read but not written.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "framework/shell/Registry.h"
#include "platform/Preferences.h"
#include "support/ScopedEnvironment.h"

namespace {

const gCString kKey(u"Software\\Kolvane\\Kolvane\\Settings");

class RegistryTest : public ::testing::Test {
 protected:
  ScopedTempFolder folder_;
  // Must stay below folder_: its initializer takes that folder's path, and members are built in
  // declaration order.
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path()};
};

TEST_F(RegistryTest, UserValuesSurviveReopening) {
  ASSERT_EQ(SetUserRegString(kKey, gCString(u"Language"), gCString(u"fran\u00E7ais \u6F22")), 0u);
  ASSERT_EQ(SetUserRegDword(kKey, gCString(u"Workers"), 8), 0u);
  // Replaces the 8 with the largest u32, so the read further down shows that the later write wins
  // and that all 32 bits survive.
  ASSERT_EQ(SetUserRegDword(kKey, gCString(u"Workers"), 0xFFFFFFFFu), 0u);

  // Point the user folder elsewhere and back: every read opens the file again.
  {
    ScopedTempFolder other;
    ScopedEnvVar moved("XDG_CONFIG_HOME", other.Path());
    // The new folder holds no preferences, so the read must fail; a value remembered from the
    // first folder would overwrite "kept" and show up here.
    gCString text(u"kept");
    EXPECT_EQ(GetUserRegString(kKey, gCString(u"Language"), text), 11u);
    EXPECT_EQ(text, u"kept");
  }
  gCString text;
  uint32_t value = 0;
  // Lookup ignores case, for the value name here and for the key in the next read.
  ASSERT_EQ(GetUserRegString(kKey, gCString(u"language"), text), 0u);
  EXPECT_EQ(text, u"fran\u00E7ais \u6F22");
  ASSERT_EQ(GetUserRegDword(gCString(u"SOFTWARE\\kolvane\\kolvane\\settings"), gCString(u"Workers"),
                            value),
            0u);
  EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST_F(RegistryTest, FailuresAreElevenAndLeaveTheOutValueAlone) {
  ASSERT_EQ(SetUserRegString(kKey, gCString(u"Text"), gCString(u"12")), 0u);
  ASSERT_EQ(SetUserRegDword(kKey, gCString(u"Number"), 12), 0u);
  // Storing an empty text succeeds, yet reading it back fails like a missing value, so a caller
  // cannot tell the two apart.
  ASSERT_EQ(SetUserRegString(kKey, gCString(u"Empty"), gCString()), 0u);

  struct Case {
    const char* what;
    gCString key, name;
  };
  const Case stringCases[] = {{"a u32 read as text", kKey, gCString(u"Number")},
                              {"an empty text", kKey, gCString(u"Empty")},
                              {"a missing value", kKey, gCString(u"Nothing")},
                              {"a missing key", gCString(u"Software\\Nobody"), gCString(u"Text")}};
  for (const Case& c : stringCases) {
    gCString text(u"untouched");
    EXPECT_EQ(GetUserRegString(c.key, c.name, text), 11u) << c.what;
    EXPECT_EQ(text, u"untouched") << c.what;
  }
  // Values are not converted between types: "Text" holds "12", which would parse as a number, and
  // still fails.
  const Case dwordCases[] = {{"a text read as u32", kKey, gCString(u"Text")},
                             {"a missing value", kKey, gCString(u"Nothing")},
                             {"a missing key", gCString(u"Software\\Nobody"), gCString(u"Number")}};
  for (const Case& c : dwordCases) {
    uint32_t value = 77;
    EXPECT_EQ(GetUserRegDword(c.key, c.name, value), 11u) << c.what;
    EXPECT_EQ(value, 77u) << c.what;
  }
}

TEST_F(RegistryTest, TextEndsAtItsFirstZero) {
  const char16_t units[] = {u'a', u'b', 0, u'c'};
  gCString text;
  // The counted assignment keeps the zero inside the text, so the cut to "ab" happens on the way
  // through the registry.
  ASSERT_EQ(text.AssignN(units, 4), 0u);
  ASSERT_EQ(SetUserRegString(kKey, gCString(u"Z"), text), 0u);
  gCString back;
  ASSERT_EQ(GetUserRegString(kKey, gCString(u"Z"), back), 0u);
  EXPECT_EQ(back, u"ab");
}

TEST_F(RegistryTest, MachineValuesAreReadOnly) {
  ScopedTempFolder machine;
  plat::SetMachinePreferenceFolder(machine.Path());
  std::ofstream(machine.Path() + "/preferences.ini")
      << "[Software\\Kolvane]\nInstallDir=sz:/opt/kolvane\nBuild=dword:451\n";
  gCString text;
  uint32_t value = 0;
  EXPECT_EQ(GetMachineRegString(gCString(u"Software\\Kolvane"), gCString(u"InstallDir"), text), 0u);
  EXPECT_EQ(text, u"/opt/kolvane");
  EXPECT_EQ(GetMachineRegDword(gCString(u"Software\\Kolvane"), gCString(u"Build"), value), 0u);
  EXPECT_EQ(value, 451u);
  EXPECT_EQ(SetMachineRegString(gCString(u"Software\\Kolvane"), gCString(u"X"), gCString(u"y")),
            11u);
  EXPECT_EQ(SetMachineRegDword(gCString(u"Software\\Kolvane"), gCString(u"Build"), 1), 11u);
  EXPECT_EQ(GetMachineRegDword(gCString(u"Software\\Kolvane"), gCString(u"Build"), value), 0u);
  EXPECT_EQ(value, 451u);
  // User values never read the machine's.
  EXPECT_EQ(GetUserRegDword(gCString(u"Software\\Kolvane"), gCString(u"Build"), value), 11u);
  // The folder setting outlives this test's objects, so it is changed back before `machine` goes.
  // Every check above is an EXPECT, which does not return early, so this line is reached even
  // after a failure.
  plat::SetMachinePreferenceFolder("");
}

}  // namespace
