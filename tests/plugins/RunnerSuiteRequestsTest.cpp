// The program's side of the runner's colour and picture requests: each is checked before the
// chooser opens or a picture is shown.
#include <gtest/gtest.h>

#include <algorithm>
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

// Hands made-up records to a RunnerRequestServer and checks its answer, the reply record and what
// reached the headless dialogs, the display hook or the mapping. SetUp installs the backend and
// the hook, builds an 8 by 6 run and sends the hello, so each test starts with a greeted server.
// Tests then send records through Handle, which leaves the results in reply and out. The hook
// gathers pictures in shown and returns answer, which a test can change to play another display
// outcome.
class RunnerSuiteRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::HeadlessFileDialogs().Clear();
    SetFilterCustomColours({});
    SetFilterPixelDisplay([this](const FilterPixelPicture& p) {
      shown.push_back(p);
      // The words are copied during the call. pixels holds just the latest picture's words, while
      // shown keeps one entry for each picture.
      pixels.assign(p.pixels.begin(), p.pixels.end());
      return answer;
    });
    shape.width = 8;
    shape.height = 6;
    // The layout gives the mapping's size, and the server is handed the mapping's address, so the
    // three steps must stay in this order. Resizing the mapping later could leave the server with
    // a stale pointer.
    layout = runnerproto::MakeLayout(shape.width, shape.height, 1);
    mapping.resize(static_cast<size_t>(layout.total));
    server = std::make_unique<RunnerRequestServer>(&stand.forwarder, shape, mapping.data(), layout);
    Record hello;
    hello.kind = runnerproto::kHello;
    hello.values[0] = runnerproto::kVersion;
    ASSERT_EQ(Handle(hello, {}), Answer::kNoReply);
  }
  // These settings are global and outlive the fixture. The display hook captures this and the
  // backend is a member, so leaving either in place would let later code call into a destroyed
  // object.
  void TearDown() override {
    SetFilterPixelDisplay(nullptr);
    plat::HeadlessFileDialogs().Clear();
    SetFilterCustomColours({});
    SetEngineCommandTarget(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // The record is taken by value and its payloadBytes set from the payload, so the two always
  // agree and a test can send the same record again. out is cleared on each call but reply is not,
  // so read reply only after a kReply answer.
  Answer Handle(Record r, const std::vector<uint8_t>& payload) {
    r.payloadBytes = static_cast<uint32_t>(payload.size());
    out.clear();
    return server->Handle(r, payload, &reply, &out);
  }

  plat::HeadlessBackend backend;
  // Its size must match the shape set in SetUp, since the requests are checked against both.
  filterrunstand::OpenedRun stand{8, 6, 0xFF808080u};
  RunnerRunShape shape;
  runnerproto::Layout layout;
  std::vector<uint8_t> mapping;
  // Declared after stand and mapping, whose addresses it is given, so it is destroyed before them.
  std::unique_ptr<RunnerRequestServer> server;
  Record reply;
  std::vector<uint8_t> out;
  std::vector<FilterPixelPicture> shown;
  std::vector<uint32_t> pixels;
  plat::SystemPresent answer = plat::SystemPresent::kShown;
};

TEST_F(RunnerSuiteRequests, TheChooserIsAskedOnlyForAColour) {
  struct Case {
    uint32_t colour;
    bool queueChosen;
    Answer answer;
    uint32_t replied;
    size_t asked;
  };
  // 0xFFFFFF is the largest colour 24 bits can hold, so 0x1000000 is refused with the chooser
  // never asked. When nothing is chosen the reply repeats the colour sent: 0xFF0000 comes back,
  // not the queued 0x00A0B0.
  const Case cases[] = {
      {0xFF0000, true, Answer::kReply, 0x00A0B0, 1},
      {0xFF0000, false, Answer::kReply, 0xFF0000, 1},
      {0x000000, false, Answer::kReply, 0x000000, 1},
      {0x1000000, true, Answer::kRefused, 0, 0},
      {0xFFFFFFFF, true, Answer::kRefused, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    // Requests pile up across cases, so without this the expected count of 0 or 1 would be wrong
    // from the second case on.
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
      // The result is 0 whether or not a colour was chosen, so only the returned colour tells the
      // two apart.
      EXPECT_EQ(reply.values[0], 0u);
      EXPECT_EQ(reply.values[1], c.replied);
      EXPECT_EQ(plat::HeadlessFileDialogs().ColourRequests()[0].initial, c.colour);
    }
  }
  // A colour request has no payload, and four stray bytes are enough to have it refused.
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
  // A pixel takes four bytes, so 2 by 3 needs exactly 24, and 20 or 28 is one pixel short or over.
  // With -2 by -3 the product is still 6 and 24 bytes would fit, so the signs need a check of
  // their own. An empty picture is refused even though its 0 bytes match.
  const Case cases[] = {
      {2, 3, 24, Answer::kReply},        {2, 3, 20, Answer::kRefused},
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
    // A refusal must come before the display hook runs, so shown stays empty.
    EXPECT_EQ(shown.size(), c.answer == Answer::kReply ? 1u : 0u);
  }
  // The last good picture: little-endian words, placed where the runner said.
  shown.clear();
  Record r;
  r.kind = runnerproto::kShowPixels;
  r.SetSigned(runnerproto::kShowWidth, 1);
  r.SetSigned(runnerproto::kShowHeight, 1);
  r.SetSigned(runnerproto::kShowColumn, 4);
  r.SetSigned(runnerproto::kShowRow, -2);
  r.values[runnerproto::kShowWindow] = 0x3A00001;
  ASSERT_EQ(Handle(r, {0x44, 0x33, 0x22, 0xFF}), Answer::kReply);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].column, 4);
  EXPECT_EQ(shown[0].row, -2);
  EXPECT_EQ(shown[0].window, 0x3A00001u);
  EXPECT_EQ(pixels, std::vector<uint32_t>{0xFF223344u});
  // The plug-in hears the display's answer: its error for a window that is not the program's,
  // nothing for a picture that reached no window.
  struct Said {
    plat::SystemPresent answer;
    int32_t result;
  };
  for (const Said said :
       {Said{plat::SystemPresent::kShown, 0}, Said{plat::SystemPresent::kRefused, -50},
        Said{plat::SystemPresent::kNoWindow, 0}, Said{plat::SystemPresent::kNoDisplay, 0}}) {
    // The hook returns this member, so each turn plays another display outcome. The request itself
    // is answered with kReply all four times; a picture the display refuses shows up only as -50
    // in the reply's first value.
    answer = said.answer;
    ASSERT_EQ(Handle(r, {0x44, 0x33, 0x22, 0xFF}), Answer::kReply);
    EXPECT_EQ(reply.kind, runnerproto::kReply);
    EXPECT_EQ(reply.Signed(0), said.result);
  }
}

}  // namespace runnersuiterequeststest

