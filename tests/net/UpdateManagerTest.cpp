/*
 * Takes CKVUTransferManager through update checks, both on its own and as the client of a real
 * CDWXBackbone. In the engine tests a command goes to the backbone, the manager opens a session to
 * the server named in the string table, ticks carry it forward, and results come back through the
 * engine to the recorder ui. Where the request matters, the lookup is held at the gate; where the
 * answer matters, a scripted peer serves it or the bytes are fed into the session. A finished,
 * discarded or replaced session lasts until the next poll or tick, so tests look at it before
 * that.
 */
#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "net/UpdateMessages.h"
#include "platform/Clock.h"

namespace updatetest {
namespace {

using namespace UpdateMessageId;

// The request text waiting to be sent. While the host lookup is held nothing leaves the buffer, so
// the tests find the request whole. The const_cast is there because the session is taken as const;
// the buffer is only read.
std::string Sending(const CKVUHTTPSession& session) {
  auto& self = const_cast<CKVUHTTPSession&>(session);
  return std::string(reinterpret_cast<const char*>(self.SendBuffer().GetData()),
                     static_cast<size_t>(self.SendBuffer().GetSize()));
}

// The application's host as the engine asks it: the update client and the language.
class UpdateEngineHost final : public EngineHost {
 public:
  std::unique_ptr<EngineUpdateClient> MakeUpdateClient() override {
    return std::make_unique<CKVUTransferManager>();
  }
  gCString GetLanguageName() override { return gCString(u"English"); }
};

// The real engine, made the engine target, with the string table's server and build entries.
class EngineUpdateTest : public UpdateTest {
 protected:
  // The string table and the host are in place before the backbone is asked for its client, which
  // the host makes. manager_ is borrowed from the backbone and is good only as long as that one
  // lives.
  void SetUp() override {
    UpdateTest::SetUp();
    app_ = std::make_unique<CApp>();
    SetStrings(u"held.test|/check?", u"Demo|3.5");
    SetEngineHost(&host_);
    backbone_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(backbone_.get());
    manager_ = dynamic_cast<CKVUTransferManager*>(&backbone_->GetUpdateClient());
    ASSERT_NE(manager_, nullptr) << "the host's update client";
  }
  // Takes things down in reverse order: the backbone leaves the target slot before it is
  // destroyed, and the host and the application outlast it.
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    backbone_.reset();
    SetEngineHost(nullptr);
    app_.reset();
    UpdateTest::TearDown();
  }
  // Entry 100 holds the build as type and version around a bar, entry 101 the server as host and
  // path. Tests call this again to put another server in, and the next check then uses the new
  // text.
  void SetStrings(const char16_t* server, const char16_t* build) {
    gCMemFile strings;
    ASSERT_EQ(WriteStringRecord(&strings, 100, gCString(), gCString(build)), kStatusOk);
    ASSERT_EQ(WriteStringRecord(&strings, 101, gCString(), gCString(server)), kStatusOk);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), kStatusOk);
  }
  int64_t Send(uint32_t id) { return backbone_->HandleMessage(id, 0, 0, 1); }
  // Starts a check against the peer and ticks until the answer's head came (or only until the
  // connection stands).
  bool CheckUntil(const testsupport::TestPeer& peer, bool head) {
    ServeAt(peer);
    if (Send(engine_msg::kUpdateCheck) != 0) return false;
    return TickEngine(*backbone_, [&] {
      CKVUHTTPSession* s = manager_->GetSession();
      return head ? s->IsHeadReceived() != 0 : s->IsConnected() != 0;
    });
  }
  // The update server is the peer.
  void ServeAt(const testsupport::TestPeer& peer) {
    const std::u16string server =
        u"127.0.0.1:" + std::u16string(HostOf(peer).Text() + 10) + u"|/c?";
    SetStrings(server.c_str(), u"Demo|3.5");
  }

  std::unique_ptr<CApp> app_;
  UpdateEngineHost host_;
  std::unique_ptr<CDWXBackbone> backbone_;
  CKVUTransferManager* manager_ = nullptr;
};

