#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "StreamTestSupport.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/FileSystem.h"

namespace fs = std::filesystem;

namespace {

gCStatus WriteText(gCStream& out, const std::string& text) {
  return out.WriteBytes(text.data(), text.size());
}

class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Ok());
    target = temp.File("painting.ptg");
    std::ofstream(target, std::ios::binary) << "the previous painting";
    ::chmod(target.c_str(), 0600);
  }
  TempFolder temp;
  std::string target;
};

TEST_F(AtomicSave, AFailedWriteKeepsThePreviousFile) {
  // Half the new file is written, then its source fails: the old file must survive whole.
  ScriptedStream source(std::vector<uint8_t>(600000, 'n'));
  source.readsBeforeFailure = 1;
  const gCStatus status = SaveFileAtomically(Text(target), [&](gCStream& out) {
    const gCStatus header = WriteText(out, "KVTG header");
    return header ? header : CopyStreamContents(&source, &out);
  });
  EXPECT_EQ(status, kStatusReadWrite);
  EXPECT_EQ(ReadText(target), "the previous painting");
  EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{"painting.ptg"})
      << "the temporary file is gone";

  // A writer that reports any failure of its own is treated the same way.
  EXPECT_EQ(SaveFileAtomically(Text(target),
                               [](gCStream& out) {
                                 EXPECT_EQ(kStatusOk, WriteText(out, "partial"));
                                 return kStatusCancelled;
                               }),
            kStatusCancelled);
  EXPECT_EQ(ReadText(target), "the previous painting");
  EXPECT_EQ(Entries(temp.Path()).size(), 1u);
}

// A name close to the system's limit of 255 bytes leaves no room to add to it: the temporary
// file beside it must still be made. The second name has a 2-byte character across the cut.
TEST_F(AtomicSave, NamesAtTheLengthLimitSave) {
  for (const std::string& name : {std::string(251, 'n') + ".ptg",
                                  std::string(199, 'n') + "\u00e9\u2603" + std::string(48, 'm')}) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), 255u);
    const std::string file = temp.File(name);
    EXPECT_EQ(SaveFileAtomically(Text(file), [](gCStream& out) { return WriteText(out, "new"); }),
              0u);
    EXPECT_EQ(ReadText(file), "new");
    EXPECT_EQ(SaveFileAtomically(Text(file), [](gCStream& out) { return WriteText(out, "newer"); }),
              0u);
    EXPECT_EQ(ReadText(file), "newer");
  }
  EXPECT_EQ(Entries(temp.Path()).size(), 3u) << "no temporary file is left";
}

TEST_F(AtomicSave, ASuccessfulSaveReplacesTheFileAndKeepsItsRights) {
  EXPECT_EQ(SaveFileAtomically(Text(target),
                               [](gCStream& out) { return WriteText(out, "the new painting"); }),
            0u);
  EXPECT_EQ(ReadText(target), "the new painting");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{"painting.ptg"});

  // A new file is made with the usual rights.
  const std::string fresh = temp.File("fresh.ptg");
  EXPECT_EQ(SaveFileAtomically(Text(fresh), [](gCStream& out) { return WriteText(out, "x"); }), 0u);
  EXPECT_EQ(ReadText(fresh), "x");
}

// Programs saving one file at the same moment (two test programs keeping the same picture):
// every save succeeds, the file is one writer's bytes whole, and no temporary file is left.
TEST_F(AtomicSave, WritersInSeveralProgramsAtOnceAllSucceed) {
  constexpr int kWriters = 4;
  constexpr int kSaves = 150;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char go = 0;
      (void)!::read(gate[0], &go, 1);  // all start together once the gate closes
      const std::string bytes(40000, static_cast<char>('a' + w));
      int failed = 0;
      for (int i = 0; i < kSaves; ++i)
        if (SaveFileAtomically(Text(target), [&](gCStream& out) { return WriteText(out, bytes); }))
          ++failed;
      ::_exit(failed == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t pid : writers) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's save failed";
  }
  const std::string kept = ReadText(target);
  ASSERT_EQ(kept.size(), 40000u);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), kept[0]), 40000) << "bytes of two writers";
  EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{"painting.ptg"});
}

