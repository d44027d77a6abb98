// The document description and the channel ports in process: the program's side is the real
// request server over a real three-layer painting with its second layer opened for a run, and
// every transfer the ports ask for is recorded on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/RenderTestSupport.h"
#include "engine/layers/filter/FilterRequests.h"
#include "plugins/abi/RunnerProtocol.h"
#include "plugins/host/FilterBlur.h"
#include "plugins/host/FilterWorkingImage.h"
#include "plugins/host/RunnerRequests.h"
#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/ChannelPorts.h"
#include "plugins/runner/tables/SuiteServices.h"
#include "support/FilterRunStand.h"

namespace channelportstest {

// Width and height differ, so a test that swaps rows and columns fails. The edges also serve as
// expected values: a write limit of the filtered layer ends at 40, and an operation called without
// a rect receives one whose right edge is 40.
constexpr int32_t kW = 40;
constexpr int32_t kH = 30;
constexpr int32_t kTarget = 1;
// Only the address of this variable is used, as the owner handed to InitFilterCallbackTables; its
// value is not read.
int gPortsOwner = 0;

// Gives each layer and position a computable opaque colour, with red in bits 16-23, green in 8-15
// and blue in the lowest byte. Layer 1 at (9, 2) has red 9 * 6 + 40 = 94, green 2 * 8 + 20 = 36
// and blue 9 + 2 + 70 = 81. The remainder by 256 keeps a channel from spilling into the next one:
// layer 2 at x = 39 reaches 314 in red and wraps to 58.
uint32_t LayerColour(int32_t layer, int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 6 + layer * 40) % 256) << 16 |
         static_cast<uint32_t>((y * 8 + layer * 20) % 256) << 8 |
         static_cast<uint32_t>((x + y + layer * 70) % 256);
}

// The program as the runner reaches it, kept where the services' plain functions find it.
struct PortsWorld {
  // Builds the program's side in dependency order: painting, open filter run, shared mapping,
  // request server, working image, then the hello record. The forwarder takes a pointer to the
  // painting's layers, so painting must stay declared before forwarder, because members are
  // initialised in declaration order.
  PortsWorld() : painting(kW, kH, "ppp"), forwarder(&painting.Layers()) {
    for (int32_t l = 0; l < 3; ++l)
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          painting.Fill(l, {x, y, x + 1, y + 1}, PaintCell{LayerColour(l, x, y), 0, 0, 0});
    SetEngineCommandTarget(&forwarder);
    target.layerIndex = kTarget;
    target.keepFlag = 1;
    // The request travels as an integer holding the address of target, so target has to outlive
    // the run; the destructor passes the same object to end it. The result is kept because a
    // constructor cannot use a fatal assertion; SetUp checks that it is 0.
    opened = forwarder.ForwardToEngineNoFlag(
        kMsgFilterOpen, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&target)));
    shape.layerIndex = kTarget;
    shape.width = kW;
    shape.height = kH;
    layout = runnerproto::MakeLayout(kW, kH, 1);
    // The server receives a raw pointer to these bytes just below, so the vector must not be
    // resized once the server exists.
    mapping.resize(static_cast<size_t>(layout.total));
    server = std::make_unique<RunnerRequestServer>(&forwarder, shape, mapping.data(), layout);
    // The program's copy of the result, where the filtered layer's port writes land.
    working = std::make_unique<FilterWorkingImage>(target.bufferImage, kW, kH, 4, true);
    // The server gets a plain pointer here; PortsWorld keeps the ownership.
    server->working = working.get();
    runnerproto::Record hello, reply;
    // The hello, carrying the protocol version, is the first record the server handles, ahead of
    // the transfers sent by WorldTransfer. Its reply is dropped, since the tests look at the
    // transfers only.
    hello.kind = runnerproto::kHello;
    hello.values[0] = runnerproto::kVersion;
    std::vector<uint8_t> out;
    (void)server->Handle(hello, {}, &reply, &out);
  }
  ~PortsWorld() {
    target.width = 0;  // cancels: the painting stays as it was
    (void)forwarder.ForwardToEngineNoFlag(
        kMsgFilterEnd, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&target)));
    // Unregisters the forwarder, a member about to be destroyed, after the end request has gone
    // through it.
    SetEngineCommandTarget(nullptr);
  }
  // The working copy's pixel: red in the lowest byte.
  uint32_t Working(int32_t x, int32_t y) {
    uint32_t v;
    // Rows are a stride apart, which need not equal width * 4. Copying the four bytes avoids
    // reading them through a pointer of another type.
    std::memcpy(&v, target.bufferImage->GetPixels() + y * target.bufferImage->GetStride() + x * 4,
                4);
    return v;
  }

  TestPainting painting;
  filterrunstand::LayerForwarder forwarder;
  FilterLayerRequest target;
  int64_t opened = -1;
  RunnerRunShape shape;
  runnerproto::Layout layout;
  // Stands in for the memory shared by runner and program: WorldTransfer and the server both work
  // on its plane region.
  std::vector<uint8_t> mapping;
  std::unique_ptr<RunnerRequestServer> server;
  std::unique_ptr<FilterWorkingImage> working;
  // Filled before the server is asked, so a transfer the server turns down is listed too. An empty
  // list therefore proves that the ports stopped a call on their own.
  std::vector<runner::PortTransfer> transfers;
  // Set when the server answers a record with something other than a reply, and not reset
  // afterwards. It separates a rejected record from a transfer that was answered with an error
  // status.
  bool refused = false;
};
// The suite services are plain function pointers without a context argument, so they reach the
// fixture's world through this pointer. SetUp sets it and TearDown clears it, so it is valid only
// while a test runs.
PortsWorld* gWorld = nullptr;

