// The news pane with the real update client: opening the pane starts a check that the loopback
// peer answers as the update server, the result reaches the pane and fills it, and closing the
// pane while a check still runs cancels it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "net/CKVUHTTPSession.h"
#include "net/CKVUTransferManager.h"
#include "net/CResolver.h"
#include "net/UpdateMessages.h"
#include "support/TestPeer.h"
#include "support/UpdateAnswerWriter.h"
#include "ui/panels/news/CKV3News.h"
#include "ui/panels/news/NewsIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace newsflowtest {
namespace {

namespace nid = news_ids;

// The engine as far as the check goes: the pane's start and cancel reach the update client,
// and what the client sends the engine is passed on to the interface, here the pane.
class CheckingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == nid::kMsgStartCheck) {
      ++starts;
      return manager.StartUpdateCheck(gCString(server.c_str()));
    }
    if (id == nid::kMsgCancelCheck) {
      ++cancels;
      if (manager.GetMode() == 1) {
        manager.Stop();
        (void)manager.CloseSession();  // a closed session's status is the test's to see
      }
      return 0;
    }
    if (id == UpdateMessageId::kOfferSession) return 0;
    if (pane != nullptr) return pane->HandleMessage(id, a, b, flag);
    return 0;
  }
  CKVUTransferManager manager;
  std::u16string server;
  CKV3News* pane = nullptr;
  int starts = 0;
  int cancels = 0;
};

// The interface target as the UI manager is for these messages: every object hears them, the
// pane among them.
class NewsRelay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    const int64_t heard = next != nullptr ? next->HandleMessage(id, a, b, flag) : 0;
    if (pane != nullptr && (id == nid::kMsgResult || id == nid::kMsgServerText))
      return pane->HandleMessage(id, a, b, flag);
    return heard;
  }
  gCCmdTarget* next = nullptr;
  CKV3News* pane = nullptr;
};

class NewsFlow : public dialogtest::DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    SetEngineCommandTarget(&checking_);
    relay_.next = &ui_;
    SetUICommandTarget(&relay_);
  }
  void TearDown() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    DialogWorld::TearDown();
  }
  std::unique_ptr<testsupport::TestPeer> Serve(const std::string& wire) {
    auto peer = std::make_unique<testsupport::TestPeer>(
        testpaths::kPeerProgram, testpaths::kPeerEmulator,
        std::vector<std::string>{"head", "send:" + wire, "close"});
    EXPECT_NE(peer->Port(), 0) << "the test peer did not start";
    checking_.server =
        u"127.0.0.1:" + std::u16string(gCString::FromInt(peer->Port()).Text()) + u"|/check?";
    return peer;
  }
  // Polls the client as the engine's tick does until `done`, handing host lookups' answers to
  // the resolver as the message pump does; at most 10 s.
  bool PollUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 1000; ++round) {
      checking_.manager.Poll();
      plat::Message m;
      while (backend_.PeekMessage(m))
        if (m.id == plat::msg::HostLookupDone) (void)HandleResolverMessage(m);  // always 0
      if (done()) return true;
      (void)backend_.Queue().WaitForPost(10);
    }
    return false;
  }
  std::u16string StatusText() {
    gCString out;
    if (auto* status = dynamic_cast<CTxWidget*>(pane_->FindWidget(nid::kStatusLine)))
      status->GetText(out);
    return std::u16string(out.Text());
  }
  CheckingEngine checking_;
  NewsRelay relay_;
  std::unique_ptr<CKV3News> pane_;
};

TEST_F(NewsFlow, OpeningChecksAndTheServersAnswerFillsThePane) {
  std::unique_ptr<testsupport::TestPeer> peer =
      Serve("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" +
            updatewire::Answer({"UPTODATE:no", "LATESTVER:4.0"},
                               {{u"{TEXTCOL=RGB-0,0,255}Update notes_{URL=https://k.example/}"
                                 u"Read more"}}));
  pane_ = Make<CKV3News>();
  ASSERT_TRUE(pane_);
  checking_.pane = pane_.get();
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(checking_.starts, 1);
  EXPECT_EQ(pane_->GetNewsShown(), 0);
  ASSERT_TRUE(PollUntil([&] { return pane_->GetNewsShown() == 1; }));
  EXPECT_EQ(StatusText(), u"A newer version is available: 4.0");
  ASSERT_EQ(pane_->LineWidgets().Count(), 2);
  EXPECT_EQ(pane_->Links().Count(), 1);
  EXPECT_EQ(std::u16string(pane_->Links()[0].Text()), u"https://k.example/");
  Key(27);
  Run(400);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(checking_.cancels, 1);
}

TEST_F(NewsFlow, ClosingWhileTheServerIsSilentCancelsTheCheck) {
  // The peer takes the request and says nothing until it is ended.
  auto peer =
      std::make_unique<testsupport::TestPeer>(testpaths::kPeerProgram, testpaths::kPeerEmulator,
                                              std::vector<std::string>{"head", "silent"});
  ASSERT_NE(peer->Port(), 0);
  checking_.server =
      u"127.0.0.1:" + std::u16string(gCString::FromInt(peer->Port()).Text()) + u"|/check?";
  pane_ = Make<CKV3News>();
  ASSERT_TRUE(pane_);
  checking_.pane = pane_.get();
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(PollUntil([&] {
    CKVUHTTPSession* s = checking_.manager.GetSession();
    return s != nullptr && s->IsConnected() != 0;
  }));
  EXPECT_EQ(checking_.manager.GetMode(), 1u);
  Key(27);
  Run(400);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(checking_.cancels, 1);
  EXPECT_NE(checking_.manager.GetMode(), 1u) << "the check no longer runs";
  EXPECT_EQ(pane_->GetNewsShown(), 0) << "nothing arrived";
}

// The program's own server entry names no host: the check fails at once without asking
// anybody, and, as any failed check, sends the pane nothing; the checking group stays.
TEST_F(NewsFlow, WithoutAnUpdateHostTheCheckAsksNobody) {
  gCString entry;
  GetAppString(&entry, 101, 0);
  EXPECT_TRUE(entry.IsEmpty()) << "the packed entry 101 names no host";
  checking_.server = std::u16string(entry.Text()) + u"|/check?";
  gCHeadlessMessageBoxes boxes;
  SetMessageBoxHost(&boxes);
  pane_ = Make<CKV3News>();
  ASSERT_TRUE(pane_);
  checking_.pane = relay_.pane = pane_.get();
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(checking_.starts, 1);
  EXPECT_TRUE(PollUntil([&] { return checking_.manager.GetMode() != 1; }));
  Run(300);
  SetMessageBoxHost(nullptr);
  EXPECT_EQ(checking_.manager.GetMode(), static_cast<uint32_t>(CKVUTransferManager::kFailed));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(pane_->GetNewsShown(), 0);
  EXPECT_TRUE(pane_->FindWidget(nid::kCheckingGroup)->IsVisible() != 0);
}

}  // namespace
}  // namespace newsflowtest
