// The program started while another instance holds the lock of the same runtime folder ends at
// once, as before, and says so on stderr, naming the files from its command line it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "support/ChildProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"

namespace secondstart {
namespace {

struct Started {
  int status = -1;
  std::string said;
};

// The program's second start: this test holds the instance lock in the scratch runtime folder,
// as a first instance would.
Started StartSecond(const std::vector<std::string>& arguments) {
  Started started;
  testsupport::ScratchFolder scratch;
  if (scratch.Path().empty()) return started;
  auto env = scratch.FreshHome();
  env.insert(scratch.LeakSuppressions());
  env["KOLVANE_PLATFORM"] = "headless";
  plat::InstanceLock first;
  {
    ScopedEnvVar runtime("XDG_RUNTIME_DIR", env["XDG_RUNTIME_DIR"]);
    if (first.Acquire("Kolvane") != plat::InstanceLock::Result::Acquired) return started;
  }
  testsupport::ChildProgram child(testpaths::kProgram, env, scratch.Path() + "/stderr.txt",
                                  arguments);
  if (!child.Started()) return started;
  started.status = child.Wait(std::chrono::seconds(20));
  started.said = child.Stderr();
  return started;
}

TEST(SecondStart, EndsAtOnceSayingItRunsAndNamingTheFilesItLeaves) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator runs this test program, not a child of it";
  const Started withFiles = StartSecond({"/home/someone/Garden.ptg", "beach photo.png"});
  EXPECT_EQ(withFiles.status, 0) << "ended at once with 0 (-1: still running or killed)\n"
                                 << withFiles.said;
  EXPECT_NE(withFiles.said.find("already running"), std::string::npos) << withFiles.said;
  EXPECT_NE(withFiles.said.find("without opening"), std::string::npos) << withFiles.said;
  EXPECT_NE(withFiles.said.find("  /home/someone/Garden.ptg\n"), std::string::npos)
      << withFiles.said;
  EXPECT_NE(withFiles.said.find("  beach photo.png\n"), std::string::npos) << withFiles.said;

  // Without files, and for the restart switch, which names no file, only the first line.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"-rm"}}) {
    const Started bare = StartSecond(arguments);
    EXPECT_EQ(bare.status, 0) << bare.said;
    EXPECT_NE(bare.said.find("already running"), std::string::npos) << bare.said;
    EXPECT_EQ(bare.said.find("without opening"), std::string::npos) << bare.said;
    EXPECT_EQ(bare.said.find("-rm"), std::string::npos) << bare.said;
  }
}

}  // namespace
}  // namespace secondstart