// The count comes back through the address packed into the request argument. The forwarder's
// result is ignored, so a request that writes nothing yields 0 layers.
int32_t WorldLayerCount() {
  int32_t count = 0;
  (void)gWorld->forwarder.ForwardToEngineNoFlag(
      kMsgFilterLayerCount, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&count)));
  return count;
}
// On a non-zero result it returns false and leaves name and type as the caller had them.
bool WorldDescribe(int32_t index, std::u16string* name, int32_t* type) {
  FilterLayerDescription d;
  d.layerIndex = index;
  if (gWorld->forwarder.ForwardToEngineNoFlag(
          kMsgFilterDescribeLayer, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&d))) != 0)
    return false;
  *name = d.name.Text();
  *type = d.type;
  return true;
}
// As the runner does: the rows go through the mapping's plane region and a checked record.
int32_t WorldTransfer(const runner::PortTransfer& t) {
  using namespace runnerproto;
  gWorld->transfers.push_back(t);
  // The byte count comes from the port's own row size, so rows lie packed in the plane region with
  // no padding beyond rowBytes.
  const size_t bytes = static_cast<size_t>(t.rowBytes) * static_cast<size_t>(t.height);
  uint8_t* plane = gWorld->mapping.data() + gWorld->layout.plane;
  // For a write the pixels must be in the plane region before Handle runs, because the record is
  // sent with an empty payload.
  if (t.write) std::memcpy(plane, t.data, bytes);
  const Record r = runner::PortTransferRecord(t);
  Record reply;
  std::vector<uint8_t> out;
  if (gWorld->server->Handle(r, {}, &reply, &out) != RunnerRequestServer::Answer::kReply) {
    gWorld->refused = true;
    return -1;
  }
  // A read copies back only after status 0, so a failed transfer leaves the caller's buffer
  // untouched. The status itself is returned either way.
  if (reply.Signed(0) == 0 && !t.write) std::memcpy(t.data, plane, bytes);
  return reply.Signed(0);
}
// Adapts the program's blur to the service signature. The fourth argument is ignored, and the
// samples are changed in place.
int32_t WorldBlur(uint16_t* samples, int32_t w, int32_t h, uint32_t, double radius) {
  return BlurFilterSamples(samples, w, h, radius);
}

// Connects the port tables to a PortsWorld through the suite services. A test calls a slot of the
// suite table, the slot calls a World function, and that function forwards to the engine or the
// request server. The world is built before SetUp and destroyed after TearDown.
class ChannelPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    gWorld = &world;
    // The fatal check stops the test before tables are built over a run that did not open.
    ASSERT_EQ(world.opened, 0);
    runner::SuiteServices s{};
    s.layerCount = &WorldLayerCount;
    s.describeLayer = &WorldDescribe;
    s.transferPort = &WorldTransfer;
    s.blur16 = &WorldBlur;
    // The services have to be installed before the first Rebuild, which needs the layer count and
    // descriptions they deliver.
    runner::SetSuiteServices(s);
    runner::InitFilterCallbackTables(&gPortsOwner);
    runner::FillTables(&record);
    Rebuild(true, false);
  }
  void TearDown() override {
    // Ports and layer descriptions are freed while the test's services are still installed, and
    // gWorld is cleared only after the defaults are back, so no installed function meets a null
    // world.
    runner::FreeHostPorts();
    runner::FreeLayerDescs();
    runner::SetSuiteServices(runner::DefaultSuiteServices());
    gWorld = nullptr;
  }
  // Describes the document again with the filtered layer fixed at kTarget. The bits per pixel
  // together with the depth choose the channels: 32 and 8 give red, green and blue, 16 and 8 give
  // a single gray, and 64 with 16 is the 16-bit form. Tests that need layer pointers from the new
  // description fetch them again through Layer.
  void Rebuild(bool transparency, bool selection, int32_t bitsPerPixel = 32, int32_t depth = 8) {
    runner::DocumentShape d;
    d.width = kW;
    d.height = kH;
    d.bitsPerPixel = bitsPerPixel;
    d.bitsPerChannel = depth;
    d.layerIndex = kTarget;
    d.transparencyFiltered = transparency;
    d.selection = selection;
    runner::RebuildDocumentDescription(d);
  }
  KvDocumentDesc* Doc() { return static_cast<KvDocumentDesc*>(record.documentInfo); }
  // Walks the linked list and returns null when it has fewer than i + 1 layers.
  KvLayerDesc* Layer(int i) {
    KvLayerDesc* l = Doc()->layersDescriptor;
    for (; l && i > 0; --i) l = l->next;
    return l;
  }
  // Casts a table entry to the procedure type the caller names. Nothing checks the match, so F
  // must be the type that belongs to the slot.
  template <typename F>
  F Slot(int slot) {
    return reinterpret_cast<F>(runner::ChannelPortsSuiteTable()->procs[slot]);
  }
  // Reads a rect into a tightly packed buffer. KvRect32 runs top, left, bottom, right, so {2, 3,
  // 6, 9} is 4 rows of 6 samples: at 8 bits the row step is 48 bits and the vector holds 25 bytes.
  // Tests that compare whole vectors must first drop the extra last byte.
  int32_t Read(void* port, const KvRect32& r, std::vector<uint8_t>* out, int32_t depth = 8,
               int32_t bitOffset = 0) {
    const int32_t sample = depth / 8;
    out->assign(static_cast<size_t>((r.right - r.left) * (r.bottom - r.top) * sample) + 1, 0);
    const KvPixelMemoryDesc m{out->data(), (r.right - r.left) * sample * 8, sample * 8, bitOffset,
                              depth};
    return Slot<KvPortReadProc>(kKvPortReadFromLevel)(port, 1, &r, &m);
  }
  // Takes bytes packed like those Read delivers, without the extra byte. The vector must hold at
  // least rows * columns * sample bytes, since only its address is passed on.
  int32_t Write(void* port, const KvRect32& r, std::vector<uint8_t>& bytes, int32_t depth = 8) {
    const int32_t sample = depth / 8;
    const KvPixelMemoryDesc m{bytes.data(), (r.right - r.left) * sample * 8, sample * 8, 0, depth};
    return Slot<KvPortWriteProc>(kKvPortWriteToBase)(port, &r, &m);
  }

  PortsWorld world;
  KvFilterRecord record{};
};

