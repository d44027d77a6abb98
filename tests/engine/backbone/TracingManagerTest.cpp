// The tracing image in the engine: its messages through the engine's chain, loading, sampling
// and picking colours, the tools' samples, the transform overlay and its script line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "TracingTestSupport.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ScopedAllocFailure.h"

namespace trace60test {
namespace {

using namespace tracingmsg;

// An engine host that notes the interface commands it is asked to run.
class CommandHost final : public EngineHost {
 public:
  gCStatus HandleCommand(uint32_t command, uint64_t a, uint64_t b) override {
    // Noted before anything is forwarded, so a command shows up here even if its load fails.
    commands.push_back(command);
    // The interface loads from the open file as the command does.
    // The open file is the command's parameter; the engine sends it without a sender.
    if (command == CID_LoadTraceImageFromStream && a != 0 && b == 0)
      loaded = ForwardToEngineTarget(reinterpret_cast<gCStream*>(static_cast<uintptr_t>(a)));
    // The command itself succeeds whatever the load answers; that answer is kept in `loaded`.
    return kStatusOk;
  }
  static int64_t ForwardToEngineTarget(gCStream* stream) {
    gCCmdTarget* engine = GetEngineCommandTarget();
    // Sends the stream down the same message path a test's Send uses. Without an engine target it
    // gives -1, the same value `loaded` starts with.
    return engine ? engine->HandleMessage(kLoadFromStream, 0, Ptr(stream), 1) : -1;
  }
  std::vector<uint32_t> commands;
  // The start value differs from kStatusOk, so a 0 found here proves that a load ran and
  // succeeded.
  int64_t loaded = -1;
};

// Adds the image codec tables and a temporary folder to the shared stand. The codecs are needed
// both to encode the PNGs the tests make and to decode them again in the engine.
class TracingManagerTest : public TracingStand {
 protected:
  // A PNG of the pattern in a memory stream, at its start.
  static void PngOf(int32_t w, int32_t h, gCMemFile* stream) {
    std::unique_ptr<CImage> image(PatternImage(w, h));
    // A failed ASSERT returns from this helper only, not from the test that called it, so the test
    // goes on with whatever the stream holds.
    ASSERT_EQ(SaveImageAs(stream, image.get(), gCString(u"PNG"), DefaultImageSaveParams), 0u);
    ASSERT_EQ(stream->Rewind(), kStatusOk);
  }
  void SetUp() override {
    TracingStand::SetUp();
    // The application is up: the codec tables for the image files.
    InstallImageCodecs();
    // Tables left by an earlier test are dropped first, so the enumeration fills them from the
    // provider just installed.
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    // mkdtemp writes the folder's name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/trace60_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code form does not throw, so a folder that cannot be removed does not keep the
    // codec tables and the stand from being taken down.
    std::filesystem::remove_all(folder_, ignored);
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
    TracingStand::TearDown();
  }
  std::string TempPath(const char* name) const { return folder_ + "/" + name; }
  static gCString Utf8(const std::string& text) {
    gCString out;
    EXPECT_EQ(out.AssignUtf8(text.c_str()), kStatusOk);
    return out;
  }
  std::string folder_;
};

TEST_F(TracingManagerTest, SettingsTravelThroughTheEngineAndRefuseWhatIsNoNumber) {
  MakePainting(64, 48);
  // Cleared so that the 1 checked below can only come from the setting sent next.
  engine->GetProjectInfo().modified = 0;
  int32_t mode = 3;
  EXPECT_EQ(Send(kScaleMode, Ptr(&mode)), 0);
  EXPECT_EQ(Tracing().GetDefinition().scaleMode, 3);
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u) << "a setting marks the painting changed";
  EXPECT_TRUE(UiSaw(kScaleMode));

