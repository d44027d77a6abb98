/*
 * Tests how a painting left for a restart is found in the data folder, opened or declined, and set
 * aside as the old copy, and how the update request is put together. The restart tests work on
 * real files in a temporary folder, which a fake engine is given as its data folder. They call the
 * message answers or the function behind them, then compare the files on disk and the engine's
 * recorded state. The update test needs no files: it sets the engine's texts and language and
 * reads back the request.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/DocumentMessages.h"
#include "engine/backbone/document/RestartPainting.h"

namespace ptgtest {
namespace restart {

struct Place {
  Place() {
    // A writable array, because mkdtemp replaces the X characters in place; each Place so gets a
    // folder of its own.
    char name[] = "/tmp/kv-restart-XXXXXX";
    path = ::mkdtemp(name);
  }
  // Removes the folder with all it holds, including the subfolder one test makes in place of the
  // old copy.
  ~Place() { EXPECT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0); }
  std::string File(const char* name) const { return path + "/" + name; }
  std::string path;
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string, so comparing with "restart" also proves that
// the file is there.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

gCString Utf8(const std::string& text) {
  gCString out;
  EXPECT_EQ(out.AssignUtf8(text.c_str()), kStatusOk);
  return out;
}

uint32_t Found(FakeDocumentEngine& engine) {
  // Starts at 7, which is neither of the expected answers, so an answer that was never written
  // would show up as a failure.
  uint32_t found = 7;
  EXPECT_EQ(AnswerFindRestartMessage(engine, ptgmsg::kFindRestart, 0,
                                     reinterpret_cast<uintptr_t>(&found), 0),
            0u);
  return found;
}

TEST(RestartPainting, FoundOnlyInTheDataFolder) {
  Place place;
  FakeDocumentEngine engine;
  EXPECT_EQ(Found(engine), 0u);  // no data folder
  engine.dataFolder = Utf8(place.path);
  EXPECT_EQ(Found(engine), 0u);
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the next call looks for it.
  std::ofstream(place.File("KVRestart.ptg")) << "p";
  EXPECT_EQ(Found(engine), 1u);
}

TEST(RestartPainting, DecisionsMoveTheRestartPaintingToTheOldCopy) {
  struct Case {
    const char* what;
    uint32_t restore;
    bool oldPresent;
    int64_t openAnswer;
    uint32_t result;
    bool opened;
  };
  // The open's own answer becomes the result: 17 from the engine comes back as 17. Declining never
  // sends the open message, so its result is 0.
  for (const Case& c : {Case{"decline", 0, false, 0, 0, false},
                        Case{"accept with an old copy", 1, true, 0, 0, true},
                        Case{"accept, the open fails", 1, false, 17, 17, true}}) {
    Place place;
    FakeDocumentEngine engine;
    engine.dataFolder = Utf8(place.path);
    // A path and a cleared modified flag are set beforehand so that a change shows. Result 0, the
    // declined case included, expects an empty path and modified 1; result 17 expects both
    // unchanged.
    engine.info.file = gCFRef(gCString(u"/somewhere/else.ptg"));
    engine.modified = 0;
    engine.openAnswer = c.openAnswer;
    std::ofstream(place.File("KVRestart.ptg")) << "restart";
    if (c.oldPresent) std::ofstream(place.File("KVRestart_Old.ptg")) << "old";
    EXPECT_EQ(AnswerCheckRestartMessage(engine, ptgmsg::kCheckRestart, 0, c.restore, 1), c.result)
        << c.what;
    EXPECT_EQ(engine.Sent(ptgmsg::kOpen), c.opened) << c.what;
    EXPECT_FALSE(Exists(place.File("KVRestart.ptg"))) << c.what;
    // In the second case the old copy held "old"; finding "restart" there shows that it was
    // replaced.
    EXPECT_EQ(Contents(place.File("KVRestart_Old.ptg")), "restart") << c.what;
    gCString path;
    engine.info.GetPathText(&path);
    // A failed open leaves the painting that was open as it was.
    EXPECT_EQ(path.IsEmpty(), c.result == 0) << c.what;
    EXPECT_EQ(engine.modified, c.result == 0 ? 1u : 0u) << c.what;
  }
}

TEST(RestartPainting, MissingPaintingAndFailedDeletion) {
  Place place;
  FakeDocumentEngine engine;
  // With no data folder there is nothing to check and the call succeeds; with a folder but no
  // restart painting it returns kStatusInvalidFile.
  EXPECT_EQ(CheckRestartFile(engine, 1), kStatusOk);  // no data folder
  engine.dataFolder = Utf8(place.path);
  EXPECT_EQ(CheckRestartFile(engine, 1), kStatusInvalidFile);
  std::ofstream(place.File("KVRestart.ptg")) << "restart";
  // An old copy that cannot be deleted: a folder in its place.
  ASSERT_EQ(::mkdir(place.File("KVRestart_Old.ptg").c_str(), 0700), 0);
  // This text becomes the start of the report, followed by " :-  " and the path of the file that
  // stayed.
  engine.texts[3000000245u] = u"Could not delete";
  EXPECT_EQ(CheckRestartFile(engine, 0), kStatusOk);
  ASSERT_EQ(engine.reports.size(), 1u);
  const gCByteString text = engine.reportText.ToUtf8();
  EXPECT_EQ(std::string(text.CStr()), "Could not delete :-  " + place.File("KVRestart_Old.ptg"));
  // Since the old copy could not be cleared away, the restart painting keeps its name and
  // contents, though the call still returns kStatusOk.
  EXPECT_EQ(Contents(place.File("KVRestart.ptg")), "restart");
}

TEST(UpdateQuery, RequestCarriesTheBuildAndLanguage) {
  struct Case {
    std::u16string build;
    std::string language;
    std::u16string expected;
  };
  // The build text is split at the bar: "Standard|7.1.2" gives buildtype Standard, and 7.1.2 for
  // both version and buildstring. Without a bar those two stay empty but keep their keys. The
  // language goes in as percent-encoded UTF-8, so the bytes C3 A7 become %C3%A7. Its literal is in
  // two pieces because the "a" that follows would otherwise be read as another hex digit.
  const Case cases[] = {
      {u"Standard|7.1.2", "English",
       u"host.example|/u?lang=English&version=7.1.2&buildtype=Standard&buildstring=7.1.2"
       u"&platform=WIN32"},
      {u"Standard", "English",
       u"host.example|/u?lang=English&version=&buildtype=Standard&buildstring=&platform=WIN32"},
      {u"Standard|7.1.2",
       "Fran\xc3\xa7"
       "ais",
       u"host.example|/u?lang=Fran%C3%A7ais&version=7.1.2&buildtype=Standard&buildstring=7.1.2"
       u"&platform=WIN32"},
  };
  for (const Case& c : cases) {
    FakeDocumentEngine engine(120, 90, false);
    engine.texts[100] = c.build;
    engine.texts[101] = u"host.example|/u?";
    engine.language = Utf8(c.language);
    EXPECT_EQ(AnswerUpdateCheckMessage(engine, ptgmsg::kUpdateCheck, 0, 0, 1), 0u);
    EXPECT_TRUE(engine.updateRequest == gCString(c.expected.c_str()))
        << engine.updateRequest.ToUtf8().CStr();
    EXPECT_EQ(engine.polling, 1u);
  }
  FakeDocumentEngine busy(120, 90, false);
  // While a check is already running the call succeeds but builds no request and starts no
  // polling.
  busy.checking = 1;
  EXPECT_EQ(BuildUpdateQuery(busy), kStatusOk);
  EXPECT_TRUE(busy.updateRequest.IsEmpty());
  EXPECT_EQ(busy.polling, 0u);
}

}  // namespace restart
}  // namespace ptgtest
