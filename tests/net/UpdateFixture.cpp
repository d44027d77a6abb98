/*
 * Supplies the update tests with recording command targets, loops that drive a manager or the
 * engine until a condition holds, and ways to give a session its answer. SetUp puts the two
 * recorders in place as interface and engine, and TearDown takes them out again. An answer comes
 * either over loopback from the peer of Serve or, after StartHeld, straight into the session
 * through AnswerAndClose.
 */
#include "UpdateFixture.h"

#include <fstream>
#include <sstream>

#include "net/CKV3NewsBundle.h"
#include "net/UpdateMessages.h"
#include "platform/Clock.h"

namespace updatetest {

using namespace UpdateMessageId;

std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

gCString Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str(), static_cast<int64_t>(utf8.size())), kStatusOk);
  return text;
}

void Fill(gCMemFile& file, const std::string& bytes) {
  (void)file.Clear();  // a fresh block of the fixed size: cannot fail
  ASSERT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Copies the pointed-to data at once, since a sender may free it when the call returns. Which
// argument is a pointer depends on the id, so a and b are followed only for the ids listed here.
int64_t UpdateRecorder::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  SeenMessage m;
  m.id = id;
  m.a = a;
  m.b = b;
  m.flag = flag;
  if ((id == kStatusText || id == kFailureText) && a != 0)
    m.text = Utf8(*reinterpret_cast<const gCString*>(a));
  if (id == kNewsResult && b != 0) {
    const auto* bundle = reinterpret_cast<const CKV3NewsBundle*>(b);
    m.updateAvailable = bundle->updateAvailable;
    m.latestVersion = Utf8(bundle->latestVersion);
    m.news.assign(bundle->newsText.Text(), static_cast<size_t>(bundle->newsText.GetLength()));
  }
  if (id == kUpdateListRead && b != 0) {
    const auto* list = reinterpret_cast<const gCArray<gCString>*>(b);
    for (const gCString& t : *list) m.texts.push_back(Utf8(t));
  }
  seen.push_back(m);
  // Runs on a copy apart from the stored one, so a callback may read or even clear the list.
  if (onMessage) onMessage(m);
  return id == answerId ? answer : 0;
}

std::vector<uint32_t> UpdateRecorder::Ids() const {
  std::vector<uint32_t> ids;
  for (const SeenMessage& m : seen) ids.push_back(m.id);
  return ids;
}

size_t UpdateRecorder::Count(uint32_t id) const {
  size_t n = 0;
  for (const SeenMessage& m : seen) n += m.id == id ? 1 : 0;
  return n;
}

SeenMessage UpdateRecorder::Last(uint32_t id) const {
  for (auto it = seen.rbegin(); it != seen.rend(); ++it)
    if (it->id == id) return *it;
  return SeenMessage{};
}

void UpdateTest::SetUp() {
  NetTest::SetUp();
  SetUICommandTarget(&ui);
  SetEngineCommandTarget(&engine);
}

void UpdateTest::TearDown() {
  // The targets are unset while the recorders still exist, so that no later message goes to a
  // destroyed one; the clock is put back for the tests that follow.
  SetUICommandTarget(nullptr);
  SetEngineCommandTarget(nullptr);
  plat::SetManualClock(false);
  NetTest::TearDown();
}

bool UpdateTest::PollManager(CKVUTransferManager& manager, const std::function<bool()>& done) {
  for (int round = 0; round < 1000; ++round) {
    manager.Poll();
    PumpMessages();
    if (done()) return true;
    (void)backend_.Queue().WaitForPost(10);
  }
  return false;
}

bool UpdateTest::TickEngine(CDWXBackbone& backbone, const std::function<bool()>& done) {
  for (int round = 0; round < 1000; ++round) {
    (void)backbone.Tick();  // the engine's idle work; its status is the script's
    PumpMessages();
    if (done()) return true;
    (void)backend_.Queue().WaitForPost(10);
  }
  return false;
}

std::unique_ptr<testsupport::TestPeer> UpdateTest::Serve(const std::string& wire) {
  return StartPeer({"head", "send:" + wire, "close"});
}

gCString UpdateTest::HostOf(const testsupport::TestPeer& peer) {
  return Text("127.0.0.1:" + std::to_string(peer.Port()));
}

void UpdateTest::StartHeld(CKVUTransferManager& manager) {
  // The gate is set first, so that the check's own lookup is the one held.
  plat::SetHostResolver(&nettest::GatedResolver);
  ASSERT_EQ(manager.StartUpdateCheck(gCString(u"held.test|/u")), kStatusOk);
  ASSERT_NE(manager.GetSession(), nullptr);
}

void UpdateTest::AnswerAndClose(CKVUTransferManager& manager, const std::string& wire) {
  CKVUHTTPSession* session = manager.GetSession();
  ASSERT_NE(session, nullptr);
  // Calls the session's receive step directly, with no socket involved; the close below then marks
  // the end of an answer that gives no length.
  ASSERT_EQ(session->ConsumeReceived(reinterpret_cast<const unsigned char*>(wire.data()),
                                     static_cast<uint32_t>(wire.size())),
            kStatusOk);
  ASSERT_EQ(manager.CloseSession(), kStatusOk);
}

}  // namespace updatetest