TEST_F(EngineUpdateTest, TheNewsPaneStartsOneCheckWithTheQueryOfTheStringTable) {
  plat::SetHostResolver(&nettest::GatedResolver);
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kNeverStarted);
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kChecking);
  EXPECT_EQ(backbone_->GetUpdatePolling(), 1u);
  CKVUHTTPSession* session = manager_->GetSession();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->GetOwner(), manager_);
  // rfind with position 0 can match only at the start, so this is a test for a prefix. The build
  // entry "Demo|3.5" gives Demo as buildtype and 3.5 as both version and buildstring; the language
  // comes from the host object.
  EXPECT_EQ(
      Sending(*session).rfind("GET /check?lang=English&version=3.5&buildtype=Demo&"
                              "buildstring=3.5&platform=WIN32 HTTP/1.0\r\nHost: held.test\r\n",
                              0),
      0u)
      << Sending(*session);
  EXPECT_NE(manager_->GetStartTime().GetStartMicroseconds(), 0u);
  // A second open of the pane while the check runs changes nothing.
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  // The same session pointer and an empty retired list show that the second command neither
  // replaced the running check nor put it aside.
  EXPECT_EQ(manager_->GetSession(), session);
  EXPECT_EQ(manager_->RetiredCount(), 0);
}

// The engine escapes what it puts into the query, so a space reaches the client as %20; the
// client's own removal of spaces covers a server entry written with them.
TEST_F(EngineUpdateTest, SpacesNeverReachTheRequest) {
  plat::SetHostResolver(&nettest::GatedResolver);
  SetStrings(u"held.test|/check ?", u"Demo|3.5 beta");
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  ASSERT_NE(manager_->GetSession(), nullptr);
  EXPECT_EQ(Sending(*manager_->GetSession())
                .rfind("GET /check?lang=English&version=3.5%20beta&buildtype=Demo&"
                       "buildstring=3.5%20beta&platform=WIN32 HTTP/1.0\r\n",
                       0),
            0u)
      << Sending(*manager_->GetSession());
  // A manager used without the engine gets its text unescaped, so its spaces are removed and not
  // turned into %20: "/c? version=3.5 beta&x= y" goes out as "/c?version=3.5beta&x=y".
  CKVUTransferManager direct;
  ASSERT_EQ(direct.StartUpdateCheck(gCString(u"held.test|/c? version=3.5 beta&x= y")), kStatusOk);
  EXPECT_EQ(Sending(*direct.GetSession()).rfind("GET /c?version=3.5beta&x=y HTTP/1.0\r\n", 0), 0u)
      << Sending(*direct.GetSession());
}

TEST_F(EngineUpdateTest, AWholeCheckOverLoopbackReachesTheInterface) {
  std::unique_ptr<testsupport::TestPeer> peer =
      Serve("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" +
            updatewire::Answer({"UPTODATE:no", "LATESTVER:4.0"},
                               {{u"{TEXTCOL=RGB-0,0,255}Update notes_Hello"}}));
  ServeAt(*peer);
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  EXPECT_EQ(backbone_->IsTickWorkDue(), 1u) << "the check keeps ticks coming";
  // Waiting on ui and not on the manager proves the whole way: the manager tells the engine, and
  // the engine passes the result on to the interface.
  EXPECT_TRUE(TickEngine(*backbone_, [&] { return ui.Count(kNewsResult) > 0; }));
  const SeenMessage result = ui.Last(kNewsResult);
  EXPECT_EQ(result.a, reinterpret_cast<uint64_t>(manager_));
  EXPECT_EQ(result.updateAvailable, 1u);
  EXPECT_EQ(result.latestVersion, "4.0");
  EXPECT_EQ(result.news, u"{TEXTCOL=RGB-0,0,255}Update notes_Hello");
  EXPECT_EQ(ui.Count(kNewsUnreadable), 0u);
  EXPECT_EQ(ui.Last(kStatusText).text, "Download ready");
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kFinished);
  // The finished session goes at the next tick.
  (void)backbone_->Tick();  // its status is the script's
  EXPECT_EQ(manager_->GetSession(), nullptr);
  EXPECT_EQ(backbone_->GetUpdatePolling(), 1u);
  EXPECT_EQ(backbone_->IsTickWorkDue(), 0u) << "polling on, nothing to poll";
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
}