TEST_F(ChannelPorts, TheDescriptionListsEveryLayerWithWritableChannelsOnlyInTheFilteredOne) {
  KvDocumentDesc* d = Doc();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->minVersion, 0);
  EXPECT_EQ(d->maxVersion, 2);
  EXPECT_EQ(d->depth, 8);
  EXPECT_EQ(d->bounds.bottom, kH);
  EXPECT_EQ(d->bounds.right, kW);
  int count = 0;
  for (KvLayerDesc* l = d->layersDescriptor; l; l = l->next, ++count) {
    SCOPED_TRACE(count);
    // A layer's ID is its position in the list, which is why it can be compared with the running
    // count.
    EXPECT_EQ(l->layerID, count);
    EXPECT_EQ(l->isPixelBased, 1);
    EXPECT_EQ(l->layerMask, nullptr);
    const char* names[3] = {"Red", "Green", "Blue"};
    int c = 0;
    for (KvChannelDesc* ch = l->compositeChannelsList; ch; ch = ch->next, ++c) {
      ASSERT_LT(c, 3);
      EXPECT_STREQ(ch->name, names[c]);
      EXPECT_EQ(ch->channelType, c + 1);
      // The port handle is the channel description itself, so the tests pass description pointers
      // straight to the port procedures.
      EXPECT_EQ(ch->port, ch);
      EXPECT_EQ(ch->writePort != nullptr, count == kTarget);
      // The port ID packs the layer above the low byte and the channel into it: green of layer 1
      // is 0x101. Transparency takes 0xFE as its channel, so layer 2 has 0x2FE.
      EXPECT_EQ(static_cast<runner::CPSChannelDesc*>(ch)->portId,
                static_cast<uint32_t>(count) << 8 | static_cast<uint32_t>(c));
      EXPECT_EQ(ch->depth, 8);
      EXPECT_EQ(ch->tileSize.h, 256);
    }
    EXPECT_EQ(c, 3);
    ASSERT_NE(l->transparency, nullptr);
    EXPECT_STREQ(l->transparency->name, "Alpha");
    EXPECT_EQ(static_cast<runner::CPSChannelDesc*>(l->transparency)->portId,
              static_cast<uint32_t>(count) << 8 | 0xFEu);
  }
  EXPECT_EQ(count, 3);
  // The target entries point at the filtered layer's own descriptions; they are not separate
  // copies.
  EXPECT_EQ(d->targetCompositeChannels, Layer(kTarget)->compositeChannelsList);
  EXPECT_EQ(d->targetTransparency, Layer(kTarget)->transparency);
  ASSERT_NE(d->mergedTransparency, nullptr);
  EXPECT_EQ(d->mergedTransparency->writePort, nullptr);
  ASSERT_NE(d->mergedCompositeChannels, nullptr);
  EXPECT_STREQ(d->mergedCompositeChannels->name, "Red");
  EXPECT_EQ(d->mergedCompositeChannels->writePort, nullptr);
  // The merged image counts as layer -1: shifted up by 8 bits that is 0xFFFFFF00, and its third
  // channel, blue, adds 2.
  EXPECT_EQ(static_cast<runner::CPSChannelDesc*>(d->mergedCompositeChannels->next->next)->portId,
            0xFFFFFF02u);
  EXPECT_EQ(d->selection, nullptr);

  // With a selection and without the transparency; then neither: nothing is left over.
  Rebuild(false, true);
  ASSERT_NE(Doc()->selection, nullptr);
  EXPECT_STREQ(Doc()->selection->name, "Selection");
  EXPECT_EQ(Doc()->selection->channelType, 19);
  EXPECT_EQ(Doc()->targetTransparency, nullptr);
  EXPECT_EQ(Doc()->mergedTransparency, nullptr);
  Rebuild(false, false);
  EXPECT_EQ(Doc()->selection, nullptr);
  // A gray painting has one "Gray" channel a layer and one merged.
  Rebuild(false, false, 16, 8);
  EXPECT_STREQ(Layer(0)->compositeChannelsList->name, "Gray");
  EXPECT_EQ(Layer(0)->compositeChannelsList->next, nullptr);
  EXPECT_STREQ(Doc()->mergedCompositeChannels->name, "Gray");
}

std::u16string gLongName;
int32_t ThreeLayers() { return 3; }
int32_t OneLayer() { return 1; }
// Reports layer 1 with type 3 and the others with type 0, and gives layer 2 the long name. The
// name is a global because this is a plain function pointer too.
bool TextInTheMiddle(int32_t index, std::u16string* name, int32_t* type) {
  *type = index == 1 ? 3 : 0;
  *name = index == 2 ? gLongName : u"Layer";
  return true;
}

TEST_F(ChannelPorts, NamesTypesAndAFailedResize) {
  gLongName.assign(300, u'x');
  // The one character outside ASCII sits at the very end, past the point where the narrow name is
  // cut. The 254 characters checked below are therefore plain x, while the wide name must still
  // carry all 300 units.
  gLongName[299] = u'\u4E2D';
  runner::SuiteServices s{};
  s.layerCount = &ThreeLayers;
  s.describeLayer = &TextInTheMiddle;
  runner::SetSuiteServices(s);
  Rebuild(true, false);
  EXPECT_EQ(Layer(0)->isPixelBased, 1);
  EXPECT_EQ(Layer(1)->isPixelBased, 0) << "a text layer";
  const KvLayerDesc* named = Layer(2);
  EXPECT_EQ(std::strlen(named->name), 254u);
  std::u16string whole(reinterpret_cast<const char16_t*>(named->unicodeName));
  EXPECT_EQ(whole, gLongName);
  EXPECT_EQ(runner::LayerDescCount(), 3u);
  // Fewer layers: the surplus goes; a failed growth keeps what the list had.
  s.layerCount = &OneLayer;
  runner::SetSuiteServices(s);
  // With one layer the list ends at index 0, so the filtered layer's index 1 finds no entry and
  // the target pointers are left null.
  Rebuild(true, false);
  EXPECT_EQ(runner::LayerDescCount(), 1u);
  EXPECT_EQ(Doc()->targetTransparency, nullptr) << "the filtered layer is not in the list";
  s.layerCount = &ThreeLayers;
  // An allocator that fails every request makes the growth from one layer to three stop at once.
  // The list must still end properly after its first entry, which the null next checks.
  s.allocate = [](uint64_t) -> void* { return nullptr; };
  runner::SetSuiteServices(s);
  Rebuild(true, false);
  EXPECT_EQ(runner::LayerDescCount(), 1u);
  EXPECT_EQ(Layer(0)->next, nullptr);
}