  struct Case {
    uint32_t id;
    float value;
    gCStatus answer;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The refused values come before the accepted ones, so the checks after the loop see 0.25, 4.0
  // and 9.5 as the last values stored.
  for (const Case& c :
       {Case{kOpacity, nan, kStatusBadParameter}, Case{kScale, inf, kStatusBadParameter},
        Case{kValue4, -inf, kStatusBadParameter}, Case{kOpacity, 0.25f, kStatusOk},
        Case{kScale, 4.0f, kStatusOk}, Case{kValue4, 9.5f, kStatusOk}}) {
    // Reset in each round, because an accepted value leaves the mark set and would hide whether
    // the next one sets it.
    engine->GetProjectInfo().modified = 0;
    float v = c.value;
    EXPECT_EQ(Send(c.id, Ptr(&v)), static_cast<int64_t>(c.answer)) << std::hex << c.id;
    EXPECT_EQ(engine->GetProjectInfo().modified, c.answer == kStatusOk ? 1u : 0u);
    float back = -1.0f;
    // A last argument of 0 turns the message from a set into a get that writes through the
    // pointer. That the result is finite shows a refused NaN or infinity was not stored before the
    // error came back.
    EXPECT_EQ(Send(c.id, Ptr(&back), 0), 0);
    if (c.answer != kStatusOk) {
      EXPECT_TRUE(std::isfinite(back)) << "the refused value is not kept";
    }
  }
  EXPECT_EQ(Tracing().GetDefinition().opacity, 0.25f);
  EXPECT_EQ(Tracing().GetDefinition().scale, 4.0f);
  EXPECT_EQ(Tracing().GetDefinition().value4, 9.5f);
  mode = 7;
  EXPECT_EQ(Send(kScaleMode, Ptr(&mode)), static_cast<int64_t>(kStatusBadParameter));
  // Still the 3 set at the start: 7 is outside the modes 0 to 4 and leaves the field alone.
  EXPECT_EQ(Tracing().GetDefinition().scaleMode, 3);

