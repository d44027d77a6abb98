/*
 * Drives CKVUHTTPSession through request, response and completion, and checks what its owner and
 * the fixture's ui are told on the way. Most tests push response bytes straight into a FedSession,
 * which writes its request first but opens no connection; the wire test instead runs StartRequest
 * against a served reply and polls until the socket is gone. NotingManager logs the owner
 * callbacks as text, so their order can be compared as a whole. A session points to its owner, so
 * each test that has one declares it before the session and lets it outlive it.
 */
#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "net/UpdateMessages.h"

namespace updatetest {
namespace {

using namespace UpdateMessageId;

// A manager that notes what its sessions tell it and handles no result.
class NotingManager final : public CKVUTransferManager {
 public:
  // Logs the state before handing the call to the base class, so the manager's normal handling
  // still runs and decides the answer.
  gCStatus OnSessionState(CKVUHTTPSession* session) override {
    log.push_back("state " + std::to_string(session->GetState()));
    return CKVUTransferManager::OnSessionState(session);
  }
  // Does not call the base class: the result goes no further than the log, and the session gets
  // whatever doneAnswer holds.
  gCStatus OnSessionDone(CKVUHTTPSession*, gCString, gCString, uint32_t complete,
                         uint32_t bodyBytes) override {
    log.push_back("done " + std::to_string(complete) + " " + std::to_string(bodyBytes));
    return doneAnswer;
  }
  std::vector<std::string> log;
  // Set to a failure status before the transfer completes to see how the session takes a refusing
  // owner.
  gCStatus doneAnswer = kStatusOk;
};

// A session with its request written, fed as if received.
struct FedSession {
  explicit FedSession(NotingManager& owner) {
    session.SetOwner(&owner);
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(session.PrepareRequest(gCString(u"/u"), gCString(), gCString(), 0), kStatusOk);
  }
  // May be called repeatedly: the session carries its parsing state from one piece to the next, so
  // a head and its body can arrive together or apart.
  gCStatus Feed(const std::string& bytes) {
    return session.ConsumeReceived(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()));
  }
  CKVUHTTPSession session;
};

// The defaults are read before PrepareRequest because that call changes some of them: the local
// file name goes from "kvu.tmp" to empty.
TEST_F(UpdateTest, SessionSendsHttp10AndKeepsTheBodyUntilTheServerCloses) {
  CKVUHTTPSession session;
  EXPECT_EQ(session.GetCompleteOnClose(), 1u);
  EXPECT_EQ(Utf8(session.GetVersion()), "1.0");
  EXPECT_EQ(Utf8(session.GetLocalFileName()), "kvu.tmp");
  EXPECT_EQ(session.GetOwner(), nullptr);
  EXPECT_EQ(session.IsDiscarded(), 0u);
  ASSERT_EQ(session.PrepareRequest(gCString(u"/check?x=1"), gCString(), gCString(), 0), kStatusOk);
  const std::string sent(reinterpret_cast<const char*>(session.SendBuffer().GetData()),
                         static_cast<size_t>(session.SendBuffer().GetSize()));
  // rfind with position 0 can match only at the start, so this checks the request line as a prefix
  // and leaves the headers after it open.
  EXPECT_EQ(sent.rfind("GET /check?x=1 HTTP/1.0\r\n", 0), 0u) << sent;
  // The empty name of the manager's requests opens no download file.
  EXPECT_EQ(Utf8(session.GetLocalFileName()), "");
}

// Each notice carries the percent of the announced length received so far, while GetLastPercent
// moves only on some of the steps.
TEST_F(UpdateTest, ProgressIsToldWheneverThePercentChanges) {
  NotingManager owner;
  FedSession fed(owner);
  ASSERT_EQ(fed.Feed("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n"), kStatusOk);
  ASSERT_EQ(ui.Count(kStatusText), 1u);
  EXPECT_EQ(ui.Last(kStatusText).text, "Download ready");
  EXPECT_EQ(ui.Last(kStatusText).b, 0xFF000000u);
  // With a length of 1000, the running totals are 30, 60, 90, 400, 1000, 1004, 1014 and 1015
  // bytes, giving 3, 6, 9, 40, 100, 100, 101 and 101 percent. The last percent stays at 0 for 3,
  // moves to 6, stays there for 9, moves to 40 and remains there from 100 on. A notice can
  // therefore repeat a percent, as 1004 bytes tell 100 again.
  struct Step {
    size_t bytes;
    uint64_t told;  // 0: no notification
    int32_t last;
  } const steps[] = {{30, 3, 0},     {30, 6, 6},   {30, 9, 6},    {310, 40, 40},
                     {600, 100, 40}, {4, 100, 40}, {10, 101, 40}, {1, 101, 40}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.bytes);
    const size_t before = ui.Count(kProgress);
    ASSERT_EQ(fed.Feed(std::string(step.bytes, 'b')), kStatusOk);
    if (step.told == 0) {
      EXPECT_EQ(ui.Count(kProgress), before);
    } else {
      ASSERT_EQ(ui.Count(kProgress), before + 1);
      EXPECT_EQ(ui.Last(kProgress).a, reinterpret_cast<uint64_t>(&fed.session));
      EXPECT_EQ(ui.Last(kProgress).b, step.told);
    }
    EXPECT_EQ(fed.session.GetLastPercent(), step.last);
  }
  // The sum of all steps: the 15 bytes beyond the announced 1000 are kept as well.
  EXPECT_EQ(fed.session.BodyMemory().GetSize(), 1015);
}