TEST_F(ChannelPorts, PortAnswers) {
  void* other = Layer(0)->compositeChannelsList;
  void* mine = Layer(kTarget)->compositeChannelsList;
  int32_t depth = 0;
  // The second argument is the level: 0 is refused, and 1 is the level the other calls here use.
  EXPECT_EQ(Slot<KvPortDepthProc>(kKvPortGetDepth)(mine, 0, &depth), KV_ERR_BAD_POINTER);
  EXPECT_EQ(Slot<KvPortDepthProc>(kKvPortGetDepth)(mine, 1, &depth), 0);
  EXPECT_EQ(depth, 8);
  // The start value 9 is neither answer, so a 0 afterwards proves that the procedure wrote the
  // flag.
  uint8_t flag = 9;
  EXPECT_EQ(Slot<KvPortFlagProc>(kKvPortCanWrite)(other, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Slot<KvPortFlagProc>(kKvPortCanWrite)(mine, &flag), 0);
  EXPECT_EQ(flag, 1);
  // Starts as a non-zero rect for the same reason. A port that cannot be written succeeds and
  // reports a zero rect rather than an error.
  KvRect32 limit{1, 1, 1, 1};
  EXPECT_EQ(Slot<KvPortRectProc>(kKvPortGetWriteLimit)(other, 1, &limit), 0);
  EXPECT_EQ(limit.bottom, 0);
  EXPECT_EQ(limit.right, 0);
  EXPECT_EQ(Slot<KvPortRectProc>(kKvPortGetWriteLimit)(mine, 1, &limit), 0);
  EXPECT_EQ(limit.right, kW);
  // A pointer that is no port of the description is refused, never followed.
  runner::CPSChannelDesc stranger;
  EXPECT_EQ(Slot<KvPortDepthProc>(kKvPortGetDepth)(&stranger, 1, &depth), KV_ERR_BAD_POINTER);
  EXPECT_EQ(Slot<KvPortFlagProc>(kKvPortCanWrite)(nullptr, &flag), KV_ERR_BAD_POINTER);
  // These slots are filled with a procedure that answers "not implemented", so a plug-in calling
  // them gets an error code instead of jumping through a null entry.
  for (int slot : {19, 20, 21})
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void)>(runner::ChannelPortsSuiteTable()->procs[slot])(),
              KV_ERR_NOT_IMPLEMENTED);
  const void* suite = nullptr;
  // The suite is handed out for version 3 only on an exact request here; asking for 4 reports that
  // it is not found.
  EXPECT_EQ(record.sSPBasic->acquireSuite(KV_SUITE_CHANNEL_PORTS, 3, &suite), 0);
  EXPECT_EQ(suite, runner::ChannelPortsSuiteTable());
  EXPECT_EQ(record.sSPBasic->acquireSuite(KV_SUITE_CHANNEL_PORTS, 4, &suite),
            KV_ERR_SUITE_NOT_FOUND);

  std::vector<uint8_t> bytes;
  const KvRect32 r{2, 3, 6, 9};
  struct Case {
    const char* what;
    int32_t depth;
    int32_t offset;
    int32_t result;
  };
  // Each refused row differs from the plain read in one value. With depth 12, Read computes 12 / 8
  // = 1 byte per sample, so its buffer is sized for 8 bits.
  const Case cases[] = {
      {"a plain read", 8, 0, 0},
      {"a bit offset of 4", 8, 4, KV_ERR_BAD_POINTER},
      {"16 bits on an 8-bit layer", 16, 0, KV_ERR_BAD_POINTER},
      {"a depth of 12", 12, 0, KV_ERR_BAD_POINTER},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(other, r, &bytes, c.depth, c.offset), c.result) << c.what;

  // The plain read above was recorded, so the list is emptied before checking that the next two
  // reads leave no trace.
  world.transfers.clear();
  // A layer without transparency has no transparency to read; a channel past its channels
  // names no plane.
  Rebuild(false, false, 24, 8);
  EXPECT_EQ(Read(Layer(0)->transparency, r, &bytes), KV_ERR_BAD_POINTER);
  runner::CPSChannelDesc* blue =
      static_cast<runner::CPSChannelDesc*>(Layer(0)->compositeChannelsList->next->next);
  // The description is still a known port by address, so the refusal has to come from the ID that
  // was changed in it.
  blue->portId = 7;  // layer 0, channel 7
  EXPECT_EQ(Read(blue, r, &bytes), KV_ERR_BAD_POINTER);
  EXPECT_TRUE(world.transfers.empty()) << "neither reached the program";

  // Without an owner, the depth query that succeeded at the start of the test now reports that the
  // suite is not set up.
  runner::InitChannelPortSuite(nullptr);
  EXPECT_EQ(Slot<KvPortDepthProc>(kKvPortGetDepth)(mine, 1, &depth), KV_ERR_SUITE_NOT_SET_UP);
}

TEST_F(ChannelPorts, ReadsComeFromTheLayersAndWritesReachOnlyTheFilteredOne) {
  std::vector<uint8_t> bytes;
  const KvRect32 r{2, 3, 6, 9};  // rows 2-5, columns 3-8
  KvChannelDesc* green0 = Layer(0)->compositeChannelsList->next;
  ASSERT_EQ(Read(green0, r, &bytes), 0);
  // Mismatches are counted and checked once, so one wrong plane gives a single failure instead of
  // 24.
  size_t wrong = 0;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      wrong +=
          bytes[static_cast<size_t>(y * 6 + x)] != ((LayerColour(0, 3 + x, 2 + y) >> 8) & 255u);
  EXPECT_EQ(wrong, 0u);
  ASSERT_EQ(world.transfers.size(), 1u);
  EXPECT_EQ(world.transfers[0].layer, 0);
  EXPECT_EQ(world.transfers[0].plane, 1);
  EXPECT_FALSE(world.transfers[0].write);

  // The merged image: the painting as the renderer drew it.
  {
    // The merged image is what the renderer last drew.
    CKV3Renderer renderer;
    ASSERT_EQ(renderer.SetUp(), 0u);
    SetCanvasRenderer(&renderer);
    // The status is held until the renderer has been taken out again: the fatal assertion below
    // returns from the test, and the canvas would otherwise keep a pointer to a local object.
    const gCStatus rendered = world.painting.canvas.RenderAll(kRenderAllLayers, 0, 1);
    SetCanvasRenderer(nullptr);
    ASSERT_EQ(rendered, kStatusOk);
  }
  ASSERT_EQ(Read(Doc()->mergedCompositeChannels, r, &bytes), 0);
  EXPECT_EQ(world.transfers.back().layer, -1);
  CImage* shown = world.painting.canvas.GetCompositeImage();
  ASSERT_NE(shown, nullptr);
  uint32_t drawn;
  // The first byte read belongs to row 2, column 3, so the same pixel is taken from the composite,
  // whose red lies in bits 16-23.
  std::memcpy(&drawn, shown->GetPixels() + 2 * shown->GetStride() + 3 * 4, 4);
  EXPECT_EQ(bytes[0], (drawn >> 16) & 255u) << "the red of the drawn painting";
  EXPECT_NE(bytes[0], 0);

  // The filtered layer's red channel is written into the run's working copy.
  std::vector<uint8_t> ones(24, 0x11);
  ASSERT_EQ(Write(Layer(kTarget)->compositeChannelsList, r, ones), 0);
  // Column 3 is the first one written. Column 9 is the rect's exclusive right edge and keeps layer
  // 1's red, 9 * 6 + 40 = 94. The working copy has red in the lowest byte, LayerColour in bits
  // 16-23, hence the different shifts.
  EXPECT_EQ(world.Working(3, 2) & 0xFFu, 0x11u);
  EXPECT_EQ(world.Working(9, 2) & 0xFFu, LayerColour(kTarget, 9, 2) >> 16 & 255u);
  // Another layer's port, the merged image's: refused before they reach the program.
  const size_t asked = world.transfers.size();
  ASSERT_EQ(Read(green0, r, &bytes), 0);
  const std::vector<uint8_t> layer0 = bytes;
  EXPECT_EQ(Write(green0, r, ones), KV_ERR_BAD_POINTER);
  EXPECT_EQ(Write(Doc()->mergedCompositeChannels, r, ones), KV_ERR_BAD_POINTER);
  // The one added transfer is the read of layer 0 just above; the two refused writes add none.
  EXPECT_EQ(world.transfers.size(), asked + 1);
  ASSERT_EQ(Read(green0, r, &bytes), 0);
  EXPECT_EQ(bytes, layer0);
  EXPECT_FALSE(world.refused);

  // The record's procedures: the same read, the rect handed back; the write port is its read
  // port.
  KvRect32 wrote{};
  // Equal source and destination rects mean a scale of 1, so this read has to match the unscaled
  // one.
  const KvScaling same{r, r};
  const KvPixelMemoryDesc m{bytes.data(), 6 * 8, 8, 0, 8};
  auto read = reinterpret_cast<KvReadPixelsProc>(record.channelPortProcs->procs[0]);
  EXPECT_EQ(read(green0, &same, &r, &m, &wrote), 0);
  EXPECT_EQ(wrote.right, 9);
  // These record procedures answer a null argument with -50, unlike the suite's slots, which
  // answer KV_ERR_BAD_POINTER.
  EXPECT_EQ(read(green0, &same, &r, nullptr, &wrote), -50);
  void* readPort = nullptr;
  auto forWrite = reinterpret_cast<KvReadPortForWritePortProc>(record.channelPortProcs->procs[2]);
  EXPECT_EQ(forWrite(&readPort, green0), 0);
  EXPECT_EQ(readPort, green0);
  EXPECT_EQ(forWrite(nullptr, green0), -50);
}