TEST_F(AtomicSave, NoReplaceRefusesAnExistingTarget) {
  AtomicSaveOptions keep;
  keep.replaceExisting = false;
  auto write = [](gCStream& out) { return WriteText(out, "other"); };
  EXPECT_EQ(SaveFileAtomically(Text(target), write, keep), kStatusTargetExists);
  EXPECT_EQ(ReadText(target), "the previous painting");
  EXPECT_EQ(SaveFileAtomically(Text(temp.File("new.ptg")), write, keep), 0u);
  EXPECT_EQ(ReadText(temp.File("new.ptg")), "other");
  EXPECT_EQ(Entries(temp.Path()), (std::vector<std::string>{"new.ptg", "painting.ptg"}));

  // The check at the end holds even when the target appears while the file is written.
  const std::string racing = temp.File("racing.ptg");
  EXPECT_EQ(SaveFileAtomically(
                Text(racing),
                [&](gCStream& out) {
                  std::ofstream(racing) << "first";
                  return WriteText(out, "second");
                },
                keep),
            kStatusTargetExists);
  EXPECT_EQ(ReadText(racing), "first");
}

TEST_F(AtomicSave, SavingThroughALinkKeepsTheLink) {
  fs::create_directory(temp.File("real"));
  const std::string real = temp.File("real/painting.ptg");
  std::ofstream(real) << "old";
  fs::create_symlink(real, temp.File("link.ptg"));
  EXPECT_EQ(SaveFileAtomically(Text(temp.File("link.ptg")),
                               [](gCStream& out) { return WriteText(out, "new"); }),
            0u);
  EXPECT_TRUE(fs::is_symlink(temp.File("link.ptg")));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(Entries(temp.File("real")), std::vector<std::string>{"painting.ptg"});
}

TEST_F(AtomicSave, TargetsThatCannotBeWritten) {
  auto write = [](gCStream& out) { return WriteText(out, "x"); };
  EXPECT_EQ(SaveFileAtomically(gCString(), write), kStatusBadParameter);
  EXPECT_EQ(SaveFileAtomically(Text(temp.File("no/such/folder/x")), write), kStatusReadWrite);
  fs::create_directory(temp.File("folder"));
  EXPECT_EQ(SaveFileAtomically(Text(temp.File("folder")), write), kStatusReadWrite);
  EXPECT_TRUE(fs::is_directory(temp.File("folder")));
  EXPECT_EQ(Entries(temp.Path()), (std::vector<std::string>{"folder", "painting.ptg"}));
}

TEST_F(AtomicSave, PublishWithoutReplacing) {
  std::ofstream(temp.File("a")) << "a";
  std::ofstream(temp.File("b")) << "b";
  EXPECT_EQ(PublishWithoutReplacing(temp.File("a").c_str(), temp.File("b").c_str()),
            kStatusTargetExists);
  EXPECT_EQ(ReadText(temp.File("b")), "b");
  EXPECT_EQ(PublishWithoutReplacing(temp.File("a").c_str(), temp.File("c").c_str()), 0u);
  EXPECT_FALSE(fs::exists(temp.File("a")));
  EXPECT_EQ(ReadText(temp.File("c")), "a");
  EXPECT_EQ(PublishWithoutReplacing(temp.File("a").c_str(), temp.File("d").c_str()),
            kStatusReadWrite);
}