  IPoint offset{12, -4};
  EXPECT_EQ(Send(kOffset, Ptr(&offset)), 0);
  gCString path(u"/x/tracing.png");
  EXPECT_EQ(Send(kPath, Ptr(&path)), 0);
  int32_t autoTrace = 0;
  EXPECT_EQ(Send(kAutoTrace, Ptr(&autoTrace)), 0);
  CTracingImageDef copy;
  // One get copies the whole definition, so the offset, path and auto trace set by separate
  // messages are checked together.
  EXPECT_EQ(Send(kDefinition, Ptr(&copy), 0), 0);
  EXPECT_EQ(copy.offset.x, 12);
  EXPECT_EQ(copy.offset.y, -4);
  EXPECT_EQ(copy.autoTrace, 0);
  EXPECT_TRUE(copy.path == u"/x/tracing.png");
}

TEST_F(TracingManagerTest, VisibilityTogglesThroughTheEngine) {
  MakePainting(64, 48);
  EXPECT_EQ(Send(kShown, 0, 0), 0) << "hidden at first";
  EXPECT_EQ(Send(kShown, 1), 0);
  EXPECT_EQ(Send(kShown, 0, 0), 1);
  // MakePainting and the two sets above also log messages, and the count below must cover the
  // toggle alone.
  log.clear();
  // 2 toggles by a new message to the engine, which every listener hears with the new state.
  EXPECT_EQ(Send(kShown, 2), static_cast<int64_t>(kStatusHandled));
  EXPECT_EQ(Tracing().GetDefinition().visible, 0);
  int32_t toUi = 0;
  for (const backbonetest::Seen& s : log) {
    if (s.who != "ui" || s.id != kShown) continue;
    ++toUi;
    EXPECT_EQ(s.b, 0u) << "the interface hears the new state, not the toggle";
  }
  // Exactly one: the toggle request must not reach the interface as well as the new state it leads
  // to.
  EXPECT_EQ(toUi, 1);
  EXPECT_EQ(Send(kShown, 2), static_cast<int64_t>(kStatusHandled));
  EXPECT_EQ(Send(kShown, 0, 0), 1);
  // The painting reader hands its stored value by pointer.
  int32_t stored = 0;
  // Here the argument is the address of a 0, not the 0 itself. An address taken for the flag would
  // be nonzero and leave the image visible.
  EXPECT_EQ(Send(kShown, Ptr(&stored), 1, 0), 0);
  EXPECT_EQ(Tracing().GetDefinition().visible, 0);
}

TEST_F(TracingManagerTest, ImagesLoadFromStreamsAndFailuresLoseNothing) {
  MakePainting(64, 48);
  gCMemFile png;
  PngOf(20, 10, &png);
  // Only messages from the load itself may satisfy the UiSaw check below.
  log.clear();
  EXPECT_EQ(Send(kLoadFromStream, Ptr(&png)), 0);
  ASSERT_NE(Tracing().GetImage(), nullptr);
  EXPECT_EQ(Tracing().GetImage()->GetWidth(), 20);
  EXPECT_TRUE(UiSaw(kSetImage)) << "the image was handed over through the engine";
  CImage* shown = nullptr;
  // The get answers twice, as its return value and through the pointer, and both must name the
  // image the manager holds.
  EXPECT_EQ(Send(kImage, Ptr(&shown), 0), static_cast<int64_t>(Ptr(Tracing().GetImage())));
  EXPECT_EQ(shown, Tracing().GetImage());

  // Bytes that are no image, no stream, and no memory: the shown image stays.
  CImage* before = Tracing().GetImage();
  gCMemFile junk;
  const char text[] = "no picture here at all";
  ASSERT_EQ(junk.WriteBytes(text, sizeof(text)), kStatusOk);
  ASSERT_EQ(junk.Rewind(), kStatusOk);
  EXPECT_EQ(Tracing().LoadImage(&junk), kStatusReadWrite);
  EXPECT_EQ(Tracing().LoadImage(nullptr), kStatusBadParameter);
  // The first load moved the stream on. Without the rewind this load could fail for want of data
  // instead of memory.
  ASSERT_EQ(png.Rewind(), kStatusOk);
  {
    // The braces end the forced failure before the checks that follow, which must run with normal
    // allocation.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(Tracing().LoadImage(&png), kStatusNoMemory);
  }
  EXPECT_EQ(Tracing().GetImage(), before);

  // A pooled image is never deleted here.
  CImage pooled(4, 4);
  // This image lives on the stack, so deleting it would be undefined behaviour. The pooled mark
  // makes the manager let go of it without a delete.
  pooled.SetPooled(1);
  Tracing().SetImage(&pooled);
  EXPECT_EQ(Send(kClearImage, 0), 0);
  EXPECT_EQ(Tracing().GetImage(), nullptr);
  Tracing().Definition().path = gCString(u"/p.png");
  // Clearing also forgets the path, so the definition no longer names a file for an image that is
  // gone.
  Tracing().ClearImage();
  EXPECT_TRUE(Tracing().GetDefinition().path.IsEmpty());
}

TEST_F(TracingManagerTest, LoadingByDefinitionChecksTheFileFirst) {
  MakePainting(64, 48);
  CommandHost commands;
  // Replaces the stand's host, so the load command sent by the engine reaches this object.
  SetEngineHost(&commands);
  const std::string png = TempPath("def.png");
  const std::string txt = TempPath("def.txt");
  {
    gCMemFile bytes;
    PngOf(8, 6, &bytes);
    FILE* f = std::fopen(png.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.GetData(), 1, static_cast<size_t>(bytes.GetSize()), f),
              static_cast<size_t>(bytes.GetSize()));
    std::fclose(f);
    f = std::fopen(txt.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain words", f);
    std::fclose(f);
  }
  struct Case {
    std::string path;
    gCStatus answer;
  };
  // Each kind of bad path has its own answer: a missing or empty path is not found, a folder
  // exists but cannot be opened as a file, and a text file opens but holds no image.
  for (const Case& c :
       {Case{TempPath("missing.png"), kStatusFileNotFound}, Case{folder_, kStatusOpenFailed},
        Case{txt, kStatusBadParameter}, Case{"", kStatusFileNotFound}}) {
    CTracingImageDef def;
    def.path = Utf8(c.path);
    def.scaleMode = 4;
    EXPECT_EQ(Send(kDefinition, Ptr(&def)), static_cast<int64_t>(c.answer)) << c.path;
    // 1 is the default mode. The 4 in the refused definition must not be stored, even though only
    // the path was at fault.
    EXPECT_EQ(Tracing().GetDefinition().scaleMode, 1) << "a refused definition is not taken";
  }
  // The file is checked before the command goes out, so none of the four refusals reached the
  // interface.
  EXPECT_TRUE(commands.commands.empty());
  CTracingImageDef def;
  def.path = Utf8(png);
  def.scaleMode = 4;
  def.opacity = 0.6f;
  // The engine opens the file and sends its stream to the host as a command, and the host sends it
  // back as kLoadFromStream. All of this happens inside this call, which is why the image can be
  // checked on the next lines.
  EXPECT_EQ(Send(kDefinition, Ptr(&def)), 0);
  ASSERT_EQ(commands.commands.size(), 1u);
  EXPECT_EQ(commands.commands[0], CID_LoadTraceImageFromStream);
  EXPECT_EQ(commands.loaded, 0);
  ASSERT_NE(Tracing().GetImage(), nullptr);
  EXPECT_EQ(Tracing().GetImage()->GetWidth(), 8);
  EXPECT_EQ(Tracing().GetDefinition().scaleMode, 4);
  EXPECT_EQ(Tracing().GetDefinition().opacity, 0.6f);
  // `commands` is a local and dies with this test, so the engine must be given the stand's host
  // again.
  SetEngineHost(&host);
}

TEST_F(TracingManagerTest, ANewPaintingBringsItsTracingImageOrClearsIt) {
  StartEngine();
  const std::string png = TempPath("new.png");
  {
    gCMemFile bytes;
    PngOf(12, 9, &bytes);
    FILE* f = std::fopen(png.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.GetData(), 1, static_cast<size_t>(bytes.GetSize()), f),
              static_cast<size_t>(bytes.GetSize()));
    std::fclose(f);
  }
  // The canvas hands the loaded image over; it once sent it as the stream of the load message.
  CProjectInfo traced(64, 48, gCString(u"t"), Utf8(png), nullptr);
  ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&traced)), 0);
  ASSERT_NE(Tracing().GetImage(), nullptr);
  EXPECT_EQ(Tracing().GetImage()->GetWidth(), 12);
  // A painting that brings a tracing image also shows it, although the image is hidden by default.
  EXPECT_EQ(Tracing().GetDefinition().visible, 1);
  // A path that loads nothing is forgotten; no path clears the image.
  CProjectInfo missing(64, 48, gCString(u"t"), Utf8(TempPath("gone.png")), nullptr);
  ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&missing)), 0);
  // The path is emptied in the caller's own CProjectInfo, so the message changes the object it is
  // given.
  EXPECT_TRUE(missing.tracingPath.IsEmpty());
  CProjectInfo plain(64, 48, gCString(u"t"), gCString(), nullptr);
  ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&plain)), 0);
  EXPECT_EQ(Tracing().GetImage(), nullptr);
}

