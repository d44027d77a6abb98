/*
 * Checks how the desktop, documents, pictures, application data, configuration and temporary
 * folders are derived from environment variables and the user-dirs.dirs file. Each test sets the
 * variables first, writes the file where it needs one, and then asks a getter, usually through a
 * helper that turns the answer into UTF-8 text. Folder objects report their path with a trailing
 * slash, while plain file paths do not.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileTestSupport.h"
#include "StreamTestSupport.h"
#include "framework/core/SpecialFolders.h"
#include "framework/core/gCFolderRef.h"

namespace fs = std::filesystem;

namespace {

std::string FolderOf(gCStatus (*get)(gCBasePath*)) {
  gCFolderRef folder;
  // The marker contains no slash, so it can't be mistaken for one of the expected folders.
  if (get(&folder) != 0) return "<failed>";
  gCString text;
  folder.GetPath(&text);
  return text.ToUtf8().CStr();
}

// A home folder of our own, with the XDG variables pointing where each test says.
class SpecialFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // temp path.
    ASSERT_TRUE(temp.Ok());
    home = temp.File("home");
    fs::create_directories(home + "/.config");
  }
  void WriteUserDirs(const std::string& config, const std::string& text) {
    fs::create_directories(config);
    // Opening the stream truncates the file, so a second call replaces all earlier entries. The
    // temporary stream closes at the end of the statement, which puts the text on disk before the
    // next lookup.
    std::ofstream(config + "/user-dirs.dirs") << text;
  }

  TempFolder temp;
  std::string home;
};

TEST_F(SpecialFolders, UserFoldersComeFromUserDirs) {
  ScopedEnv homeVar("HOME", home);
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  // The entries mix accepted and rejected forms: a comment, an indented line, a relative path, and
  // a longer name that begins with XDG_PICTURES_DIR. Since the last entry wins, matching by prefix
  // alone would return /wrong for the pictures folder.
  WriteUserDirs(home + "/.config",
                "# written by the desktop\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                "XDG_DESKTOP_DIR=\"relative/desk\"\n"
                "  XDG_PICTURES_DIR=\"" +
                    temp.File("pics") +
                    "\"\n"
                    "XDG_PICTURES_DIR_X=\"/wrong\"\n"
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                    "XDG_PUBLICSHARE_DIR=\"$HOMEWORK\"\n");
  EXPECT_EQ(FolderOf(GetDocumentsFolder), home + "/Docs/");
  EXPECT_EQ(FolderOf(GetDesktopFolder), home + "/Desktop/") << "a relative entry is invalid";
  EXPECT_EQ(FolderOf(GetPicturesFolder), temp.File("pics") + "/");
  EXPECT_TRUE(fs::is_directory(temp.File("pics"))) << "the pictures folder is made";

  // The file is read at every call, and the last entry wins.
  WriteUserDirs(home + "/.config",
                "XDG_DOCUMENTS_DIR=\"$HOME/First\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Quoted \\\"Name\\\"\"\n"
                "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                "XDG_PICTURES_DIR=\"$HOME/Deep/Er/Pics\"");  // no line break at the end
  // The later entry replaces First, and each escaped quote in the value becomes a plain one.
  EXPECT_EQ(FolderOf(GetDocumentsFolder), home + "/Quoted \"Name\"/");
  // A value that already ends in a slash does not gain a second one.
  EXPECT_EQ(FolderOf(GetDesktopFolder), home + "/");
  EXPECT_EQ(FolderOf(GetPicturesFolder), home + "/Deep/Er/Pics/");
  // Every missing level of the path is created, not just the last.
  EXPECT_TRUE(fs::is_directory(home + "/Deep/Er/Pics"));
}

TEST_F(SpecialFolders, FallbacksAndRedirection) {
  ScopedEnv homeVar("HOME", home);
  ScopedEnv config("XDG_CONFIG_HOME", temp.File("elsewhere-config"));
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  // No user-dirs.dirs in the redirected config folder.
  EXPECT_EQ(FolderOf(GetDesktopFolder), home + "/Desktop/");
  // Only the desktop has a subfolder as its fallback; documents and pictures fall back to the home
  // folder itself.
  EXPECT_EQ(FolderOf(GetDocumentsFolder), home + "/");
  EXPECT_EQ(FolderOf(GetPicturesFolder), home + "/");
  EXPECT_EQ(FolderOf(GetAppDataFolder), home + "/.local/share/");

  WriteUserDirs(temp.File("elsewhere-config"), "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  EXPECT_EQ(FolderOf(GetDocumentsFolder), "/srv/docs/");

  {
    ScopedEnv set("XDG_DATA_HOME", temp.File("data"));
    EXPECT_EQ(FolderOf(GetAppDataFolder), temp.File("data") + "/");
  }
  {
    // A relative value is treated as if the variable were unset, so it is not resolved against the
    // working directory.
    ScopedEnv relative("XDG_DATA_HOME", "data");
    EXPECT_EQ(FolderOf(GetAppDataFolder), home + "/.local/share/");
  }
  // The configuration folder follows the same rule: relative or unset values fall back.
  EXPECT_EQ(FolderOf(GetConfigFolder), temp.File("elsewhere-config") + "/");
  {
    ScopedEnv relative("XDG_CONFIG_HOME", "config");
    EXPECT_EQ(FolderOf(GetConfigFolder), home + "/.config/");
  }
  {
    ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(FolderOf(GetConfigFolder), home + "/.config/");
  }
  {
    // Nothing creates this folder, so the getter's answer does not depend on it existing.
    ScopedEnv tmp("TMPDIR", temp.File("t"));
    EXPECT_EQ(FolderOf(GetTemporaryFolder), temp.File("t") + "/");
  }
  {
    ScopedEnv tmp("TMPDIR", std::nullopt);
    EXPECT_EQ(FolderOf(GetTemporaryFolder), "/tmp/");
  }
}

TEST_F(SpecialFolders, WithoutAHomeThereIsNoUserFolder) {
  ScopedEnv homeVar("HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  for (auto* get : {GetDesktopFolder, GetDocumentsFolder, GetPicturesFolder, GetAppDataFolder}) {
    // Starting from a known path shows that a failed getter leaves the caller's object as it was.
    gCFolderRef folder(gCString(u"/unchanged/"));
    EXPECT_EQ(get(&folder), kStatusCreateFailed);
    gCString text;
    folder.GetPath(&text);
    EXPECT_TRUE(text == u"/unchanged/");
  }
  // A relative HOME counts as no home at all.
  ScopedEnv relativeHome("HOME", "not/absolute");
  EXPECT_EQ(FolderOf(GetDocumentsFolder), "<failed>");
}

TEST_F(SpecialFolders, FilePathObjectsTakeTheTextAsItStands) {
  ScopedEnv tmp("TMPDIR", temp.File("t"));
  // The same getter fills either kind of path object. The folder kind gave this TMPDIR value a
  // trailing slash, but here the text must match the variable exactly.
  gCFRef file;
  ASSERT_EQ(GetTemporaryFolder(&file), 0u);
  gCString text;
  file.GetPath(&text);
  EXPECT_EQ(std::string(text.ToUtf8().CStr()), temp.File("t"));
}

}  // namespace