TEST_F(EngineUpdateTest, AFailedLookupLeavesThePaneChecking) {
  plat::SetHostResolver(&nettest::GatedResolver);
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  OpenGate();  // the gate's address is 0: not found
  EXPECT_TRUE(
      TickEngine(*backbone_, [&] { return manager_->GetState() == CKVUTransferManager::kFailed; }));
  ASSERT_EQ(ui.Count(kSessionFailed), 1u);
  EXPECT_EQ(ui.Last(kSessionFailed).a, reinterpret_cast<uint64_t>(manager_));
  EXPECT_EQ(ui.Last(kSessionFailed).b, 1u) << "the state before the failure";
  EXPECT_EQ(ui.Count(kNewsResult) + ui.Count(kNewsUnreadable), 0u);
  // A failed session stays current; a new check retires it.
  ASSERT_NE(manager_->GetSession(), nullptr);
  EXPECT_EQ(backbone_->IsTickWorkDue(), 0u) << "a failed lookup connected nothing";
  // The failed state lets a new check start, while the same command during a running check changes
  // nothing. The old session is put aside, not destroyed on the spot, and the next tick clears it.
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kChecking);
  EXPECT_EQ(manager_->RetiredCount(), 1);
  EXPECT_EQ(backbone_->IsTickWorkDue(), 1u);
  (void)backbone_->Tick();  // its status is the script's
  EXPECT_EQ(manager_->RetiredCount(), 0);
}

TEST_F(EngineUpdateTest, ASilentServerFailsAtTheIdleLimit) {
  // With the manual clock the time moves only when the test moves it, so slow ticks cannot bring
  // the limit nearer.
  plat::SetManualClock(true, 1000000);
  std::unique_ptr<testsupport::TestPeer> peer = StartPeer({"head", "silent"});
  ServeAt(*peer);
  EXPECT_EQ(Send(engine_msg::kUpdateCheck), 0);
  EXPECT_TRUE(TickEngine(*backbone_, [&] { return manager_->GetSession()->IsConnected() != 0; }));
  // 29 s, in microseconds, is short of the limit, and the ticks after it must leave the check
  // running. The further 1000001 bring the silence to 30.000001 s, one microsecond past 30 s.
  plat::AdvanceManualClock(29000000);
  for (int i = 0; i < 5; ++i) (void)backbone_->Tick();  // their status is the script's
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kChecking);
  plat::AdvanceManualClock(1000001);
  EXPECT_TRUE(
      TickEngine(*backbone_, [&] { return manager_->GetState() == CKVUTransferManager::kFailed; }));
  EXPECT_EQ(ui.Count(kSessionFailed), 1u);
  EXPECT_EQ(ui.Count(kNewsResult) + ui.Count(kNewsUnreadable), 0u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
}

// One way to interrupt a check: what the peer does, whether to wait for the answer's head first,
// and the manager's state afterwards. The test that destroys the engine does not read state.
struct CancelCase {
  const char* name;
  std::vector<std::string> script;
  bool afterHead;
  int32_t state;
};

// Closing the pane cancels; whether the head came or not, the user sees no box.
TEST_F(EngineUpdateTest, ClosingThePaneCancelsWithoutAMessage) {
  // Both scripts end in "wait", so the server keeps the connection open and the command alone ends
  // it. In the second the head promises 90 bytes and only 20 come, so the answer is still
  // incomplete.
  const CancelCase cases[] = {
      {"before the head", {"head", "wait"}, false, CKVUTransferManager::kFailed},
      {"after the head",
       {"head", "send:HTTP/1.0 200 OK\r\nContent-Length: 90\r\n\r\nResults:[UPTODATE:no", "wait"},
       true,
       CKVUTransferManager::kFinished},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui.seen.clear();
    std::unique_ptr<testsupport::TestPeer> peer = StartPeer(c.script);
    ASSERT_TRUE(CheckUntil(*peer, c.afterHead));
    EXPECT_EQ(Send(engine_msg::kCancelUpdateCheck), 0);
    EXPECT_EQ(manager_->GetState(), c.state);
    EXPECT_EQ(manager_->GetSession(), nullptr) << "the cancelled session is gone";
    EXPECT_EQ(backbone_->IsTickWorkDue(), 0u) << "the closed pane leaves nothing due";
    EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
    EXPECT_EQ(ui.Count(kNewsResult) + ui.Count(kNewsUnreadable), 0u);
    // Before the head a cancel counts as a failed session, which the interface hears of once;
    // after the head it counts as finished and no failure is sent.
    EXPECT_EQ(ui.Count(kSessionFailed), c.afterHead ? 0u : 1u);
    // Closing the pane again finds no check running.
    EXPECT_EQ(Send(engine_msg::kCancelUpdateCheck), 0);
    EXPECT_EQ(manager_->GetState(), c.state);
    peer->Proceed();
  }
}