namespace runnersuiterequeststest {

// A port transfer reaches the layer manager only inside the layer and its planes, and writes
// only the filtered layer (here layer 0 of the stand's one-layer painting).
TEST_F(RunnerSuiteRequests, PortTransfersAreCheckedAndOnlyTheFilteredLayerIsWritten) {
  using namespace runnerproto;
  struct Case {
    const char* what;
    int32_t layer;
    uint32_t plane;
    uint32_t selection;
    uint32_t write;
    int32_t right;
    uint32_t sampleBytes;
    Answer answer;
  };
  // Layer -1 stands for the merged image, which can be read but not written, and the same holds
  // for the selection. Planes run from 0 to 3, so 4 is the first one refused.
  const Case cases[] = {
      {"a read of the layer", 0, 1, 0, 0, 8, 1, Answer::kReply},
      {"a read of the merged image", -1, 0, 0, 0, 8, 1, Answer::kReply},
      {"a read of the selection", 0, 0, 1, 0, 8, 1, Answer::kReply},
      {"a write of the filtered layer", 0, 2, 0, 1, 8, 1, Answer::kReply},
      {"a write of another layer", 1, 2, 0, 1, 8, 1, Answer::kRefused},
      {"a write of the merged image", -1, 0, 0, 1, 8, 1, Answer::kRefused},
      {"a write of the selection", 0, 0, 1, 1, 8, 1, Answer::kRefused},
      {"a plane past the channels", 0, 4, 0, 0, 8, 1, Answer::kRefused},
      {"a rect past the layer", 0, 0, 0, 0, 9, 1, Answer::kRefused},
      {"16-bit samples of an 8-bit layer", 0, 0, 0, 0, 8, 2, Answer::kRefused},
      {"a flag that is not 0 or 1", 0, 0, 2, 0, 8, 1, Answer::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    r.kind = kPortTransfer;
    r.SetSigned(kPortLayer, c.layer);
    r.values[kPortPlane] = c.plane;
    r.values[kPortSelection] = c.selection;
    r.values[kPortWrite] = c.write;
    // The right edge is exclusive: 8 covers the layer's full width and 9 reaches one column past
    // it.
    r.SetSigned(kPortRight, c.right);
    r.SetSigned(kPortBottom, 6);
    r.SetSigned(kPortWidth, 8);
    r.SetSigned(kPortHeight, 6);
    r.values[kPortSampleBytes] = c.sampleBytes;
    // The row grows with the sample size, 8 or 16 bytes, so the 16-bit case is not refused merely
    // for a row too short.
    r.values[kPortRowBytes] = 8 * c.sampleBytes;
    EXPECT_EQ(Handle(r, {}), c.answer);
  }
  // A read brings the layer's plane into the plane region: the stand's grey 0x80.
  Record read;
  read.kind = kPortTransfer;
  read.values[kPortPlane] = 1;
  // Columns 2 to 4 of two rows make six samples, packed three bytes to a row.
  read.SetSigned(kPortLeft, 2);
  read.SetSigned(kPortRight, 5);
  read.SetSigned(kPortBottom, 2);
  read.SetSigned(kPortWidth, 3);
  read.SetSigned(kPortHeight, 2);
  read.values[kPortSampleBytes] = 1;
  read.values[kPortRowBytes] = 3;
  // The transfers above use the same region, so its first six bytes are zeroed to show that the
  // 0x80 found below came from this read.
  std::fill(mapping.begin() + static_cast<std::ptrdiff_t>(layout.plane),
            mapping.begin() + static_cast<std::ptrdiff_t>(layout.plane + 6), uint8_t{0});
  ASSERT_EQ(Handle(read, {}), Answer::kReply);
  EXPECT_EQ(reply.Signed(0), 0);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(mapping[static_cast<size_t>(layout.plane) + i], 0x80);
  // A blur's samples must be its size.
  Record blur;
  blur.kind = kBlurPlane;
  blur.SetSigned(kBlurWidth, 2);
  blur.SetSigned(kBlurHeight, 2);
  blur.SetSigned(kBlurRadius, 1 << 16);
  // Samples take two bytes here, so 2 by 2 needs eight; six is one sample short.
  EXPECT_EQ(Handle(blur, std::vector<uint8_t>(6)), Answer::kRefused);
  EXPECT_EQ(Handle(blur, std::vector<uint8_t>(8, 0x10)), Answer::kReply);
  EXPECT_EQ(reply.Signed(0), 0);
  // The blurred samples come back in out, as many bytes as were sent.
  EXPECT_EQ(out.size(), 8u);
}

}  // namespace runnersuiterequeststest