TEST_F(UpdateTest, WithoutContentLengthNoProgressIsTold) {
  NotingManager owner;
  FedSession fed(owner);
  // The head and the first three body bytes come in one piece, so the body must be split off at
  // the blank line; with the next five it makes 8.
  ASSERT_EQ(fed.Feed("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nabc"), kStatusOk);
  ASSERT_EQ(fed.Feed("defgh"), kStatusOk);
  EXPECT_EQ(ui.Count(kProgress), 0u);
  EXPECT_EQ(fed.session.BodyMemory().GetSize(), 8);
}

// The ui answers the ready notice with a nonzero value, which ends the transfer before any body
// byte is stored. Feed still returns kStatusOk, so the refusal shows only in IsDone and the empty
// contents.
TEST_F(UpdateTest, ARefusedReadyNoticeAbandonsTheTransfer) {
  NotingManager owner;
  FedSession fed(owner);
  ui.answerId = kStatusText;
  ui.answer = 7;
  ASSERT_EQ(fed.Feed("HTTP/1.0 200 OK\r\nContent-Length: 4\r\nKVU-file: a\r\n\r\nbody"), kStatusOk);
  EXPECT_EQ(fed.session.BodyMemory().GetSize(), 0);
  EXPECT_EQ(ui.Count(kProgress), 0u);
  EXPECT_EQ(Utf8(fed.session.GetFileText()), "") << "nothing of the refused head is kept";
  EXPECT_EQ(fed.session.IsDone(), 1u);
}

struct HeaderCase {
  const char* head;
  const char* type;
  const char* file;
  const char* command;
};

// Header names match in any case, while values keep theirs ("Update"). Spaces around a value are
// dropped and those inside it stay, as in "quit now". A missing header and an empty one both read
// as empty text.
TEST_F(UpdateTest, TheThreeServerHeadersAreFoundInAnyCase) {
  const HeaderCase cases[] = {
      {"KVU-type: update\r\nKVU-file: kv.bin\r\nKVU-command: run\r\n", "update", "kv.bin", "run"},
      {"kvu-TYPE: Update\r\nKvu-File:  spaced.bin \r\nkvu-command: quit now\r\n", "Update",
       "spaced.bin", "quit now"},
      {"Content-Type: text/plain\r\n", "", "", ""},
      {"KVU-file:\r\n", "", "", ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.head);
    NotingManager owner;
    // Starting from "old" shows that a head without a file name clears the owner's name instead of
    // leaving the earlier one.
    owner.SetServerFileName(gCString(u"old"));
    FedSession fed(owner);
    ASSERT_EQ(fed.Feed(std::string("HTTP/1.0 200 OK\r\n") + c.head + "\r\n"), kStatusOk);
    EXPECT_EQ(Utf8(fed.session.GetTypeText()), c.type);
    EXPECT_EQ(Utf8(fed.session.GetFileText()), c.file);
    EXPECT_EQ(Utf8(fed.session.GetCommandText()), c.command);
    EXPECT_EQ(Utf8(owner.GetServerFileName()), c.file) << "every head gives the owner the name";
  }
}

