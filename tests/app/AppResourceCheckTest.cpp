// The program started without its Resources folder says which file it missed and ends, rather
// than showing an empty window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ChildProgram.h"
#include "support/TestPaths.h"

namespace resourcechecktest {

TEST(AppResourceCheck, WithoutItsResourcesTheProgramNamesTheFileAndEnds) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator runs this test program, not a child of it";
  testsupport::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  // The program finds its Resources beside itself: a copy in a folder without one.
  const std::string folder = scratch.Path() + "/program";
  std::filesystem::create_directories(folder);
  const std::string program =
      folder + "/" + std::filesystem::path(testpaths::kProgram).filename().string();
  std::error_code linked;
  std::filesystem::create_hard_link(testpaths::kProgram, program, linked);
  if (linked) std::filesystem::copy_file(testpaths::kProgram, program);
  ASSERT_TRUE(std::filesystem::exists(std::string(testpaths::kBuiltResources) + "/system.brf"))
      << "the tree's own program has its resources";

  auto env = scratch.FreshHome();
  env.insert(scratch.LeakSuppressions());
  env["KOLVANE_PLATFORM"] = "headless";
  testsupport::ChildProgram child(program, env, scratch.Path() + "/stderr.txt");
  ASSERT_TRUE(child.Started());
  const int status = child.Wait(std::chrono::seconds(20));
  const std::string said = child.Stderr();
  EXPECT_GT(status, 0) << "ended with a failure status (-1: still running or killed)\n" << said;
  EXPECT_NE(said.find(folder + "/Resources/system.brf"), std::string::npos) << said;
  EXPECT_NE(said.find("missing"), std::string::npos) << said;
}

}  // namespace resourcechecktest