TEST_F(EngineUpdateTest, TheEngineGoesDuringACheck) {
  const CancelCase cases[] = {
      {"before the head", {"head", "wait"}, false, 0},
      {"after the head",
       {"head", "send:HTTP/1.0 200 OK\r\nContent-Length: 90\r\n\r\nResults:[UPTODATE:no", "wait"},
       true,
       0},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier row has destroyed the backbone, so a later one makes it anew and fetches its
    // client again; the application and the host stay in use.
    if (backbone_ == nullptr) {
      backbone_ = std::make_unique<CDWXBackbone>();
      SetEngineCommandTarget(backbone_.get());
      manager_ = dynamic_cast<CKVUTransferManager*>(&backbone_->GetUpdateClient());
      ASSERT_NE(manager_, nullptr);
    }
    std::unique_ptr<testsupport::TestPeer> peer = StartPeer(c.script);
    ASSERT_TRUE(CheckUntil(*peer, c.afterHead));
    // Drops what the running check has told so far, so the counts below cover only the destruction
    // of the engine.
    ui.seen.clear();
    // Still the engine target while it goes: the closing session must not reach it.
    backbone_.reset();
    // The manager went with the backbone that owned it, so the pointer must not be used again
    // before the next row sets it.
    manager_ = nullptr;
    SetEngineCommandTarget(nullptr);
    for (uint32_t id : {kSessionFailed, kNewsResult, kNewsUnreadable, kStatusText, kProgress})
      EXPECT_EQ(ui.Count(id), 0u) << std::hex << id;
    EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
    peer->Proceed();
  }
}

// The engine's other update rows: the abort marks the session and the state; the updater start
// answers the client's refusal, since nothing downloaded can be verified here.
TEST_F(EngineUpdateTest, TheAbortAndTheUpdaterStartReachTheClient) {
  plat::SetHostResolver(&nettest::GatedResolver);
  ASSERT_EQ(Send(engine_msg::kUpdateCheck), 0);
  CKVUHTTPSession* session = manager_->GetSession();
  EXPECT_EQ(Send(engine_msg::kUpdateClientStop), 0);
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kFinished);
  // Has to be read before the tick, which lets the session go and leaves this pointer dangling.
  EXPECT_EQ(session->IsDiscarded(), 1u);
  (void)backbone_->Tick();  // its status is the script's
  EXPECT_EQ(manager_->GetSession(), nullptr);
  EXPECT_EQ(backbone_->HandleMessage(engine_msg::kRunUpdateCommands, 0, 1, 1),
            int64_t{kStatusBadParameter});
  EXPECT_EQ(app_->IsQuitting(), 0u);
}

TEST_F(UpdateTest, ARetiredSessionGoesAtTheNextPoll) {
  CKVUTransferManager manager;
  StartHeld(manager);
  CKVUHTTPSession* first = manager.GetSession();
  // Stands for a check that has failed, so that a second start makes a new session and puts the
  // first one aside.
  manager.SetState(CKVUTransferManager::kFailed);
  ASSERT_EQ(manager.StartUpdateCheck(gCString(u"held.test|/again")), kStatusOk);
  // The first session still exists on the retired list, so the new one cannot have the same
  // address by chance.
  EXPECT_NE(manager.GetSession(), first);
  EXPECT_EQ(manager.RetiredCount(), 1);
  manager.Poll();
  EXPECT_EQ(manager.RetiredCount(), 0);
  EXPECT_NE(manager.GetSession(), nullptr);
}