TEST_F(ChannelPorts, HostPortsKeepTheirPixelsAndSlots) {
  auto make = Slot<KvPortNewProc>(kKvPortNew);
  auto dispose = Slot<KvPortDisposeProc>(kKvPortDispose);
  void* port = nullptr;
  const KvRect32 tenByTen{0, 0, 10, 10};
  ASSERT_EQ(make(&port, &tenByTen, 8, nullptr), 0);
  auto* desc = static_cast<runner::CPSChannelDesc*>(port);
  // Host ports have IDs from 0xFFFFFE00 upwards with the slot number in the low byte: the first
  // gets slot 0, the second 0xFFFFFE01.
  EXPECT_EQ(desc->portId, 0xFFFFFE00u);
  EXPECT_STREQ(desc->name, "Custom");
  // A failed creation clears the caller's pointer, so the first port is put back from desc two
  // lines on.
  EXPECT_EQ(make(&port, &tenByTen, 12, nullptr), -148);
  EXPECT_EQ(port, nullptr);
  port = desc;
  // Written at (5, 5)-(15, 15): the 5 x 5 overlap is kept.
  const KvRect32 shifted{5, 5, 15, 15};
  std::vector<uint8_t> fill(100);
  // The values run from 1 to 100, so a 0 read back can only be a sample that was not written.
  for (size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(Write(port, shifted, fill), 0);
  std::vector<uint8_t> back;
  ASSERT_EQ(Read(port, tenByTen, &back), 0);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // Row and column 5 of the port are the origin of the written block, whose rows are 10 wide:
      // (5, 5) gives 1 and (9, 9) gives 4 * 10 + 4 + 1 = 45.
      const uint8_t want = x >= 5 && y >= 5 ? static_cast<uint8_t>((y - 5) * 10 + (x - 5) + 1) : 0;
      EXPECT_EQ(back[static_cast<size_t>(y * 10 + x)], want) << x << "," << y;
    }
  EXPECT_TRUE(world.transfers.empty()) << "a host port never asks the program";

  void* second = nullptr;
  ASSERT_EQ(make(&second, &tenByTen, 16, nullptr), 0);
  EXPECT_EQ(static_cast<runner::CPSChannelDesc*>(second)->portId, 0xFFFFFE01u);
  // Disposing clears the variable it is given, so the old handle is kept aside for the second
  // attempt.
  void* copy = port;
  EXPECT_EQ(dispose(&port), 0);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(runner::HostPortSlots(), 1u);
  port = copy;  // a second time: the list stays, the pointer is cleared
  EXPECT_EQ(dispose(&port), 0);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(runner::HostPortSlots(), 1u);
  EXPECT_EQ(dispose(nullptr), KV_ERR_BAD_POINTER);
  void* reused = nullptr;
  ASSERT_EQ(make(&reused, &tenByTen, 8, nullptr), 0);
  EXPECT_EQ(static_cast<runner::CPSChannelDesc*>(reused)->portId, 0xFFFFFE00u) << "the free slot";
}

// The rule as written, in doubles: the blend toward b by f over the 8-bit fraction.
double ReferenceToward(double a, double b, uint32_t f) {
  // Works on the distance between the two values rather than on a signed difference, so going down
  // rounds exactly like going up. From 10 toward 250 with f = 128 the step is (240 * 128 + 127) /
  // 256 = 120.5, cut to 120, giving 130. Adding 127 instead of 128 makes an exact half round down.
  if (b >= a) return a + std::floor(((b - a) * f + 127) / 256);
  return a - std::floor(((a - b) * f + 127) / 256);
}

