/*
 * Gives the socket tests a headless backend, scripted peers and a name resolver that can be held.
 * The lookup worker blocks in GatedResolver until a test opens the gate; its answer returns as a
 * message in the backend's queue, and PollUntil hands it on between socket polls. Worker and test
 * thread share the gate, so its fields are used under its mutex.
 */
#include "NetFixture.h"

namespace nettest {

LookupGate& Gate() {
  static LookupGate gate;
  return gate;
}

uint32_t GatedResolver(const std::string& name, uint32_t& address) {
  LookupGate& g = Gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  ++g.entered;
  g.names.push_back(name);
  g.changed.notify_all();
  // Waiting releases the mutex, so the test can look at the names and open the gate meanwhile.
  g.changed.wait(lock, [&g] { return g.open; });
  address = g.address;
  return g.address != 0 ? 0 : plat::sockerr::HostNotFound;
}

void NetTest::SetUp() {
  {
    LookupGate& g = Gate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.open = false;
    g.entered = 0;
    g.address = 0;
    g.names.clear();
  }
  plat::SetActiveBackend(&backend_);
  HeadlessMessageBoxes().Clear();
}

void NetTest::TearDown() {
  // Must come before the poll below, which could otherwise wait for a lookup that is still held.
  OpenGate();
  // Stopping drops what is not answered yet; every request must hear its answer first.
  EXPECT_TRUE(
      PollUntil(std::vector<CTCPSocket*>{}, [] { return TheResolver().PendingCount() == 0; }));
  plat::StopHostLookups();
  plat::SetHostResolver(nullptr);
  plat::SetHostLookupTimeout(0);
  // Empties the queue while the backend is still active.
  PumpMessages();
  plat::SetActiveBackend(nullptr);
  EXPECT_EQ(TheResolver().PendingCount(), 0);
}

void NetTest::PumpMessages() {
  plat::Message m;
  while (backend_.PeekMessage(m))
    if (m.id == plat::msg::HostLookupDone) (void)HandleResolverMessage(m);  // always 0
}

bool NetTest::PollUntil(const std::vector<CTCPSocket*>& sockets,
                        const std::function<bool()>& done) {
  for (int round = 0; round < 1000; ++round) {
    for (CTCPSocket* s : sockets) (void)s->PollEvents();  // the notifications record failures
    PumpMessages();
    if (done()) return true;
    (void)backend_.Queue().WaitForPost(10);
  }
  return false;
}

void NetTest::OpenGate() {
  LookupGate& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.open = true;
  g.changed.notify_all();
}

void NetTest::WaitForHeldLookups(int count) {
  LookupGate& g = Gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  // Counts lookups entered since SetUp, including those already answered.
  g.changed.wait(lock, [&g, count] { return g.entered >= count; });
}

std::unique_ptr<testsupport::TestPeer> NetTest::StartPeer(const std::vector<std::string>& script) {
  auto peer = std::make_unique<testsupport::TestPeer>(testpaths::kPeerProgram,
                                                      testpaths::kPeerEmulator, script);
  EXPECT_NE(peer->Port(), 0) << "the test peer did not start";
  return peer;
}

}  // namespace nettest