// A receiver of the offer may bring its own session; the manager then owns it.
TEST_F(UpdateTest, TheOfferBeforeASessionIsMadeMayBeAnswered) {
  CKVUTransferManager manager;
  auto* offered = new CKVUHTTPSession();
  // Set before the check starts, as the offer is sent while the manager starts it. b holds the
  // address of a session pointer; what the handler writes there becomes the manager's session, and
  // with it the manager takes over the object's release.
  engine.onMessage = [&](const SeenMessage& m) {
    if (m.id != kOfferSession) return;
    EXPECT_EQ(m.flag, 0) << "not passed on";
    EXPECT_EQ(m.a, reinterpret_cast<uint64_t>(&manager));
    *reinterpret_cast<CKVUHTTPSession**>(m.b) = offered;
  };
  StartHeld(manager);
  EXPECT_EQ(manager.GetSession(), offered);
  EXPECT_EQ(offered->GetOwner(), &manager);
  EXPECT_EQ(engine.Ids().front(), kOfferSession);
}

TEST_F(UpdateTest, AnUnreadableAnswerIsToldAndTheSessionDiscarded) {
  CKVUTransferManager manager;
  StartHeld(manager);
  // The head is good, but the body has none of the sections the parser needs, so the fault lies in
  // the answer and not in the transfer.
  AnswerAndClose(manager, "HTTP/1.0 200 OK\r\n\r\nno sections here");
  ASSERT_EQ(ui.Count(kNewsUnreadable), 1u);
  EXPECT_EQ(ui.Last(kNewsUnreadable).a, reinterpret_cast<uint64_t>(&manager));
  EXPECT_EQ(ui.Last(kNewsUnreadable).b, kAnswerUnreadableTextId);
  EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFinished);
  ASSERT_NE(manager.GetSession(), nullptr);
  EXPECT_EQ(manager.GetSession()->IsDiscarded(), 1u);
  manager.Poll();
  EXPECT_EQ(manager.GetSession(), nullptr);
}

// An answer past the size that is read is an unreadable answer, whether it came whole, by
// length or in chunks: the client stops taking it and tells the pane so, not that the transfer
// failed.
TEST_F(EngineUpdateTest, AnAnswerTooLargeToReadIsUnreadableWhateverItsShape) {
  const std::string start = "Results:[UPTODATE:no]News:[";
  // 10 MiB is ten times the most that the parser takes, 1048576 bytes. The chunked row has the
  // same size, as 2560 times 4096 is 10485760.
  const std::string tenMiB = std::to_string(10 * 1024 * 1024);
  struct Case {
    const char* name;
    std::vector<std::string> script;
  } const cases[] = {
      {"one line to the close",
       {"head", "send:HTTP/1.0 200 OK\r\n\r\n" + start, "fill:" + tenMiB, "close"}},
      {"one line of a given length",
       {"head", "send:HTTP/1.0 200 OK\r\nContent-Length: " + tenMiB + "\r\n\r\n" + start,
        "fill:" + tenMiB, "close"}},
      {"in chunks",
       {"head", "send:HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "chunks:2560:4096",
        "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.seen.clear();
    std::unique_ptr<testsupport::TestPeer> peer = StartPeer(c.script);
    ServeAt(*peer);
    ASSERT_EQ(Send(engine_msg::kUpdateCheck), 0);
    EXPECT_TRUE(TickEngine(*backbone_, [&] { return ui.Count(kNewsUnreadable) > 0; }));
    ASSERT_EQ(ui.Count(kNewsUnreadable), 1u);
    EXPECT_EQ(ui.Last(kNewsUnreadable).b, kAnswerUnreadableTextId);
    EXPECT_EQ(ui.Count(kSessionFailed), 0u);
    EXPECT_EQ(ui.Count(kNewsResult), 0u);
    EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kFinished);
    (void)backbone_->Tick();  // its status is the script's
    EXPECT_EQ(manager_->GetSession(), nullptr) << "the refused answer's session is gone";
    EXPECT_EQ(ui.Count(kSessionFailed), 0u) << "its close tells no failure";
    EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
  }
}

// Closing the pane after a failure still ends a connection the server holds open: a refused head
// whose server then says nothing, which only the idle limit would end otherwise.
TEST_F(EngineUpdateTest, ClosingThePaneAfterAFailureEndsTheConnection) {
  std::unique_ptr<testsupport::TestPeer> peer =
      StartPeer({"head", "send:HTTP/1.0 404 Not Found\r\n\r\n", "wait"});
  ServeAt(*peer);
  ASSERT_EQ(Send(engine_msg::kUpdateCheck), 0);
  // The 404 makes the check fail while the peer sits in its "wait", so the failed state and the
  // open socket exist together.
  ASSERT_TRUE(
      TickEngine(*backbone_, [&] { return manager_->GetState() == CKVUTransferManager::kFailed; }));
  CKVUHTTPSession* session = manager_->GetSession();
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->GetSocket(), plat::kNoSocket) << "the server holds it open";
  EXPECT_EQ(backbone_->IsTickWorkDue(), 1u) << "the open connection is still polled";
  EXPECT_EQ(Send(engine_msg::kCancelUpdateCheck), 0);
  // The session pointer is still good here: the cancel closes the socket of a failed session but
  // leaves the manager's state as it was.
  EXPECT_EQ(session->GetSocket(), plat::kNoSocket);
  EXPECT_EQ(backbone_->IsTickWorkDue(), 0u);
  EXPECT_EQ(manager_->GetState(), CKVUTransferManager::kFailed);
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
  peer->Proceed();
}

