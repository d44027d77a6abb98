/*
 * Feeds update answers to CKVUTransferManager::ParseResults from a memory file and checks both its
 * status and what reaches the engine target. A readable answer sends one kNewsResult message,
 * whose bundle the recorder copies while the message is handled, so the tests look at the copy. An
 * unreadable one returns kStatusReadWrite and sends no such message. The last tests take the size
 * limit and an engine that refuses the result.
 */
#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "net/UpdateMessages.h"

namespace updatetest {
namespace {

using namespace UpdateMessageId;
using updatewire::Answer;
using updatewire::Form;
using updatewire::NewsItem;

// The last three fields are compared only when status is kStatusOk. updateAvailable is the reverse
// of the answer's UPTODATE value: "no" in any case of letters gives 1, and the other readable
// values in the table give 0, even a "no" with further text run on to it.
struct AnswerCase {
  const char* name;
  std::string body;
  gCStatus status;
  uint32_t updateAvailable;
  std::string latest;
  std::u16string news;
};

TEST_F(UpdateTest, AnswersGiveTheBundleOrAStatus) {
  // A readable answer followed by 1048576 spaces: it is over the limit by just the length of the
  // answer itself, so its size is the one reason to refuse it.
  const std::string big = Answer({"UPTODATE:no"}, {{u"x"}}) + std::string(1048576, ' ');
  const AnswerCase cases[] = {
      {"update and news", "Results:[UPTODATE:no,LATESTVER:4.0%%] News:[Hello%%]", kStatusOk, 1,
       "4.0", u"Hello"},
      {"the writer's form", Answer({"UPTODATE:no", "LATESTVER:4.0"}, {{u"Hello"}}), kStatusOk, 1,
       "4.0", u"Hello"},
      {"key with a leading space", "Results:[UPTODATE:yes, LATESTVER:4.0%%] News:[N%%]", kStatusOk,
       0, "", u"N"},
      {"lower-case key, value any case", "Results:[uptodate:No%%] News:[N%%]", kStatusOk, 1, "",
       u"N"},
      {"later key wins, unknown keys and items without colon ignored",
       "Results:[UPTODATE:no,odd,X:1,UPDATEURL:http://u,UPTODATE:yes%%] News:[N%%]", kStatusOk, 0,
       "", u"N"},
      {"value keeps its spaces", "Results:[UPTODATE:no,LATESTVER: 4.0 beta%%] News:[N%%]",
       kStatusOk, 1, " 4.0 beta", u"N"},
      {"two items: the last one, from the byte after the first",
       "Results:[UPTODATE:no%%] News:[One%%,Two%%]", kStatusOk, 1, "", u",Two"},
      {"items without a closing bracket end with the body",
       "Results:[UPTODATE:no%%] News:[One%%Two%%x", kStatusOk, 1, "", u"Two"},
      {"empty news", "Results:[UPTODATE:no%%] News:[%%]", kStatusOk, 1, "", u""},
      {"8-bit news bytes are their own codes", "Results:[UPTODATE:no%%] News:[caf\xE9\x80%%]",
       kStatusOk, 1, "", u"caf\u00E9\u0080"},
      {"UTF-16LE item", Answer({"UPTODATE:no"}, {{u"Gr\u00FC\u00DFe \u4E2D", Form::kUtf16LE}}),
       kStatusOk, 1, "", u"Gr\u00FC\u00DFe \u4E2D"},
      {"UTF-16BE item after an 8-bit one",
       Answer({"UPTODATE:no"}, {{u"a"}, {u"\u20AC1", Form::kUtf16BE}}), kStatusOk, 1, "",
       u"\u20AC1"},
      {"marker after a zero byte does not count",
       std::string("Results:[UPTODATE:no", 20) + std::string(1, '\0') + "%%] News:[N%%]",
       kStatusReadWrite, 0, "", u""},
      {"news marker after a zero byte does not count",
       std::string("Results:[UPTODATE:no%%]") + std::string(1, '\0') + "News:[N%%]",
       kStatusReadWrite, 0, "", u""},
      {"item running to the end", "Results:[UPTODATE:no%%] News:[Hello%%", kStatusReadWrite, 0, "",
       u""},
      {"item without its marker", "Results:[UPTODATE:no%%] News:[Hello", kStatusReadWrite, 0, "",
       u""},
      {"nothing after the news marker", "Results:[UPTODATE:no%%] News:[", kStatusOk, 1, "", u""},
      {"one byte after the news marker", "Results:[UPTODATE:no%%] News:[x", kStatusReadWrite, 0, "",
       u""},
      {"no results section", "News:[Hello%%]", kStatusReadWrite, 0, "", u""},
      {"results never closed", "Results:[UPTODATE:no News:[Hello%%", kStatusReadWrite, 0, "", u""},
      {"results closed by the news item's end: the value runs on",
       "Results:[UPTODATE:no News:[Hello%%]", kStatusOk, 0, "", u"Hello"},
      {"no UPTODATE", "Results:[LATESTVER:4.0%%] News:[Hello%%]", kStatusReadWrite, 0, "", u""},
      {"empty UPTODATE", "Results:[UPTODATE:%%] News:[Hello%%]", kStatusReadWrite, 0, "", u""},
      {"no news section", "Results:[UPTODATE:no%%]", kStatusReadWrite, 0, "", u""},
      {"empty body", "", kStatusReadWrite, 0, "", u""},
      {"over 1 MiB", big, kStatusReadWrite, 0, "", u""},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder outlives the row, so messages of earlier rows have to go before the counts are
    // taken.
    engine.seen.clear();
    CKVUTransferManager manager;
    gCMemFile body;
    Fill(body, c.body);
    EXPECT_EQ(manager.ParseResults(body), c.status);
    if (c.status != kStatusOk) {
      EXPECT_EQ(engine.Count(kNewsResult), 0u);
      continue;
    }
    // Comparing the whole list of ids also proves that the parser sent nothing else, before or
    // after the result.
    ASSERT_EQ(engine.Ids(), std::vector<uint32_t>{kNewsResult});
    const SeenMessage m = engine.Last(kNewsResult);
    EXPECT_EQ(m.a, reinterpret_cast<uint64_t>(&manager));
    EXPECT_EQ(m.flag, 1) << "the engine passes the result on to the interface";
    EXPECT_EQ(m.updateAvailable, c.updateAvailable);
    EXPECT_EQ(m.latestVersion, c.latest);
    EXPECT_EQ(m.news, c.news);
  }
}

TEST_F(UpdateTest, AnAnswerOfExactlyOneMebibyteIsRead) {
  std::string body = Answer({"UPTODATE:yes"}, {{u"N"}});
  // The filler brings the body to the limit exactly, which shows that the limit itself is still
  // allowed. It comes after the written answer and does not disturb the reading.
  body += std::string(static_cast<size_t>(CKVUTransferManager::kMaxAnswerBytes) - body.size(), 'z');
  CKVUTransferManager manager;
  gCMemFile file;
  Fill(file, body);
  EXPECT_EQ(manager.ParseResults(file), kStatusOk);
  EXPECT_EQ(engine.Count(kNewsResult), 1u);
}

// The engine's refusal of the result is the parser's answer, and then a check's handling
// tells the interface that the answer could not be read.
TEST_F(UpdateTest, ARefusedResultIsTheAnswer) {
  CKVUTransferManager manager;
  engine.answerId = kNewsResult;
  engine.answer = 22;
  gCMemFile body;
  // The body reads well, so the 22 can come only from the engine's handler, whose return value
  // ParseResults hands back as its own status.
  Fill(body, Answer({"UPTODATE:no"}, {{u"N"}}));
  EXPECT_EQ(manager.ParseResults(body), 22u);
}

}  // namespace
}  // namespace updatetest
