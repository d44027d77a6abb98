#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "net/CKVUTransferManager.h"
#include "support/UpdateAnswerWriter.h"

namespace updatetest {

// One message as a target saw it, with copies of what its pointers carried.
struct SeenMessage {
  uint32_t id = 0;
  uint64_t a = 0;
  uint64_t b = 0;
  int32_t flag = 0;
  std::string text;                // the text of a status or failure message (UTF-8)
  std::vector<std::string> texts;  // the list of an update-list message
  uint32_t updateAvailable = 0;    // a news bundle's fields
  std::string latestVersion;
  std::u16string news;
};

// Notes every message; answers 0 unless told otherwise for an id.
class UpdateRecorder final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  std::vector<uint32_t> Ids() const;
  size_t Count(uint32_t id) const;
  // The last one of the id; a default message when there is none.
  SeenMessage Last(uint32_t id) const;
  std::vector<SeenMessage> seen;
  // Runs for every message after it was noted.
  std::function<void(const SeenMessage&)> onMessage;
  uint32_t answerId = 0;
  int64_t answer = 0;
};

std::string Utf8(const gCString& text);
gCString Text(const std::string& utf8);
void Fill(gCMemFile& file, const std::string& bytes);
std::string ReadWhole(const std::string& path);

// The loopback peer plays the server; both command targets record.
class UpdateTest : public nettest::NetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Polls the manager as the engine's tick does until `done`; at most 10 s.
  bool PollManager(CKVUTransferManager& manager, const std::function<bool()>& done);
  // The same through the real engine's tick.
  bool TickEngine(CDWXBackbone& backbone, const std::function<bool()>& done);
  // A peer that reads the request, answers `wire` and closes.
  std::unique_ptr<testsupport::TestPeer> Serve(const std::string& wire);
  static gCString HostOf(const testsupport::TestPeer& peer);
  // A check whose host lookup waits at the gate, so the session has its request and nothing
  // more; the test then feeds it what a server would say.
  void StartHeld(CKVUTransferManager& manager);
  // The bytes reach the session as received, then the connection closes.
  static void AnswerAndClose(CKVUTransferManager& manager, const std::string& wire);

  UpdateRecorder ui;
  UpdateRecorder engine;
};

}  // namespace updatetest
