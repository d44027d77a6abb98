#include <gtest/gtest.h>
#include <sys/stat.h>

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