// Names and values are parallel lists. An unknown name gives kStatusFailure, lists of different
// length give kStatusOutOfRange, and in both cases the caller's value is left as it was.
TEST_F(UpdateTest, FindHeaderTellsAbsentAndMismatchedCopies) {
  NotingManager owner;
  CKVUHTTPSession session;
  session.SetOwner(&owner);
  gCString value(u"kept");
  EXPECT_EQ(session.FindHeader(gCString(u"KVU-type"), value), kStatusFailure) << "no head yet";
  gCArray<gCString> names;
  gCArray<gCString> values;
  ASSERT_EQ(names.Add(gCString(u"KVU-FAILREASON")), kStatusOk);
  ASSERT_EQ(names.Add(gCString(u"EMPTY")), kStatusOk);
  ASSERT_EQ(values.Add(gCString(u"busy")), kStatusOk);
  ASSERT_EQ(values.Add(gCString()), kStatusOk);
  ASSERT_EQ(session.OnResponseHeaders(names, values), kStatusOk);
  EXPECT_EQ(session.FindHeader(gCString(u"kvu-failreason"), value), kStatusOk);
  EXPECT_EQ(Utf8(value), "busy");
  EXPECT_EQ(session.FindHeader(gCString(u"empty"), value), kStatusOk);
  EXPECT_EQ(Utf8(value), "");
  value = gCString(u"kept");
  EXPECT_EQ(session.FindHeader(gCString(u"KVU-FailType"), value), kStatusFailure);
  EXPECT_EQ(Utf8(value), "kept");
  // Three names now stand against two values, so even the first name, which does have a value, is
  // no longer looked up.
  ASSERT_EQ(names.Add(gCString(u"ONE-MORE")), kStatusOk);
  ASSERT_EQ(session.OnResponseHeaders(names, values), kStatusOk);
  EXPECT_EQ(session.FindHeader(gCString(u"KVU-FailReason"), value), kStatusOutOfRange);
  EXPECT_EQ(Utf8(value), "kept");
}

struct WireCase {
  const char* name;
  std::string wire;
  std::vector<std::string> log;
};

// The owner is told of completion only for an accepted reply. The done entry gives a complete flag
// and the body size: 5 of 5 bytes is "done 1 5", 5 of 9 is "done 0 5", and without a length the
// close itself counts as complete. The 404 reply ends in state 2 with no done entry.
TEST_F(UpdateTest, TheOwnerHearsEveryStateAndTheFinishedTransferOnce) {
  const WireCase cases[] = {
      {"refused with 404",
       "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!",
       {"state 1", "state 3", "state 5", "state 4", "state 2"}},
      {"complete",
       "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello",
       {"state 1", "state 3", "state 4", "done 1 5", "state 4"}},
      {"short body",
       "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nhello",
       {"state 1", "state 3", "state 4", "done 0 5", "state 4"}},
      {"no length",
       "HTTP/1.0 200 OK\r\n\r\nhello",
       {"state 1", "state 3", "state 4", "done 1 5", "state 4"}},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    NotingManager owner;
    CKVUHTTPSession session;
    session.SetOwner(&owner);
    std::unique_ptr<testsupport::TestPeer> peer = Serve(c.wire);
    ASSERT_EQ(session.StartRequest(1, HostOf(*peer), gCString(u"/u"), gCString(), gCString(), 0),
              kStatusOk);
    // The log is compared only after the session has let go of its socket, since callbacks come
    // while it is being polled.
    EXPECT_TRUE(PollUntil(session, [&] { return session.GetSocket() == plat::kNoSocket; }));
    EXPECT_EQ(owner.log, c.log);
  }
}

TEST_F(UpdateTest, AFailedDoneCallbackIsShownAndTheSessionCarriesOn) {
  NotingManager owner;
  owner.doneAnswer = kStatusReadWrite;
  FedSession fed(owner);
  ASSERT_EQ(fed.Feed("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"), kStatusOk);
  ASSERT_EQ(fed.session.OnComplete(), kStatusOk);
  // The second call finds the transfer already reported, so neither the owner nor the message box
  // is reached again, although the first report failed.
  ASSERT_EQ(fed.session.OnComplete(), kStatusOk);
  EXPECT_EQ(owner.log, std::vector<std::string>{"done 1 2"}) << "once per transfer";
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(u"Download finished callback failed."),
            std::u16string::npos);
}

TEST_F(UpdateTest, TheUnusedHooksSayWhatTheyShould) {
  CKVUTransferManager owner;
  CKVUHTTPSession session;
  session.SetOwner(&owner);
  EXPECT_EQ(session.OnServerLocated(), kStatusOk);
  EXPECT_EQ(ui.Last(kStatusText).text, "Server Located");
  EXPECT_EQ(session.OnConnectFailed(), kStatusOk);
  EXPECT_EQ(ui.Last(kNewsUnreadable).b, kServerNotFoundTextId);
  EXPECT_EQ(owner.GetState(), CKVUTransferManager::kFinished);
  EXPECT_EQ(Utf8(session.GetServerNotFoundText()), "Download server not found");
  EXPECT_EQ(Utf8(session.GetConnectFailedText()), "Server connect failed");
  EXPECT_EQ(Utf8(session.GetNotFoundText()), "Ja Err Not Found");
  // A non-null start value, never dereferenced, proves that OpenDownloadTarget itself writes the
  // null.
  gCFile* target = reinterpret_cast<gCFile*>(1);
  EXPECT_EQ(session.OpenDownloadTarget(&target), kStatusOk);
  EXPECT_EQ(target, nullptr) << "only a download of type update has a target";
}

}  // namespace
}  // namespace updatetest