// A transfer that ends in a state no mode explains is told to the user.
TEST_F(UpdateTest, AResultInAStateWithoutAModeShowsTheTransferError) {
  CKVUTransferManager manager;
  StartHeld(manager);
  // The state is changed behind the running session, so the answer, though it reads well, ends in
  // a state the manager has no handling for: it shows the box and sends no result.
  manager.SetState(CKVUTransferManager::kFailed);
  AnswerAndClose(manager, "HTTP/1.0 200 OK\r\n\r\nResults:[UPTODATE:no%%] News:[N%%]");
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text, u"File outside process");
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Transfer Error");
  EXPECT_EQ(engine.Count(kNewsResult), 0u);
}

TEST_F(UpdateTest, TheManagerStartsEmpty) {
  CKVUTransferManager manager;
  EXPECT_EQ(manager.GetState(), CKVUTransferManager::kNeverStarted);
  EXPECT_EQ(Utf8(manager.GetLatestVersion()), "Unknown Kolvane 2 Version");
  EXPECT_EQ(manager.GetSession(), nullptr);
  EXPECT_EQ(manager.GetCurrentEntry(), nullptr);
  EXPECT_EQ(manager.StartNetwork(), kStatusOk);
  EXPECT_EQ(manager.CloseSession(), kStatusOk);
  manager.Poll();
  const char* texts[] = {"OK",
                         "Header Not Found",
                         "Download Start Error",
                         "Download start fail",
                         "Error during download",
                         "Download Fail",
                         "Looking up server",
                         "Failed during download.",
                         "File outside process",
                         "Transfer Error"};
  // Must keep the order of texts, since the loop below pairs the two arrays by index.
  const gCString got[] = {manager.GetOkText(),
                          manager.GetHeaderNotFoundText(),
                          manager.GetDownloadStartErrorText(),
                          manager.GetDownloadStartFailText(),
                          manager.GetDownloadErrorText(),
                          manager.GetDownloadFailText(),
                          manager.GetLookingUpText(),
                          manager.GetFailedDuringDownloadText(),
                          manager.GetOutsideProcessText(),
                          manager.GetTransferErrorText()};
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(Utf8(got[i]), texts[i]);
  // The engine's stop works without a session too.
  manager.Stop();
  EXPECT_EQ(manager.GetMode(), 5u);
}

}  // namespace
}  // namespace updatetest
