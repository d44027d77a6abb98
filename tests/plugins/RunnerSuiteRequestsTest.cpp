// The program's side of the runner's colour and picture requests: each is checked before the
// chooser opens or a picture is shown.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "plugins/abi/RunnerProtocol.h"
#include "plugins/host/FilterColours.h"
#include "plugins/host/RunnerRequests.h"
#include "support/FilterRunStand.h"

namespace runnersuiterequeststest {

using runnerproto::Record;
using Answer = RunnerRequestServer::Answer;

class RunnerSuiteRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::HeadlessFileDialogs().Clear();
    SetFilterCustomColours({});
    SetFilterPixelDisplay([this](const FilterPixelPicture& p) {
      shown.push_back(p);
      pixels.assign(p.pixels.begin(), p.pixels.end());
    });
    shape.width = 8;
    shape.height = 6;
    layout = runnerproto::MakeLayout(shape.width, shape.height, 1);
    mapping.resize(static_cast<size_t>(layout.total));
    server = std::make_unique<RunnerRequestServer>(&stand.forwarder, shape, mapping.data(), layout);
    Record hello;
    hello.kind = runnerproto::kHello;
    hello.values[0] = runnerproto::kVersion;
    ASSERT_EQ(Handle(hello, {}), Answer::kNoReply);
  }
  void TearDown() override {
    SetFilterPixelDisplay(nullptr);
    plat::HeadlessFileDialogs().Clear();
    SetFilterCustomColours({});
    SetEngineCommandTarget(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  Answer Handle(Record r, const std::vector<uint8_t>& payload) {
    r.payloadBytes = static_cast<uint32_t>(payload.size());
    out.clear();
    return server->Handle(r, payload, &reply, &out);
  }

  plat::HeadlessBackend backend;
  filterrunstand::OpenedRun stand{8, 6, 0xFF808080u};
  RunnerRunShape shape;
  runnerproto::Layout layout;
  std::vector<uint8_t> mapping;
  std::unique_ptr<RunnerRequestServer> server;
  Record reply;
  std::vector<uint8_t> out;
  std::vector<FilterPixelPicture> shown;
  std::vector<uint32_t> pixels;
};

TEST_F(RunnerSuiteRequests, TheChooserIsAskedOnlyForAColour) {
  struct Case {
    uint32_t colour;
    bool queueChosen;
    Answer answer;
    uint32_t replied;
    size_t asked;
  };
  const Case cases[] = {
      {0xFF0000, true, Answer::kReply, 0x00A0B0, 1},
      {0xFF0000, false, Answer::kReply, 0xFF0000, 1},
      {0x000000, false, Answer::kReply, 0x000000, 1},
      {0x1000000, true, Answer::kRefused, 0, 0},
      {0xFFFFFFFF, true, Answer::kRefused, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    plat::HeadlessFileDialogs().Clear();
    plat::ColourAnswer a;
    a.chosen = c.queueChosen;
    a.colour = 0x00A0B0;
    plat::HeadlessFileDialogs().QueueColourAnswer(a);
    Record r;
    r.kind = runnerproto::kChooseColour;
    r.values[0] = c.colour;
    EXPECT_EQ(Handle(r, {}), c.answer);
    EXPECT_EQ(plat::HeadlessFileDialogs().ColourRequests().size(), c.asked);
    if (c.answer == Answer::kReply) {
      EXPECT_EQ(reply.values[0], 0u);
      EXPECT_EQ(reply.values[1], c.replied);
      EXPECT_EQ(plat::HeadlessFileDialogs().ColourRequests()[0].initial, c.colour);
    }
  }
  Record withPayload;
  withPayload.kind = runnerproto::kChooseColour;
  EXPECT_EQ(Handle(withPayload, {1, 2, 3, 4}), Answer::kRefused);
}

TEST_F(RunnerSuiteRequests, APictureIsShownOnlyWhenItsBytesAreItsSize) {
  struct Case {
    int32_t width;
    int32_t height;
    size_t bytes;
    Answer answer;
  };
  const Case cases[] = {
      {2, 3, 24, Answer::kNoReply},      {2, 3, 20, Answer::kRefused},
      {2, 3, 28, Answer::kRefused},      {0, 3, 0, Answer::kRefused},
      {2, -3, 24, Answer::kRefused},     {-2, -3, 24, Answer::kRefused},
      {1 << 21, 1, 0, Answer::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    shown.clear();
    Record r;
    r.kind = runnerproto::kShowPixels;
    r.SetSigned(runnerproto::kShowWidth, c.width);
    r.SetSigned(runnerproto::kShowHeight, c.height);
    r.SetSigned(runnerproto::kShowColumn, 4);
    r.SetSigned(runnerproto::kShowRow, -2);
    std::vector<uint8_t> payload(c.bytes);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Handle(r, payload), c.answer);
    EXPECT_EQ(shown.size(), c.answer == Answer::kNoReply ? 1u : 0u);
  }
  // The last good picture: little-endian words, placed where the runner said.
  shown.clear();
  Record r;
  r.kind = runnerproto::kShowPixels;
  r.SetSigned(runnerproto::kShowWidth, 1);
  r.SetSigned(runnerproto::kShowHeight, 1);
  r.SetSigned(runnerproto::kShowColumn, 4);
  r.SetSigned(runnerproto::kShowRow, -2);
  ASSERT_EQ(Handle(r, {0x44, 0x33, 0x22, 0xFF}), Answer::kNoReply);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].column, 4);
  EXPECT_EQ(shown[0].row, -2);
  EXPECT_EQ(pixels, std::vector<uint32_t>{0xFF223344u});
}

}  // namespace runnersuiterequeststest