TEST(ChannelPortSampling, BilinearSamplesMatchTheRuleIncludingTheBorders) {
  runner::PortBuffer b;
  b.width = 5;
  b.height = 4;
  b.sampleBytes = 1;
  b.rowBytes = 5;
  // The rect is top, left, bottom, right, so 4 comes before 5 although the buffer is 5 wide and 4
  // high.
  b.valid = KvRect32{0, 0, 4, 5};
  b.bytes.resize(20);
  for (size_t i = 0; i < 20; ++i) b.bytes[i] = static_cast<uint8_t>((i * 53 + 17) % 256);
  // Samples outside the buffer count as 0, so the image fades to zero across its border instead of
  // repeating the edge pixel.
  auto at = [&](int32_t x, int32_t y) -> double {
    if (x < 0 || y < 0 || x >= 5 || y >= 4) return 0;
    return b.bytes[static_cast<size_t>(y * 5 + x)];
  };
  size_t wrong = 0;
  // Positions are 16.16 fixed point and start two pixels before the buffer and end past it. The
  // steps 21845 and 13107 are a little short of a third and a fifth of a pixel, so the fractions
  // drift from one pixel to the next.
  for (int32_t y = -2 * 65536; y <= 5 * 65536; y += 65536 / 3)
    for (int32_t x = -2 * 65536; x <= 6 * 65536; x += 65536 / 5) {
      // Floor is needed for positions left of the buffer: -32768 is -0.5 and belongs to cell -1
      // with fraction 128 of 256, whereas integer division would give cell 0.
      const int32_t ix = static_cast<int32_t>(std::floor(x / 65536.0));
      const int32_t iy = static_cast<int32_t>(std::floor(y / 65536.0));
      const uint32_t fx = static_cast<uint32_t>(x - ix * 65536) >> 8;
      const uint32_t fy = static_cast<uint32_t>(y - iy * 65536) >> 8;
      double want = 0;
      // Cell -1 still counts because its right or lower neighbour is the first column or row. The
      // last column and row likewise blend with the zeros beyond them.
      if (ix >= -1 && iy >= -1 && ix < 5 && iy < 4) {
        const double top = ReferenceToward(at(ix, iy), at(ix + 1, iy), fx);
        const double bottom = ReferenceToward(at(ix, iy + 1), at(ix + 1, iy + 1), fx);
        want = ReferenceToward(top, bottom, fy);
      }
      if (runner::SampleBilinear(b, x, y) != static_cast<uint32_t>(want)) {
        ++wrong;
        ADD_FAILURE() << x / 65536.0 << "," << y / 65536.0;
      }
    }
  EXPECT_EQ(wrong, 0u);
  struct Conversion {
    uint32_t in;
    uint32_t to16;
  };
  // The 16-bit scale ends at 32768, not 65535: 128 * 32768 / 255 = 16448.25 becomes 16448. On the
  // way back 16384 * 255 / 32768 is exactly 127.5 and must give 127.
  for (const Conversion& c : {Conversion{0, 0}, Conversion{255, 32768}, Conversion{128, 16448}})
    EXPECT_EQ(runner::Sample16From8(c.in), c.to16);
  for (const Conversion& c : {Conversion{0, 0}, Conversion{255, 32768}, Conversion{127, 16384}})
    EXPECT_EQ(runner::Sample8From16(c.to16), c.in);
  struct Blend {
    uint32_t m;
    uint32_t out8;
    uint32_t out16;
  };
  // From 10 toward 250 (and 1000 toward 31000) by the mask: 128 is t = 129 of 256.
  for (const Blend& c : {Blend{0, 10, 1000 + 30000 / 256},
                         Blend{128, 131, 1000 + 30000 * 129 / 256}, Blend{255, 250, 31000}}) {
    EXPECT_EQ(runner::MaskedBlend8(10, 250, c.m), c.out8) << c.m;
    // The two depths treat mask 0 differently: the 8-bit blend stays at 10, while the 16-bit one
    // moves by one 256th, 1000 + 117 = 1117. With mask 255 both arrive exactly at the second
    // value.
    EXPECT_EQ(runner::MaskedBlend16(1000, 31000, c.m), c.out16) << c.m;
  }
}

}  // namespace channelportstest