TEST_F(TracingManagerTest, SamplingAnswersInsideTheImageOnlyAndPickingKeepsTheColourElsewhere) {
  MakePainting(4, 3);
  // Mode 0 on a canvas the image's size: canvas pixel (x, y) is image pixel (x, y).
  Show(PatternImage(4, 3), 0);
  const uint32_t inside = Tracing().SampleAtCanvas({1.0f, 1.0f});
  EXPECT_EQ(inside, PatternPixel(1, 1, 4, 3));
  EXPECT_EQ(Tracing().SampleAtCanvas({2.0f, 1.0f}), PatternPixel(2, 1, 4, 3));
  struct Off {
    float x, y;
  };
  // The last column and row count as outside too: in a 4x3 image x = 3 and y = 2 answer 0, the
  // same as negative points and NaN.
  for (const Off p : {Off{3.0f, 1.0f}, Off{1.0f, 2.0f}, Off{-0.5f, 1.0f}, Off{1.0f, -1.0f},
                      Off{std::numeric_limits<float>::quiet_NaN(), 1.0f}})
    EXPECT_EQ(Tracing().SampleAtCanvas({p.x, p.y}), 0u) << p.x << ", " << p.y;

  // The tools ask through their host, with canvas points.
  uint32_t colour = 0;
  EXPECT_TRUE(GetToolEngineHost()->SampleTracingColour(1.0f, 1.0f, &colour));
  EXPECT_EQ(colour, inside);
  EXPECT_FALSE(GetToolEngineHost()->SampleTracingColour(3.0f, 1.0f, &colour));

  // A press picks the colour under it; beside the image, or with auto trace off, it keeps it.
  const CColourValue start = engine->GetColourState().first;
  // Point (3, 2) gives no sample, yet the pick answers OK: having no colour to take is not an
  // error.
  EXPECT_EQ(Tracing().PickColourAtCanvas({3.0f, 2.0f}), kStatusOk);
  EXPECT_EQ(engine->GetColourState().first.red, start.red);
  int32_t off = 0;
  ASSERT_EQ(Send(kAutoTrace, Ptr(&off)), 0);
  // With auto trace off even a point inside the image answers 0, so the picks and the tools'
  // samples that follow find nothing.
  EXPECT_EQ(Tracing().SampleAtCanvas({1.0f, 1.0f}), 0u);
  EXPECT_EQ(Tracing().PickColourAtCanvas({1.0f, 1.0f}), kStatusOk);
  EXPECT_EQ(engine->GetColourState().first.red, start.red);
  EXPECT_FALSE(GetToolEngineHost()->SampleTracingColour(1.0f, 1.0f, &colour));
  int32_t on = 1;
  ASSERT_EQ(Send(kAutoTrace, Ptr(&on)), 0);
  EXPECT_EQ(Tracing().PickColourAtCanvas({1.0f, 1.0f}), kStatusOk);
  // A reference is enough because it is taken after the pick; `start` had to be a copy to keep the
  // earlier colour.
  const CColourValue& picked = engine->GetColourState().first;
  // Colour state holds each channel as 0..1, the sample as a byte, so a byte of 51 is expected as
  // 0.2.
  EXPECT_NEAR(picked.red, static_cast<float>((inside >> 16) & 255u) / 255.0f, 1e-6);
  EXPECT_NEAR(picked.green, static_cast<float>((inside >> 8) & 255u) / 255.0f, 1e-6);
  EXPECT_NEAR(picked.blue, static_cast<float>(inside & 255u) / 255.0f, 1e-6);

  // Window points go through the view.
  uint32_t viewColour = 0;
  const FPoint at = Canvas()->CanvasToView(FPoint{1.0f, 1.0f});
  // Window points are whole pixels, so the view position is rounded before it goes back through
  // the root. SampleColour has to undo both steps to find canvas point (1, 1).
  const IPoint root = Canvas()->ViewToRoot(IPoint{RoundHalfAway(at.x), RoundHalfAway(at.y)});
  EXPECT_EQ(Tracing().SampleColour(&viewColour, root), kStatusOk);
  EXPECT_EQ(viewColour, inside);
}