// Beside the target, a save removes the temporary files of its own name pattern that nobody
// holds locked: those of saves that were killed. Everything else stays.
TEST_F(AtomicSave, StaleTemporaryFilesOfTheTargetGoAndNothingElse) {
  enum Kind { kFile, kLocked, kLink, kFolder };
  const struct {
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {".painting.ptg.abcdef.tmp", kFile, true},
      {".painting.ptg.z23456.tmp", kFile, true},
      {".painting.ptg.qrstuv.tmp", kLocked, false},  // a live save's
      {".painting.ptg.abcdef.tmp.keep", kFile, false},
      {".painting.ptg.abcde.tmp", kFile, false},   // five letters
      {".painting.ptg.abcdel.tmp", kFile, false},  // 'l' is never drawn
      {".painting.ptg.ABCDEF.tmp", kFile, false},
      {".painting.ptg.abcdefg.tmp", kFile, false},
      {".other.ptg.abcdef.tmp", kFile, false},  // another target's
      {"painting.ptg.abcdef.tmp", kFile, false},
      {".painting.ptg.mnpqrs.tmp", kLink, false},  // a link is never followed or taken
      {".painting.ptg.wxyz23.tmp", kFolder, false},
  };
  const std::string outside = temp.File("outside.txt");
  std::ofstream(outside) << "kept";
  std::vector<int> locks;
  for (const auto& c : cases) {
    const std::string path = temp.File(c.name);
    if (c.kind == kLink) {
      fs::create_symlink(outside, path);
    } else if (c.kind == kFolder) {
      fs::create_directory(path);
    } else {
      std::ofstream(path) << c.name;
    }
    if (c.kind == kLocked) {
      locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_GE(locks.back(), 0);
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
  }
  // While it writes, the save's own temporary file is held: another save could not take it.
  // It is the one empty file of the pattern the test did not make.
  int held = 0, free = 0;
  auto write = [&](gCStream& out) {
    for (const std::string& name : Entries(temp.Path())) {
      const fs::path path = temp.File(name);
      if (name.rfind(".painting.ptg.", 0) != 0 || !fs::is_regular_file(fs::symlink_status(path)) ||
          fs::file_size(path) != 0)
        continue;
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      ++(::flock(fd, LOCK_EX | LOCK_NB) != 0 ? held : free);
      ::close(fd);
    }
    return WriteText(out, "new");
  };
  ASSERT_EQ(SaveFileAtomically(Text(target), write), kStatusOk);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(free, 0);
  EXPECT_EQ(ReadText(target), "new");
  for (const auto& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(temp.File(c.name))), !c.removed) << c.name;
  EXPECT_EQ(ReadText(outside), "kept");
  for (int fd : locks) ::close(fd);
}

// A name cut for its temporary files finds the stale ones by the same cut.
TEST_F(AtomicSave, StaleTemporaryFilesOfALongNameGo) {
  const std::string name = std::string(199, 'n') + "\u00e9" + std::string(40, 'm');
  const std::string file = temp.File(name);
  const std::string stale = temp.File("." + std::string(199, 'n') + ".abcdef.tmp");
  std::ofstream(stale) << "stale";
  ASSERT_TRUE(fs::exists(stale));
  EXPECT_EQ(SaveFileAtomically(Text(file), [](gCStream& out) { return WriteText(out, "new"); }),
            kStatusOk);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(ReadText(file), "new");
}

// The hook sees the old file still in place and the new bytes already whole; a failed write
// never reaches it.
TEST_F(AtomicSave, BeforePublishRunsBetweenTheWriteAndTheRename) {
  struct Seen {
    int calls = 0;
    std::string atTarget;
    std::string destination;
  } seen;
  AtomicSaveOptions options;
  options.beforePublish = [](const char* destination, void* context) {
    auto* s = static_cast<Seen*>(context);
    ++s->calls;
    s->destination = destination;
    s->atTarget = ReadText(destination);
  };
  options.beforePublishContext = &seen;
  EXPECT_EQ(SaveFileAtomically(
                Text(target), [](gCStream&) { return kStatusCancelled; }, options),
            kStatusCancelled);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(SaveFileAtomically(
                Text(target), [](gCStream& out) { return WriteText(out, "new"); }, options),
            kStatusOk);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.atTarget, "the previous painting");
  EXPECT_EQ(seen.destination, target);
  EXPECT_EQ(ReadText(target), "new");
}

}  // namespace