namespace channelportstest {

int32_t gOperationCalls = 0;
void* gOperationData = nullptr;
// Returns 42 only when the rect reaches the painting's right edge, so that result shows both that
// the operation ran and that it was given a full-width rect.
int32_t RecordingOperation(void*, void*, void*, void*, const KvRect32* rect, void* data) {
  ++gOperationCalls;
  gOperationData = data;
  return rect && rect->right == kW ? 42 : -1;
}

// Adds short forms for creating host ports and applying operations. The ports it makes are
// released by the inherited TearDown.
class ChannelOperations : public ChannelPorts {
 protected:
  // The default rect is 8 rows by 12 columns, hence the 96 samples in the tests below. The check
  // is non-fatal because a function returning a value cannot use a fatal one.
  void* Port(int32_t depth, const KvRect32& r = KvRect32{0, 0, 8, 12}) {
    void* port = nullptr;
    EXPECT_EQ(Slot<KvPortNewProc>(kKvPortNew)(&port, &r, depth, nullptr), 0);
    return port;
  }
  int32_t Apply(const char* name, void* in, void* out, void* mask, void* params,
                const KvRect32* r) {
    return Slot<KvApplyOperationProc>(kKvPortApplyOperation)(name, in, out, mask, params, r);
  }
};

TEST_F(ChannelOperations, SupportedNamesFoldAsciiCaseOnly) {
  auto supports = Slot<KvSupportsOperationProc>(kKvPortSupportsOperation);
  struct Case {
    const char* name;
    uint8_t supported;
  };
  const Case cases[] = {
      {"Photoshop Copy Pixels", 1},    {"photoshop copy pixels", 1},
      {"Photoshop Copy Pixels ", 0},   {"Photoshop Gaussian Blur Filter", 1},
      {"PHOTOSHOP MEDIAN FILTER", 1},  {"Photoshop Set Pixels", 1},
      {"Photoshop Minimum Filter", 1}, {"Photoshop Maximum Filter", 1},
      {"Photoshop Unsharp Mask", 0},   {"", 0},
  };
  // The query succeeds for unknown names as well; the answer is in the flag, which starts at 7 so
  // that an unwritten one would show. One trailing space is enough to make a name unknown.
  for (const Case& c : cases) {
    uint8_t flag = 7;
    EXPECT_EQ(supports(c.name, &flag), 0) << c.name;
    EXPECT_EQ(flag, c.supported) << c.name;
  }
  uint8_t flag = 0;
  EXPECT_EQ(supports(nullptr, &flag), KV_ERR_BAD_POINTER);
  EXPECT_EQ(supports("Photoshop Copy Pixels", nullptr), KV_ERR_BAD_POINTER);
}

TEST_F(ChannelOperations, CopyingKindsSetPixelsAndUnknownNames) {
  void* in = Port(8);
  void* out = Port(8);
  const KvRect32 r{0, 0, 8, 12};
  std::vector<uint8_t> fill(96);
  for (size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<uint8_t>(i * 3);
  ASSERT_EQ(Write(in, r, fill), 0);
  std::vector<uint8_t> got;
  for (const char* name : {"Photoshop Minimum Filter", "photoshop copy pixels",
                           "Photoshop Median Filter", "Photoshop Maximum Filter"}) {
    std::vector<uint8_t> zero(96, 0);
    // The output is cleared before each operation, so a match cannot be left over from the
    // previous name.
    ASSERT_EQ(Write(out, r, zero), 0);
    EXPECT_EQ(Apply(name, in, out, nullptr, nullptr, &r), 0) << name;
    ASSERT_EQ(Read(out, r, &got), 0);
    got.pop_back();
    EXPECT_EQ(got, fill) << name << " copies the input";
  }
  // An 8-bit port takes the lowest byte of the value, 0xAB; the 16-bit port further down takes
  // 0x34AB.
  uint32_t value = 0x1234ABu;
  EXPECT_EQ(Apply("Photoshop Set Pixels", in, out, nullptr, &value, &r), 0);
  ASSERT_EQ(Read(out, r, &got), 0);
  EXPECT_EQ(got[0], 0xAB);
  EXPECT_EQ(got[95], 0xAB);
  // Result 6 covers both a missing parameter that the operation needs and a name that is not
  // known.
  EXPECT_EQ(Apply("Photoshop Set Pixels", in, out, nullptr, nullptr, &r), 6);
  EXPECT_EQ(Apply("Photoshop Gaussian Blur Filter", in, out, nullptr, nullptr, &r), 6);
  EXPECT_EQ(Apply("Photoshop Unsharp Mask", in, out, nullptr, &value, &r), 6);
  EXPECT_EQ(Apply(nullptr, in, out, nullptr, &value, &r), KV_ERR_BAD_POINTER);
  EXPECT_EQ(Apply("Photoshop Copy Pixels", nullptr, out, nullptr, nullptr, &r), 0);
  const KvRect32 empty{3, 3, 3, 9};
  // An empty rect succeeds even with an unknown name, so it is settled before the name can be
  // refused.
  EXPECT_EQ(Apply("Photoshop Unsharp Mask", in, out, nullptr, nullptr, &empty), 0);

  // 16 bits: the low 16 bits of the value.
  Rebuild(true, false, 64, 16);
  void* in16 = Port(16);
  void* out16 = Port(16);
  EXPECT_EQ(Apply("Photoshop Set Pixels", in16, out16, nullptr, &value, &r), 0);
  std::vector<uint8_t> wide;
  ASSERT_EQ(Read(out16, r, &wide, 16), 0);
  EXPECT_EQ(wide[0] | wide[1] << 8, 0x34AB);
}

TEST_F(ChannelOperations, TheMaskBlendsTheResultIntoTheOutput) {
  void* in = Port(8);
  void* out = Port(8);
  void* mask = Port(8);
  const KvRect32 r{0, 0, 8, 12};
  std::vector<uint8_t> ins(96, 250), outs(96, 10), masks(96, 0);
  // The mask repeats 0, 128, 255, so the first three samples show the output kept, blended and
  // replaced. The middle one is 10 + (240 * 129 + 127) / 256 = 131.
  for (size_t i = 0; i < masks.size(); ++i) masks[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255;
  ASSERT_EQ(Write(in, r, ins), 0);
  ASSERT_EQ(Write(out, r, outs), 0);
  ASSERT_EQ(Write(mask, r, masks), 0);
  ASSERT_EQ(Apply("Photoshop Copy Pixels", in, out, mask, nullptr, &r), 0);
  std::vector<uint8_t> got;
  ASSERT_EQ(Read(out, r, &got), 0);
  EXPECT_EQ(got[0], 10);
  EXPECT_EQ(got[1], 131);
  EXPECT_EQ(got[2], 250);
}

TEST_F(ChannelOperations, TheBlurIsTheProgramsSixteenBitBlur) {
  for (const int32_t depth : {8, 16}) {
    SCOPED_TRACE(depth);
    // The document is switched to 16 bits before the 16-bit ports are created and used.
    if (depth == 16) Rebuild(true, false, 64, 16);
    const KvRect32 r{0, 0, 8, 12};
    void* in = Port(depth);
    void* out = Port(depth);
    const size_t sample = static_cast<size_t>(depth / 8);
    std::vector<uint8_t> fill(96 * sample, 0);
    std::vector<uint16_t> expect(96, 0);
    for (size_t i = 0; i < 96; ++i) {
      // Lights two opposite quadrants of the 12 x 8 block, split after column 5 and row 3, so the
      // blur meets edges in both directions.
      const uint32_t v = (i % 12 > 5) != (i / 12 > 3) ? (depth == 8 ? 255u : 32768u) : 0u;
      std::memcpy(fill.data() + i * sample, &v, sample);
      // The expected samples pass through the same 16-bit blur: 8-bit values are widened by 257,
      // turning 255 into 65535, and narrowed again by a shift of 8. 16-bit values go in unchanged.
      expect[i] = static_cast<uint16_t>(depth == 8 ? v * 257u : v);
    }
    ASSERT_EQ(Write(in, r, fill, depth), 0);
    // The operation reads its radius as 16.16 fixed point: 98304 / 65536 = 1.5, the value given to
    // the direct call below.
    const int32_t radius = 3 << 15;  // 1.5
    ASSERT_EQ(Apply("Photoshop Gaussian Blur Filter", in, out, nullptr,
                    const_cast<int32_t*>(&radius), &r),
              0);
    ASSERT_EQ(BlurFilterSamples(expect.data(), 12, 8, 1.5), 0);
    std::vector<uint8_t> got;
    ASSERT_EQ(Read(out, r, &got, depth), 0);
    size_t wrong = 0, changed = 0;
    for (size_t i = 0; i < 96; ++i) {
      uint32_t v = 0;
      std::memcpy(&v, got.data() + i * sample, sample);
      const uint32_t want = depth == 8 ? expect[i] >> 8 : expect[i];
      wrong += v != want;
      uint32_t before = 0;
      std::memcpy(&before, fill.data() + i * sample, sample);
      // Counting samples that differ from the input rules out an operation that merely copied
      // them.
      changed += v != before;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(changed, 10u) << "the blur did something";
  }
}

TEST_F(ChannelOperations, ARegisteredOperationIsCalledWithItsDataUntilUnregistered) {
  auto reg = Slot<KvRegisterOperationProc>(kKvPortRegisterOperation);
  auto unreg = Slot<KvUnregisterOperationProc>(kKvPortUnregisterOperation);
  auto supports = Slot<KvSupportsOperationProc>(kKvPortSupportsOperation);
  int data = 5;
  // The counter is a global, so it is reset before the count of exactly one call is checked.
  gOperationCalls = 0;
  ASSERT_EQ(reg("Kolvane Test Operation", &RecordingOperation, &data), 0);
  uint8_t flag = 0;
  EXPECT_EQ(supports("Kolvane Test Operation", &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(supports("kolvane test operation", &flag), 0);
  EXPECT_EQ(flag, 0) << "registered names match exactly";
  // Without a rect the whole painting is meant.
  EXPECT_EQ(Apply("Kolvane Test Operation", nullptr, nullptr, nullptr, nullptr, nullptr), 42);
  EXPECT_EQ(gOperationCalls, 1);
  EXPECT_EQ(gOperationData, &data);
  void* handed = nullptr;
  // Unregistering hands the data pointer back to the caller. Doing it again still succeeds but
  // delivers nothing, so handed stays null.
  EXPECT_EQ(unreg("Kolvane Test Operation", &handed), 0);
  EXPECT_EQ(handed, &data);
  EXPECT_EQ(supports("Kolvane Test Operation", &flag), 0);
  EXPECT_EQ(flag, 0);
  handed = nullptr;
  EXPECT_EQ(unreg("Kolvane Test Operation", &handed), 0);
  EXPECT_EQ(handed, nullptr);
  EXPECT_EQ(reg(nullptr, &RecordingOperation, &data), KV_ERR_BAD_POINTER);
  EXPECT_EQ(reg("x", nullptr, &data), KV_ERR_BAD_POINTER);
  EXPECT_EQ(unreg("x", nullptr), KV_ERR_BAD_POINTER);
}

TEST_F(ChannelOperations, AHostPortReadAtItsOwnSizeCopiesAndAtTwiceItResamples) {
  const KvRect32 r{0, 0, 4, 4};
  void* port = Port(8, r);
  std::vector<uint8_t> fill(16);
  for (size_t i = 0; i < 16; ++i) fill[i] = static_cast<uint8_t>(i * 16);
  ASSERT_EQ(Write(port, r, fill), 0);
  std::vector<uint8_t> got;
  ASSERT_EQ(Read(port, r, &got), 0);
  got.pop_back();
  EXPECT_EQ(got, fill);
  // Scaled reads name the source rect by the scaling: twice the size reads the whole port.
  const KvRect32 big{0, 0, 8, 8};
  const KvScaling scaling{r, big};
  std::vector<uint8_t> twice(64, 0);
  const KvPixelMemoryDesc m{twice.data(), 8 * 8, 8, 0, 8};
  // The destination has rows of 8 samples, so the copied 4 x 4 block is found at y * 8 + x, not
  // packed.
  ASSERT_EQ(Slot<KvPortReadScaledProc>(kKvPortReadScaled)(port, &big, &scaling, &m), 0);
  // The rect (0, 0, 8, 8) scaled by 1/2 is the port itself; its buffer is 4 x 4, so the rect
  // clips to 4 x 4 as well and the read copies.
  for (size_t y = 0; y < 4; ++y)
    for (size_t x = 0; x < 4; ++x) EXPECT_EQ(twice[y * 8 + x], fill[y * 4 + x]);
}

}  // namespace channelportstest

namespace channelportstest {

TEST_F(ChannelOperations, ReadingAHostPortIntoTwiceTheSizeEasesItsBilinearSamples) {
  const KvRect32 r{0, 0, 16, 16};
  void* port = Port(8, r);
  const KvRect32 corner{0, 0, 8, 8};
  std::vector<uint8_t> fill(64);
  // The largest value is 7 * 30 + 7 * 4 = 238, so nothing wraps, and the different steps along
  // rows and columns reveal swapped axes.
  for (size_t i = 0; i < 64; ++i) fill[i] = static_cast<uint8_t>((i % 8) * 30 + (i / 8) * 4);
  ASSERT_EQ(Write(port, corner, fill), 0);
  // The source is the 8 x 8 corner, the destination the whole 16 x 16.
  const KvScaling scaling{corner, r};
  std::vector<uint8_t> got(256, 0);
  const KvPixelMemoryDesc m{got.data(), 16 * 8, 8, 0, 8};
  ASSERT_EQ(Slot<KvPortReadScaledProc>(kKvPortReadScaled)(port, &r, &scaling, &m), 0);
  // The reference ends at the 8 x 8 source rect although the port is 16 x 16: samples past the
  // corner count as 0.
  auto at = [&](int64_t x, int64_t y) -> double {
    if (x < 0 || y < 0 || x >= 8 || y >= 8) return 0;
    return fill[static_cast<size_t>(y * 8 + x)];
  };
  // Eases the fraction by f * f * (3 - 2f) in 16.16, cutting after each step. A fraction of 16384
  // (0.25) becomes 4096 * 81920 / 32768 = 10240, about 0.156, while 0 and 32768 stay where they
  // are. Floor keeps negative positions in the right cell.
  auto eased = [](int64_t p) {
    const int64_t whole = static_cast<int64_t>(std::floor(p / 65536.0)) * 65536;
    const double f = static_cast<double>(p - whole);
    const double e = std::floor(std::floor(f * f / 65536) * (98304 - f) / 32768);
    return whole + static_cast<int64_t>(e);
  };
  size_t wrong = 0;
  const int64_t step = 8 * 65536 / 16;
  for (int64_t y = 0; y < 16; ++y)
    for (int64_t x = 0; x < 16; ++x) {
      // Sampling starts half a pixel before the source and advances by 32768, half a source pixel.
      // Destination columns 0, 1 and 2 thus look at -0.5, 0 and 0.5.
      const int64_t px = eased(-32768 + x * step), py = eased(-32768 + y * step);
      const int64_t ix = static_cast<int64_t>(std::floor(px / 65536.0));
      const int64_t iy = static_cast<int64_t>(std::floor(py / 65536.0));
      const uint32_t fx = static_cast<uint32_t>((px - ix * 65536) >> 8);
      const uint32_t fy = static_cast<uint32_t>((py - iy * 65536) >> 8);
      const double top = ReferenceToward(at(ix, iy), at(ix + 1, iy), fx);
      const double bottom = ReferenceToward(at(ix, iy + 1), at(ix + 1, iy + 1), fx);
      const double want = ReferenceToward(top, bottom, fy);
      if (got[static_cast<size_t>(y * 16 + x)] != static_cast<uint8_t>(want)) ++wrong;
    }
  EXPECT_EQ(wrong, 0u);
  // Row 1 lies exactly on source row 0. Column 1 takes the source sample 0, and column 2 lies
  // halfway toward 30 and gives (30 * 128 + 127) / 256, cut to 15.
  EXPECT_NE(got[17], got[18]) << "neighbours differ: it sampled, not copied";
}

}  // namespace channelportstest