TEST_F(TracingManagerTest, TilesRepeatWhenSampled) {
  MakePainting(40, 30);
  Show(PatternImage(8, 6), 4);
  float scale = 1.0f;
  ASSERT_EQ(Send(kScale, Ptr(&scale)), 0);
  // Centred: canvas x maps to image x + (8 - 40) / 2 = x - 16, wrapped.
  for (const int32_t x : {0, 5, 16, 23, 39})
    for (const int32_t y : {0, 2, 29}) {
      // C++ remainders keep the sign, so the span is added and the remainder taken again: x = 5
      // gives -11 % 8 = -3, then 5. At x = 39 the result is 7, the tile's last column, which does
      // have a colour when tiling.
      const int32_t ix = ((x - 16) % 8 + 8) % 8, iy = ((y - 12) % 6 + 6) % 6;
      EXPECT_EQ(Tracing().SampleAtCanvas({static_cast<float>(x), static_cast<float>(y)}),
                PatternPixel(ix, iy, 8, 6))
          << x << ", " << y;
    }
}

TEST_F(TracingManagerTest, TheOverlayMovesAndScalesTheImageAndRecordsTheLine) {
  MakePainting(101, 60);
  Show(PatternImage(30, 20), 1);
  ASSERT_EQ(Send(kStartTransform, 0), 0);
  EXPECT_EQ(overlay.starts, 0) << "only the scaled modes";
  int32_t mode = 3;
  ASSERT_EQ(Send(kScaleMode, Ptr(&mode)), 0);
  // Above the limit of 10 on purpose, to tell the scale as drawn from the scale as given.
  float scale = 20.0f;
  ASSERT_EQ(Send(kScale, Ptr(&scale)), 0);
  IPoint offset{5, -3};
  ASSERT_EQ(Send(kOffset, Ptr(&offset)), 0);

  // Not while a script plays back.
  auto owned = std::make_unique<LineScript>();
  // The engine takes ownership on the next line, so this raw pointer is the test's only way to
  // change the script's state afterwards.
  LineScript* script = owned.get();
  engine->SetScriptManager(std::move(owned));
  // The states used here are 0 for idle, 1 for recording, 2 for a paused recording and 3 for
  // playback.
  script->state = 3;
  ASSERT_EQ(Send(kStartTransform, 0), 0);
  EXPECT_EQ(overlay.starts, 0);
  script->state = 0;
  ASSERT_EQ(Send(kStartTransform, 0), 0);
  ASSERT_EQ(overlay.starts, 1);
  EXPECT_EQ(overlay.start.flags, kTracingXFormFlags);
  // The rectangle is the 30x20 image centred on the origin, so left is -30 / 2 and bottom 20 / 2.
  // Place and size come from the offset and scale beside it.
  EXPECT_EQ(overlay.start.rect.left, -15.0f);
  EXPECT_EQ(overlay.start.rect.bottom, 10.0f);
  EXPECT_EQ(overlay.start.scaleX, 10.0f) << "the scale as drawn";
  EXPECT_EQ(overlay.start.rotation, 0.0f);
  // The canvas centre (101 / 2 rounded, 30) plus the offset.
  EXPECT_EQ(overlay.start.offset.x, 51.0f + 5.0f);
  EXPECT_EQ(overlay.start.offset.y, 30.0f - 3.0f);
  ASSERT_NE(overlay.client, nullptr);

  XFormParams state = overlay.start;
  // The overlay reports a canvas position, and the centre (51, 30) is taken off again. What
  // remains, 10.5 and -10.5, is rounded away from zero to 11 and -11.
  state.offset = {51.0f + 10.5f, 30.0f - 10.5f};
  state.scaleX = state.scaleY = 2.0f;
  // The client is called as the overlay would while the image is being dragged; 3 is a change but
  // not the confirm.
  EXPECT_EQ(overlay.client(overlay.target, overlay.index, &state, 3), kStatusOk);
  EXPECT_EQ(Tracing().GetOffset().x, 11);
  EXPECT_EQ(Tracing().GetOffset().y, -11);
  EXPECT_EQ(Tracing().GetDefinition().scale, 2.0f);
  EXPECT_TRUE(script->tracingXForms.empty()) << "nothing recorded while not recording";

  // What is no number leaves the image where it was.
  XFormParams wild = state;
  wild.offset.x = std::numeric_limits<float>::quiet_NaN();
  wild.scaleX = std::numeric_limits<float>::infinity();
  // The call still answers OK with a NaN offset and an infinite scale, and the checks below show
  // the former values in place.
  EXPECT_EQ(overlay.client(overlay.target, overlay.index, &wild, 3), kStatusOk);
  EXPECT_EQ(Tracing().GetOffset().x, 11);
  EXPECT_EQ(Tracing().GetDefinition().scale, 2.0f);

  // Applied while recording: one "TracingXForm" with the one scale the image keeps, though the
  // overlay's axes differ.
  script->state = 1;
  state.scaleX = 1.5f;
  state.scaleY = 2.5f;
  EXPECT_EQ(overlay.client(overlay.target, overlay.index, &state, kXFormConfirm), kStatusOk);
  ASSERT_EQ(script->tracingXForms.size(), 1u);
  EXPECT_EQ(script->tracingXForms[0].offset.x, 11);
  EXPECT_EQ(script->tracingXForms[0].offset.y, -11);
  // The image has a single scale for both axes; 2.0 lies halfway between the 1.5 and 2.5 handed
  // in.
  EXPECT_EQ(script->tracingXForms[0].scale, 2.0f);
  EXPECT_EQ(script->out.GetSize(), 0) << "the recorder writes the line, not the tracing image";
  EXPECT_EQ(overlay.client(overlay.target, overlay.index, &state, 3), kStatusOk);
  EXPECT_EQ(script->tracingXForms.size(), 1u) << "only an apply is recorded";
  script->state = 2;
  EXPECT_EQ(overlay.client(overlay.target, overlay.index, &state, kXFormConfirm), kStatusOk);
  EXPECT_EQ(script->tracingXForms.size(), 1u) << "nothing while the recording is paused";

  // Without an image, or hidden, or fully transparent, there is nothing to move.
  float none = 0.0f;
  ASSERT_EQ(Send(kOpacity, Ptr(&none)), 0);
  ASSERT_EQ(Send(kStartTransform, 0), 0);
  // Still the one start from before: with opacity 0 the request answers 0 but opens no overlay.
  EXPECT_EQ(overlay.starts, 1);
}

TEST_F(TracingManagerTest, TheImageBecomesAPaintLayer) {
  MakePainting(32, 24);
  const int32_t layers = Canvas()->GetLayerManager().GetLayerCount();
  EXPECT_EQ(Send(kConvertToPaint, 0), 0) << "nothing to convert without an image";
  Show(PatternImage(16, 12), 0);
  // Showing the image above sent settings that mark the painting changed, so the mark is cleared
  // to let the conversion set it.
  engine->GetProjectInfo().modified = 0;
  EXPECT_EQ(Send(kConvertToPaint, 0), 0);
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  EXPECT_GE(Canvas()->GetLayerManager().GetLayerCount(), layers);
}

}  // namespace
}  // namespace trace60test
