// Our RTF through a headless office suite, where one is installed: the suite reads the written
// fixtures and writes RTF of its own, which our reader takes back with the same text and looks.
// Without the suite the test is skipped and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "RtfTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The suite's program on PATH, or empty.
std::string FindSuite() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"soffice", "libreoffice"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

// A face name as the suite's RTF carries it: its writer leaves a ";" in a name unescaped and
// writes what follows as an alternative name, so a reader of its output knows the name only up to
// the first ";". The fixture keeps the whole name, which our own round trip holds.
std::u16string FaceTheSuiteCarries(const std::u16string& face) {
  return face.substr(0, face.find(u';'));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RtfOfficeSuiteTest, TheSuiteReadsOurFixturesWithTheirTextAndLooks) {
  const std::string suite = FindSuite();
  if (suite.empty()) {
    GTEST_SKIP() << "no headless office suite (soffice) on PATH: how one reads our RTF is not "
                    "checked here";
  }
  char pattern[] = "/tmp/kolvane-rtf-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::create_directories(dir / "in");
  const auto fixtures = rtftest::WriterFixtures();
  std::string inputs;
  for (size_t k = 0; k < fixtures.size(); ++k) {
    std::string rtf = rtftest::Write(rtftest::DocOfPieces(fixtures[k].pieces, fixtures[k].faces));
    // The NUL after the document ends the clipboard's text; a file holds the document alone.
    if (!rtf.empty() && rtf.back() == '\0') rtf.pop_back();
    const fs::path file = dir / "in" / ("f" + std::to_string(k) + ".rtf");
    std::ofstream(file, std::ios::binary) << rtf;
    inputs += " '" + file.string() + "'";
  }
  // A profile of its own, so a suite already running elsewhere is not asked instead.
  const std::string command =
      "'" + suite + "' --headless --norestore '-env:UserInstallation=file://" +
      (dir / "profile").string() + "' --convert-to rtf --outdir '" + (dir / "out").string() + "'" +
      inputs + " >'" + (dir / "log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "log");
  for (size_t k = 0; k < fixtures.size(); ++k) {
    SCOPED_TRACE(fixtures[k].name);
    const CRichText doc = rtftest::DocOfPieces(fixtures[k].pieces, fixtures[k].faces);
    CRichText back;
    ASSERT_EQ(rtftest::Parse(ReadFile(dir / "out" / ("f" + std::to_string(k) + ".rtf")), back), 0u);
    auto looks = rtftest::Looks(back);
    while (!looks.empty() && looks.back().unit == u'\n') looks.pop_back();  // a closing \par
    const auto expected = rtftest::Looks(doc);
    ASSERT_EQ(looks.size(), expected.size());
    for (size_t i = 0; i < looks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "character " << i);
      // Custom bytes are words of ours alone, which the suite does not keep.
      EXPECT_EQ(looks[i].unit, expected[i].unit);
      EXPECT_EQ(looks[i].bold, expected[i].bold);
      EXPECT_EQ(looks[i].italic, expected[i].italic);
      EXPECT_EQ(looks[i].underline, expected[i].underline);
      EXPECT_EQ(looks[i].colour, expected[i].colour);
      EXPECT_EQ(looks[i].size, expected[i].size);
      EXPECT_EQ(looks[i].face, FaceTheSuiteCarries(expected[i].face));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
