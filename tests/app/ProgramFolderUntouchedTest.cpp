// The program started as an installed program is: its folder and Resources read-only and shared
// by every user. It starts, runs and quits without writing a byte beside itself and without a
// failure; what it makes goes to the user's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ChildProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"

namespace programfoldertest {
namespace {

namespace fs = std::filesystem;

// Each path below a folder with its kind, mode, size and time of its last change.
std::map<std::string, std::string> FolderState(const std::string& folder) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    out[fs::relative(it->path(), folder).string()] =
        std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
        std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  }
  return out;
}

void TakeWritesAway(const std::string& folder) {
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (!item.is_symlink())
      fs::permissions(item.path(),
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void GiveWritesBack(const std::string& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
}

// The user folders the start-up makes for the libraries: once all are there, every library has
// been set up (each looks at its program folder first).
bool LibrariesMade(const std::string& content) {
  for (const char* kind :
       {"Canvas Presets", "Custom Pickers", "Filters", "Gradients", "Paper Grains", "Patterns",
        "Samples", "Size Presets", "Stencils", "Stickers"})
    if (!fs::is_directory(content + "/" + kind)) return false;
  return true;
}

TEST(ProgramFolder, ARunWritesNothingBesideTheProgramAndReportsNothing) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator runs this test program, not a child of it";
  testsupport::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  // The program, its filter runner and its Resources, as a package manager installs them.
  const fs::path built(testpaths::kProgram);
  const std::string folder = scratch.Path() + "/program";
  fs::create_directories(folder);
  const std::string program = folder + "/" + built.filename().string();
  fs::copy_file(built, program);
  const fs::path runner = built.parent_path() / "kolvane-filter-runner";
  if (fs::exists(runner)) fs::copy_file(runner, folder + "/" + runner.filename().string());
  fs::copy(testpaths::kBuiltResources, folder + "/Resources",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ASSERT_TRUE(fs::exists(folder + "/Resources/system.brf"));

  auto env = scratch.FreshHome();
  env.insert(scratch.LeakSuppressions());
  env["LSAN_OPTIONS"] += ":print_suppressions=0";  // a clean run says nothing at all
  env["KOLVANE_PLATFORM"] = "headless";
  env["XDG_RUNTIME_DIR"] = scratch.Path() + "/run";
  for (const char* own : {"/config", "/data", "/cache", "/run"})
    fs::create_directories(scratch.Path() + own);
  fs::permissions(scratch.Path() + "/run", fs::perms::owner_all);
  // Read-only means nothing to root: the program then runs as nobody, as a user would.
  std::vector<std::string> arguments;
  std::string start = program;
  const bool asNobody = ::geteuid() == 0 && fs::exists("/usr/bin/setpriv");
  if (asNobody) {
    start = "/usr/bin/setpriv";
    arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    for (const char* own : {"/config", "/data", "/cache", "/run"})
      ASSERT_EQ(::chown((scratch.Path() + own).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(scratch.Path().c_str(), 65534, 65534), 0) << "the home folder";
  }
  TakeWritesAway(folder);
  const std::map<std::string, std::string> before = FolderState(folder);

  testsupport::ChildProgram child(start, env, scratch.Path() + "/stderr.txt", arguments);
  ASSERT_TRUE(child.Started());
  const std::string content = scratch.Path() + "/data/Kolvane/Content";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!LibrariesMade(content) && child.Running() &&
         child.Wait(std::chrono::milliseconds(0)) == -1 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool made = LibrariesMade(content);
  // The end of a session as a logout ends it: the program saves and quits.
  if (child.Running()) (void)::kill(child.Pid(), SIGTERM);
  const int status = child.Wait(std::chrono::seconds(60));
  const std::string said = child.Stderr();
  const std::map<std::string, std::string> after = FolderState(folder);
  GiveWritesBack(folder);

  EXPECT_TRUE(made) << "the libraries' user folders were not all made\n" << said;
  EXPECT_EQ(status, 0) << "a start-up step failed or the program did not quit (-1)\n" << said;
  EXPECT_EQ(said, "") << "nothing is reported";
  for (const auto& [path, what] : after)
    EXPECT_TRUE(before.count(path) == 1 && before.at(path) == what) << "written: " << path;
  for (const auto& [path, what] : before) EXPECT_EQ(after.count(path), 1u) << "removed: " << path;
  // What the run keeps lies in the user's folders.
  EXPECT_TRUE(fs::is_directory(content + "/Stencils"));
}

// The same inside this process, where every box the program would show is seen: the whole
// start-up over a copy of the packed Resources, the current tool's preset library and a category
// a person makes in it, and the quit.
class EnglishApp final : public CDWXApp {
 public:
  uint32_t GetUserLanguage() override { return 0; }  // English, whatever the machine says
};

TEST(ProgramFolder, AStartAndAQuitShowNoBoxAndMakeNothingInTheResources) {
  ScopedTempFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  ScopedEnvVar data{"XDG_DATA_HOME", scratch.Path() + "/data"};
  ScopedEnvVar config{"XDG_CONFIG_HOME", scratch.Path() + "/config"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", scratch.Path() + "/cache"};
  ScopedEnvVar home{"HOME", scratch.Path()};
  const std::string folder = scratch.Path() + "/program";
  fs::create_directories(folder);
  fs::copy(testpaths::kBuiltResources, folder + "/Resources",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  TakeWritesAway(folder);
  const std::map<std::string, std::string> before = FolderState(folder);
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  gCHeadlessMessageBoxes boxes;
  {
    EnglishApp app;
    const gCString savedProgram = CoreFolders().programFolder;
    gCString program;
    ASSERT_EQ(program.AssignUtf8((folder + "/").c_str()), kStatusOk);
    CoreFolders().programFolder = program;
    InstallHooks();
    SetMessageBoxHost(&boxes);
    ASSERT_EQ(app.InitInstance(), kStatusOk);
    ASSERT_EQ(app.StartUp(gCArray<gCString>()), kStatusOk);
    CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
    ASSERT_NE(presets, nullptr);
    CKV3ResourceCollection* tool = presets->GetToolCollection(0xFFFFFFFFu, 1);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->GetUserRoot(), nullptr);
    gCString userRoot;
    tool->GetUserRoot()->GetPath(&userRoot);
    const std::string mine = std::string(userRoot.ToUtf8().CStr()) + "Mine";
    fs::create_directories(mine);
    ASSERT_EQ(tool->Rescan(), kStatusOk);
    EXPECT_NE(tool->GetCategoryByName(gCString(u"Mine")), nullptr) << "listed from " << mine;
    app.Quit();
    app.OnMainWindowClosing();
    app.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
    CoreFolders().programFolder = savedProgram;
  }
  plat::SetActiveBackend(nullptr);
  const std::map<std::string, std::string> after = FolderState(folder);
  GiveWritesBack(folder);
  for (const auto& box : boxes.Shown())
    ADD_FAILURE() << "shown: " << gCString(box.text.c_str()).ToUtf8().CStr();
  for (const auto& [path, what] : after)
    EXPECT_TRUE(before.count(path) == 1 && before.at(path) == what) << "written: " << path;
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(fs::is_directory(scratch.Path() + "/data/Kolvane/Content/Stencils"));
}

}  // namespace
}  // namespace programfoldertest
