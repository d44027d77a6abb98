// The engine's message dispatcher: its tables, the chain of members and tool selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "BackboneTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/PenState.h"

namespace backbonetest {

using namespace engine_msg;

// The fixture puts fakes into the engine and reads back what they heard from one shared log.
// Entries are appended as messages arrive, so the log shows both who heard a message and in what
// order. Tests clear it just before the step they measure, because setup steps such as selecting a
// tool write to it too.
class DispatchTest : public BackboneStand {
 protected:
  // Fake members in every slot of the chain that does not need the canvas.
  void InstallRecordingMembers() {
    // All the fakes get the address of the same log. With separate logs the order between two
    // members could not be told.
    auto overlay = std::make_unique<Recording<EngineTransformOverlay>>(&log, "overlay");
    auto symmetry = std::make_unique<RecordingSymmetry>(&log, "symmetry");
    auto stickers = std::make_unique<RecordingStickers>(&log, "stickers");
    auto plugins = std::make_unique<Recording<EngineFilterPlugins>>(&log, "plugins");
    auto gradients = std::make_unique<Recording<EngineGradients>>(&log, "gradients");
    auto texture = std::make_unique<Recording<EngineTextureFill>>(&log, "texture");
    auto script = std::make_unique<RecordingScript>(&log, "script");
    // The plain pointers have to be taken before the moves below, which leave the local
    // unique_ptrs empty. The engine owns the fakes from then on, so a pointer is good only while
    // its member stays installed.
    overlayFake = overlay.get();
    stickersFake = stickers.get();
    gradientsFake = gradients.get();
    scriptFake = script.get();
    engine->SetTransformOverlay(std::move(overlay));
    engine->SetSymmetry(std::move(symmetry));
    engine->SetStickerManager(std::move(stickers));
    engine->SetFilterPlugins(std::move(plugins));
    engine->SetGradients(std::move(gradients));
    engine->SetTextureFill(std::move(texture));
    engine->SetScriptManager(std::move(script));
  }
  // Filtering by id matters because handling one message can send others, as a colour set sends
  // its announcement. Those would otherwise mix into the order being checked.
  std::vector<std::string> Order(uint32_t id) const {
    std::vector<std::string> order;
    for (const Seen& s : log)
      if (s.id == id) order.push_back(s.who);
    return order;
  }

  // These stay null until InstallRecordingMembers has run, so a test that sets an answer through
  // them must call it first.
  Recording<EngineTransformOverlay>* overlayFake = nullptr;
  RecordingStickers* stickersFake = nullptr;
  Recording<EngineGradients>* gradientsFake = nullptr;
  RecordingScript* scriptFake = nullptr;
};

TEST_F(DispatchTest, UnclaimedMessagesTravelTheChainInItsOrder) {
  FakeToolMakers fakes{4913};
  InstallRecordingMembers();
  // The tool has to exist before it is selected. Selecting an id without a tool falls back to the
  // oil brush, and with no oil brush either no tool would be current, so "tool 4913" would be
  // missing from the chain.
  ASSERT_NE(engine->AddTool(4913), nullptr);  // 4913 a fake while the glitter gun is not built
  ASSERT_EQ(Send(kSelectTool, 4913), 0);
  for (const uint32_t id : {0xFF000010u, 0xFF001071u}) {
    log.clear();
    uint32_t value = 7;
    EXPECT_EQ(Send(id, Ptr(&value), 1, 0x1234), 0);
    const std::vector<std::string> expected = {"overlay",   "symmetry", "stickers",
                                               "tool 4913", "plugins",  "gradients",
                                               "texture",   "ui",       "script"};
    EXPECT_EQ(Order(id), expected) << std::hex << id;
    // This walks the whole log and not just the entries for the id, so it also requires that the
    // message sets off no other message with different parameters.
    for (const Seen& s : log) {
      EXPECT_EQ(s.a, 0x1234u) << s.who << " gets the message unchanged";
      EXPECT_EQ(s.b, Ptr(&value)) << s.who;
      EXPECT_EQ(s.flag, 1) << s.who;
    }
    // A query goes no further than the engine's members.
    log.clear();
    // Flag 0 makes the same id a query. The texture member is the last one before the interface,
    // so its one entry shows that the query passed through the engine's members and stopped right
    // after them.
    EXPECT_EQ(Send(id, Ptr(&value), 0), 0);
    EXPECT_FALSE(UiSaw(id));
    EXPECT_EQ(Count("script", id), 0);
    EXPECT_EQ(Count("texture", id), 1);
  }
}

TEST_F(DispatchTest, TheFirstNonZeroAnswerEndsTheChainAndQuittingSkipsIt) {
  InstallRecordingMembers();
  // With gradients answering 42 the chain ends there, and texture, interface and script hear
  // nothing. No tool entry stands in the expected order because no tool was selected in this test.
  gradientsFake->answer = 42;
  EXPECT_EQ(Send(0xFF000010u, 0), 42);
  EXPECT_EQ(Order(0xFF000010u),
            (std::vector<std::string>{"overlay", "symmetry", "stickers", "plugins", "gradients"}));
  // The earlier answer goes back to 0 before the next one is set. A leftover 42 would end the
  // chain at gradients, and the interface's 9 could not come back.
  gradientsFake->answer = 0;
  ui.answer = 9;
  log.clear();
  EXPECT_EQ(Send(0xFF000010u, 0), 9);
  EXPECT_EQ(Count("script", 0xFF000010u), 0) << "the interface answered";
  ui.answer = 0;
  scriptFake->answer = 11;
  // The script manager stands last, so its 11 comes back only when everything before it answered
  // 0.
  EXPECT_EQ(Send(0xFF000010u, 0), 11);
  scriptFake->answer = 0;

  // After Quit the engine still handles its own rows, here the modified flag, but passes nothing
  // on. That is why the log must stay empty across both messages.
  app->Quit();
  log.clear();
  EXPECT_EQ(Send(0xFF000010u, 0), 0);
  uint32_t modified = 5;
  EXPECT_EQ(Send(kModifiedFlag, Ptr(&modified)), 0) << "own work still done";
  EXPECT_TRUE(log.empty()) << "members, interface and recorder hear nothing more";
}

TEST_F(DispatchTest, TheCanvasAndRendererTakeTheirPlaceInTheChain) {
  InstallRecordingMembers();
  // The canvas and renderer come with the start of the engine. What the start itself sends is
  // dropped from the log by the clear that follows.
  StartEngine();
  log.clear();
  // The canvas refuses a new painting without its record before the sticker manager is asked.
  EXPECT_EQ(Send(kNewPainting, 0), kStatusBadParameter);
  // The canvas's refusal is a non-zero answer, so it ends the chain like any other. The stickers'
  // absence from the order places the canvas between symmetry and stickers.
  EXPECT_EQ(Order(kNewPainting), (std::vector<std::string>{"overlay", "symmetry"}));
  // The renderer comes after the canvas: a message the canvas passes reaches the stickers.
  log.clear();
  CCanvas* canvas = nullptr;
  // The result comes back through the pointer in b while the answer stays 0. A filled query
  // therefore does not end the chain, and the stickers still hear it.
  EXPECT_EQ(Send(kMsgGetCanvas, Ptr(&canvas), 0), 0);
  EXPECT_EQ(canvas, engine->GetCanvas());
  EXPECT_EQ(Count("stickers", kMsgGetCanvas), 1);
}

// One row of the property table: what a set writes and what a read then gives.
struct PropertyCase {
  // Both values are doubles so that one table serves float and integer rows. A double holds every
  // 32-bit integer exactly, so 0xFFFFFFFF passes through without loss.
  const char* name;
  uint32_t id;
  bool isFloat;
  double written;
  double read;
};

TEST_F(DispatchTest, PropertiesAreReadWithFlagZeroAndWrittenWithAnyOther) {
  FakeToolMakers fakes;
  ASSERT_NE(engine->AddTool(4900), nullptr);
  ASSERT_EQ(Send(kSelectTool, 4900), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Row order matters, since all rows work on the same engine. A row with no number expects what
  // the row above it left: resolution 9000 is held to 6000, and the NaN after it must still read
  // 6000. The two counts differ in sign: backup generations takes 0xFFFFFFFF as a huge unsigned
  // value and holds it to 26, while recent maximum takes -5 as negative and holds it to 0.
  const PropertyCase cases[] = {
      {"pressure response", kPressureResponse, true, 0.7, 0.7},
      {"pressure response held", kPressureResponse, true, 3.0, 1.0},
      {"pressure response no number", kPressureResponse, true, nan, 1.0},
      {"tool weight", kToolWeight, true, 0.25, 0.25},
      {"auto-clean", kAutoClean, false, 0, 0},
      {"metallic", kMetallic, true, 0.4, 0.4},
      {"metallic held", kMetallic, true, -2.0, 0.0},
      {"metallic no number", kMetallic, true, nan, 0.0},
      {"resolution", kResolution, true, 300.0, 300.0},
      {"resolution low", kResolution, true, 5.0, 10.0},
      {"resolution high", kResolution, true, 9000.0, 6000.0},
      {"resolution no number", kResolution, true, nan, 6000.0},
      {"units", kUnits, false, 2, 2},
      {"modified", kModifiedFlag, false, 1, 1},
      {"tablet pointer", kTabletPointer, false, 0, 0},
      {"update prompt", kUpdatePrompt, false, 0, 0},
      {"backup generations", kBackupGenerations, false, 3, 3},
      {"backup generations held", kBackupGenerations, false, 30, 26},
      {"backup generations unsigned", kBackupGenerations, false, 0xFFFFFFFFu, 26},
      {"recent maximum", kRecentMaximum, false, 12, 12},
      {"recent maximum low", kRecentMaximum, false, static_cast<double>(-5), 0},
      {"recent maximum high", kRecentMaximum, false, 1000, 100},
      {"first alpha", kFirstAlpha, true, 0.5, 0.5},
      {"first alpha held", kFirstAlpha, true, 2.0, 1.0},
      {"second alpha", kSecondAlpha, true, 0.25, 0.25},
  };
  for (const PropertyCase& c : cases) {
    // The step through int64_t is needed for negative rows, because converting a negative double
    // straight to an unsigned type is undefined. By this route -5 becomes 0xFFFFFFFB, which the
    // receiver can read as -5 again.
    uint32_t word = c.isFloat ? 0 : static_cast<uint32_t>(static_cast<int64_t>(c.written));
    float real = static_cast<float>(c.written);
    void* value = c.isFloat ? static_cast<void*>(&real) : static_cast<void*>(&word);
    (void)Send(c.id, Ptr(value), 1);  // answers vary by row; the read below tells
    // Clearing between the write and the read keeps the set's own notice out of the interface
    // check below, which is about the read alone.
    log.clear();
    // Both outputs start at values that no row expects, so a read that answers 0 without writing
    // anything fails the comparison.
    uint32_t readWord = 0xDEADBEEFu;
    float readReal = -99.0f;
    void* out = c.isFloat ? static_cast<void*>(&readReal) : static_cast<void*>(&readWord);
    EXPECT_EQ(Send(c.id, Ptr(out), 0), 0) << c.name;
    if (c.isFloat) {
      EXPECT_FLOAT_EQ(readReal, static_cast<float>(c.read)) << c.name;
    } else {
      EXPECT_EQ(readWord, static_cast<uint32_t>(static_cast<int64_t>(c.read))) << c.name;
    }
    EXPECT_FALSE(UiSaw(c.id)) << c.name << ": a read never leaves the engine";
  }
  // These values are not reached through the engine object, so they are put back by hand.
  // Otherwise what the rows wrote could carry over into tests that run later in the same process.
  PenValues().cursorPosition = 1;
  SetCurveBias(0.5f);
}

TEST_F(DispatchTest, ResolutionAndUnitsMarkThePaintingModified) {
  // 150 lies inside the held range of 10 to 6000, so it is stored as sent and can be compared
  // exactly further down.
  float resolution = 150.0f;
  EXPECT_EQ(Send(kResolution, Ptr(&resolution)), 0);
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  EXPECT_TRUE(UiSaw(kResolution)) << "a set is a notice the interface hears";
  // A set without its value is no set.
  EXPECT_EQ(Send(kResolution, 0), 0);
  EXPECT_EQ(engine->GetProjectInfo().resolution, 150.0f);
}

TEST_F(DispatchTest, ColourSetsAreHeldAndAnnouncedAndNoNumberIsRefused) {
  // One component lies above the range, one below and one inside: 1.5 is held to 1, -0.5 to 0, and
  // 0.25 stays.
  float rgb[3] = {1.5f, -0.5f, 0.25f};
  EXPECT_EQ(Send(kFirstRgb, Ptr(rgb), 1, 0x77), 0);
  ASSERT_EQ(Count("ui", kColourAnnounce), 1);
  EXPECT_EQ(ui.colours.first.red, 1.0f) << "held before it was announced";
  EXPECT_EQ(ui.colours.first.green, 0.0f);
  EXPECT_EQ(ui.colours.first.blue, 0.25f);
  for (const Seen& s : log) {
    if (s.id == kColourAnnounce) {
      EXPECT_EQ(s.a, 0x77u) << "the sender travels with it";
    }
  }

  // Hue 0, lightness 0.5 and full saturation give pure red. Packed with alpha in the top byte that
  // is 0xFFFF0000.
  float hls[3] = {0.0f, 0.5f, 1.0f};
  EXPECT_EQ(Send(kSecondHls, Ptr(hls)), 0);
  EXPECT_EQ(PackColour(engine->GetColourState().second), 0xFFFF0000u);
  uint32_t packed = 0;
  EXPECT_EQ(Send(kSecondPacked, Ptr(&packed), 0), 0);
  EXPECT_EQ(packed, 0xFFFF0000u);
  // Alpha is forced opaque in the packed read.
  float alpha = 0.0f;
  EXPECT_EQ(Send(kFirstAlpha, Ptr(&alpha)), 0);
  EXPECT_EQ(Send(kFirstPacked, Ptr(&packed), 0), 0);
  EXPECT_EQ(packed >> 24, 0xFFu);

  // This is a copy and not a reference, taken after the accepted sets above. The refused sets
  // below are compared with it as a group, so one of them changing the state would show.
  const ColourState before = engine->GetColourState();
  log.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The outer two components are valid numbers. Storing component by component until the NaN
  // turned up would leave 0.5 in the red field, and the comparison would catch it.
  float bad[3] = {0.5f, nan, 0.5f};
  EXPECT_EQ(Send(kFirstRgb, Ptr(bad)), kStatusBadParameter);
  EXPECT_EQ(Send(kSecondHls, Ptr(bad)), kStatusBadParameter);
  float badState[15] = {};
  // The bad number sits in the last of the fifteen floats, the metallic value, so the whole array
  // has to be checked before any of it is stored.
  badState[14] = nan;
  EXPECT_EQ(Send(kColourState, Ptr(badState)), kStatusBadParameter);
  CColourValue badColour{0.1f, 0.2f, 0.3f, 0.4f, nan, 0.5f, 1.0f};
  EXPECT_EQ(Send(kSecondColour, Ptr(&badColour)), kStatusBadParameter);
  float badAlpha = nan;
  EXPECT_EQ(Send(kFirstAlpha, Ptr(&badAlpha)), kStatusBadParameter);
  EXPECT_EQ(std::memcmp(&before, &engine->GetColourState(), sizeof before), 0) << "kept";
  EXPECT_FALSE(UiSaw(kColourAnnounce));

  // The whole state: read, and written with a new metallic value the interface hears of.
  float state[15];
  EXPECT_EQ(Send(kColourState, Ptr(state), 0), 0);
  EXPECT_EQ(state[0], before.first.red);
  EXPECT_EQ(state[14], before.metallic);
  state[14] = 0.75f;
  EXPECT_EQ(Send(kColourState, Ptr(state)), 0);
  EXPECT_EQ(engine->GetColourState().metallic, 0.75f);
  EXPECT_EQ(ui.metallic, 0.75f);
  EXPECT_EQ(Count("ui", kMetallic), 1);
  log.clear();
  // The same fifteen floats are sent a second time. The metallic value is already 0.75, so the
  // interface gets no metallic notice, while the first send gave exactly one.
  EXPECT_EQ(Send(kColourState, Ptr(state)), 0);
  EXPECT_EQ(Count("ui", kMetallic), 0) << "an unchanged metallic value is not announced";
  // A null b goes to the chain unhandled.
  EXPECT_EQ(Send(kFirstColour, 0), 0);
  EXPECT_EQ(Count("ui", kFirstColour), 1);
}

TEST_F(DispatchTest, RecentFilesKeepTheNewestFirstWithoutCaseDuplicates) {
  // The string lives only for the duration of the call. The list is read back later, so the engine
  // has to hold the text itself.
  auto add = [&](const char16_t* text) {
    gCString path(text);
    EXPECT_EQ(Send(kRecentAdd, Ptr(&path)), 0);
  };
  // The list is read through the messages, first the count and then one request per index, so the
  // checks see what a sender of these messages would see.
  auto entries = [&] {
    std::vector<std::string> out;
    int32_t count = -1;
    EXPECT_EQ(Send(kRecentCount, Ptr(&count), 0), 0);
    for (int32_t i = 0; i < count; ++i) {
      RecentFileRequest request;
      request.index = i;
      EXPECT_EQ(Send(kRecentEntry, Ptr(&request), 0), 0);
      out.emplace_back(request.path.ToUtf8().CStr());
    }
    return out;
  };
  add(u"/art/a.ptg");
  add(u"/art/b.ptg");
  // Surrounding blanks, tabs and line ends are trimmed before comparing, and case is ignored. The
  // path therefore matches "/art/a.ptg", whose entry goes away, and the new spelling takes the
  // front. Two entries remain, not three.
  add(u" \t/ART/A.PTG\r\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"/ART/A.PTG", "/art/b.ptg"}));
  // Six more paths, c to h, on top of the two kept would make eight. The maximum of five drops the
  // oldest and leaves h, g, f, e and d.
  for (char16_t c = u'c'; c <= u'h'; ++c) {
    const char16_t name[] = {u'/', c, u'.', u'p', u't', u'g', 0};
    add(name);
  }
  EXPECT_EQ(entries().size(), 5u) << "cut to the maximum";
  EXPECT_EQ(entries().front(), "/h.ptg");

  RecentFileRequest outside;
  outside.index = 9;
  // The path is filled beforehand so that emptying it can be seen. Index 9 lies beyond the five
  // entries.
  outside.path = gCString(u"kept?");
  EXPECT_EQ(Send(kRecentEntry, Ptr(&outside), 1), 0);
  EXPECT_TRUE(outside.path.IsEmpty()) << "emptied outside the list, whatever the flag";

  // Removal ignores case as adding does: "/H.PTG" takes out "/h.ptg" and g becomes the newest.
  // Lowering the maximum to 2 then cuts the list at once to g and f, without waiting for the next
  // add.
  gCString gone(u"/H.PTG");
  EXPECT_EQ(Send(kRecentRemove, Ptr(&gone)), 0);
  EXPECT_EQ(entries().front(), "/g.ptg");
  int32_t maximum = 2;
  EXPECT_EQ(Send(kRecentMaximum, Ptr(&maximum)), 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"/g.ptg", "/f.ptg"}));
  maximum = 0;
  EXPECT_EQ(Send(kRecentMaximum, Ptr(&maximum)), 0);
  add(u"/new.ptg");
  EXPECT_TRUE(entries().empty()) << "with the maximum at 0 the list stays empty";
  // The list is empty at this point, so room is made and one path added first. Without that the
  // clear would have nothing to remove.
  maximum = 5;
  EXPECT_EQ(Send(kRecentMaximum, Ptr(&maximum)), 0);
  add(u"/x.ptg");
  EXPECT_EQ(Send(kRecentClear, 0), 0);
  EXPECT_TRUE(entries().empty());
  // Null parameters do nothing and pass on.
  EXPECT_EQ(Send(kRecentAdd, 0), 0);
  EXPECT_EQ(Send(kRecentCount, 0, 0), 0);
}

TEST_F(DispatchTest, SelectingToolsFallsBackAndHandsOnThePenSample) {
  FakeToolMakers fakes{4913, 4915, 4918, 4920};
  engine->SetStickerManager(std::make_unique<RecordingStickers>(&log, "stickers"));
  auto* stickers = static_cast<RecordingStickers*>(engine->GetStickerManager());
  CToolBase* oil = engine->AddTool(4900);
  CToolBase* crayon = engine->AddTool(4902);
  CToolBase* glitter = engine->AddTool(4913);
  CToolBase* gloop = engine->AddTool(4918);
  ASSERT_TRUE(oil && crayon && glitter && gloop);

  // The chalk entry selects the crayon; the chain hears the tool that became current.
  EXPECT_EQ(Send(kSelectTool, 4903), 0);
  EXPECT_EQ(engine->GetCurrentTool(), crayon);
  ASSERT_EQ(Count("ui", kSelectTool), 1);
  // The last thing logged is the selection as the chain heard it. Its b holds the resolved id 4902
  // and not the 4903 that was sent.
  EXPECT_EQ(log.back().b, 4902u);
  // The default sample of a start without a tool.
  ToolStrokeState state;
  crayon->SaveStrokeState(&state);
  EXPECT_EQ(state.lastSample.x, 0.0f);
  EXPECT_EQ(state.lastSample.pressure, 1.0f);
  EXPECT_EQ(state.lastSample.tilt, 1.0f);
  EXPECT_EQ(state.lastSample.tangentPressure, 1.0f);

  // The sample travels to the next tool, the button word cleared.
  ASSERT_EQ(Send(kSelectTool, 4918), 0);
  gloop->SaveStrokeState(&state);
  state.lastSample.x = 12.0f;
  state.lastButtons = 3;
  gloop->RestoreStrokeState(state);
  log.clear();
  EXPECT_EQ(Send(kSelectTool, 4913), 0);
  EXPECT_EQ(Count("deselect", 4918), 1);
  ToolStrokeState moved;
  glitter->SaveStrokeState(&moved);
  EXPECT_EQ(moved.lastSample.x, 12.0f);
  EXPECT_EQ(moved.lastButtons, 0u);

  // The current tool again: not deselected, still given its sample with the button cleared.
  moved.lastSample.x = 30.0f;
  moved.lastButtons = 5;
  glitter->RestoreStrokeState(moved);
  log.clear();
  EXPECT_EQ(Send(kSelectTool, 4913), 0);
  EXPECT_EQ(Count("deselect", 4913), 0);
  glitter->SaveStrokeState(&moved);
  EXPECT_EQ(moved.lastSample.x, 30.0f);
  EXPECT_EQ(moved.lastButtons, 0u);

  // An id without a tool makes the oil brush current.
  log.clear();
  // 4914 was never added, so the selection lands on 4900. This is a real change of tool, and the
  // glitter tool is deselected as in any other switch.
  EXPECT_EQ(Send(kSelectTool, 4914), 0);
  EXPECT_EQ(engine->GetCurrentTool(), oil);
  EXPECT_EQ(Count("deselect", 4913), 1);
  uint32_t id = 0;
  EXPECT_EQ(Send(kCurrentToolId, Ptr(&id), 0), 0);
  EXPECT_EQ(id, 4900u);

  // A refused deselection is returned, with the new tool current.
  CToolBase* roller = engine->AddTool(4915);
  ASSERT_NE(roller, nullptr);
  // The refusing tool has to be the current one, since it is the tool being left that can refuse.
  ASSERT_EQ(Send(kSelectTool, 4913), 0);
  static_cast<FakeTool*>(glitter)->refuse = kStatusBusy;
  log.clear();
  // The switch is not undone on a refusal: the status comes back, the roller is already current
  // and the chain hears nothing. A sender that gets a failure here must not assume that the old
  // tool is still in place.
  EXPECT_EQ(Send(kSelectTool, 4915), kStatusBusy);
  EXPECT_EQ(engine->GetCurrentTool(), roller);
  EXPECT_FALSE(UiSaw(kSelectTool));
  static_cast<FakeTool*>(glitter)->refuse = kStatusOk;

  // The sticker gun asks for its sheets again.
  CToolBase* gun = engine->AddTool(4920);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(Send(kSelectTool, 4920), 0);
  ASSERT_EQ(stickers->refreshed.size(), 1u);
  EXPECT_EQ(stickers->refreshed[0], gun);
  // A sender that put the id in a, as the canvas's eraser end does, is understood.
  EXPECT_EQ(Send(kSelectTool, 0, 1, 4902), 0);
  EXPECT_EQ(engine->GetCurrentTool(), crayon);
}

// The selection code's answers, with the outline shown or not.
class OutlineContentHost final : public CanvasContentHost {
 public:
  // This is the one answer the test controls. The other calls are forwarded to the default host,
  // so replacing the host changes nothing but whether the outline counts as shown.
  bool IsSelectionOutlineAnimated() override { return animated; }
  gCStatus RunSelectionDrag(CCanvas* c, CanvasTool* t, CWidget* v, CWidget*& h, IPoint p) override {
    return base->RunSelectionDrag(c, t, v, h, p);
  }
  gCStatus SelectionHover(CCanvas* c, CanvasTool* t, IPoint p) override {
    return base->SelectionHover(c, t, p);
  }
  void BeginSelectionEdit(CanvasTool* t) override { base->BeginSelectionEdit(t); }
  void FinishSelectionEdit(CanvasTool* t) override { base->FinishSelectionEdit(t); }
  gCStatus StickerPress(CCanvas* c, CLayerBase* l, CWidget* v, CWidget*& h, FPoint p) override {
    return base->StickerPress(c, l, v, h, p);
  }
  int32_t StickerAt(CLayerBase* l, FPoint p) override { return base->StickerAt(l, p); }
  void SelectSticker(CLayerBase* l, int32_t i) override { base->SelectSticker(l, i); }
  bool TextAreaContains(CLayerBase* l, FPoint p) override { return base->TextAreaContains(l, p); }
  gCStatus TextClick(CLayerBase* l, CWidget* v, CWidget*& h, FPoint p) override {
    return base->TextClick(l, v, h, p);
  }
  gCStatus PlaceText(CLayerBase* l, FPoint p) override { return base->PlaceText(l, p); }
  void StartTextEditing(CLayerBase* l) override { base->StartTextEditing(l); }

  CanvasContentHost* base = DefaultCanvasContentHost();
  bool animated = false;
};

TEST_F(DispatchTest, LeavingTheSelectionToolRedrawsAShownOutline) {
  FakeToolMakers fakes{4913, 4922};
  StartEngine();
  OutlineContentHost content;
  SetCanvasContentHost(&content);
  ASSERT_NE(engine->FindTool(4922, 1), nullptr);
  for (const bool shown : {false, true}) {
    content.animated = shown;
    ASSERT_EQ(Send(kSelectTool, 4922), 0);
    // The counters are cleared after the selection tool has become current, so that only what
    // leaving it causes is counted. With the outline hidden that is nothing, and with it shown one
    // notice and one redraw.
    view.invalidations = 0;
    log.clear();
    ASSERT_EQ(Send(kSelectTool, 4913), 0);
    EXPECT_EQ(Count("ui", kLayersAboutToChange), shown ? 1 : 0) << shown;
    EXPECT_EQ(view.invalidations, shown ? 1 : 0) << shown;
  }
  // From another tool nothing is redrawn.
  log.clear();
  // The outline still counts as shown from the last round. That nothing is announced shows that
  // the tool being left decides, not the outline alone.
  ASSERT_EQ(Send(kSelectTool, 4900), 0);
  EXPECT_EQ(Count("ui", kLayersAboutToChange), 0);
  // The host is a local object, so it has to be taken out before the test returns and leaves the
  // pointer dangling.
  SetCanvasContentHost(nullptr);
}

TEST_F(DispatchTest, WithNeitherToolNorOilBrushNoToolIsCurrent) {
  FakeToolMakers fakes{4913};
  CToolBase* glitter = engine->AddTool(4913);
  ASSERT_NE(glitter, nullptr);
  ASSERT_EQ(Send(kSelectTool, 4913), 0);
  log.clear();
  // 4901 has no tool and the oil brush was not added either. The old tool is still deselected, but
  // the message ends there with answer 0 and the interface is not told.
  EXPECT_EQ(Send(kSelectTool, 4901), 0);
  EXPECT_EQ(engine->GetCurrentTool(), nullptr);
  EXPECT_EQ(Count("deselect", 4913), 1);
  EXPECT_FALSE(UiSaw(kSelectTool)) << "returned at once";
}

TEST_F(DispatchTest, ToolRowsAnswerForTheCurrentTool) {
  FakeToolMakers fakes;
  // Without a move tool the mode is refused.
  int32_t mode = 1;
  EXPECT_EQ(Send(kMoveToolMode, Ptr(&mode)), kStatusBadParameter);
  CToolBase* move = engine->AddTool(4910);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(Send(kMoveToolMode, Ptr(&mode)), 0);
  mode = -1;
  EXPECT_EQ(Send(kMoveToolMode, Ptr(&mode), 0), 0);
  EXPECT_EQ(static_cast<uint32_t>(mode), move->GetMode());

  FindToolRequest find;
  find.toolId = 4904;
  // Without the create mark a missing tool is simply reported as null, with answer 0. Setting the
  // mark makes the tool on the spot.
  EXPECT_EQ(Send(kFindTool, Ptr(&find), 0), 0);
  EXPECT_EQ(find.tool, nullptr);
  find.create = 1;
  EXPECT_EQ(Send(kFindTool, Ptr(&find), 0), 0);
  ASSERT_NE(find.tool, nullptr);
  EXPECT_EQ(static_cast<CToolBase*>(find.tool)->GetToolId(), 4904u);
  // The create mark is still set from the request above, so this shows that an id of -1 makes
  // nothing. The pointer is cleared first because the request still holds the tool found before.
  find.toolId = -1;
  find.tool = nullptr;
  EXPECT_EQ(Send(kFindTool, Ptr(&find), 0), 0);
  EXPECT_EQ(find.tool, nullptr);

  gCArray<CToolBase*>* list = nullptr;
  EXPECT_EQ(Send(kToolList, Ptr(&list), 0), 0);
  // The sender gets the address of the engine's own list and not a copy, so it must not free it.
  EXPECT_EQ(list, &engine->GetToolList());

  // The canvas asks a property of the current tool by its text id.
  ASSERT_EQ(Send(kSelectTool, 4904), 0);
  // The id is the first field of the record, just where a plain float in b would be written.
  // Checking that it is unchanged afterwards shows that the value went into its own field.
  ToolPropertyRecord size{kToolSizeProperty, -1.0f};
  log.clear();
  EXPECT_EQ(Send(kToolProperty, Ptr(&size), 0), 0);
  EXPECT_EQ(size.id, kToolSizeProperty) << "the record is not read as the tool's own float";
  EXPECT_FLOAT_EQ(size.value, engine->GetCurrentTool()->GetProperty(kToolSizeProperty));
  EXPECT_TRUE(log.empty()) << "answered by the engine alone";

  CToolBase* current = nullptr;
  EXPECT_EQ(Send(kCurrentTool, Ptr(&current), 0), 0);
  EXPECT_EQ(current, engine->GetCurrentTool());
  EXPECT_EQ(Send(kNoTool, 0), 0);
  EXPECT_EQ(engine->GetCurrentTool(), nullptr);
}

TEST_F(DispatchTest, ContentChangesCleanAnAutoCleaningToolAndMarkThePaintingModified) {
  FakeToolMakers fakes{4913};
  ASSERT_NE(engine->AddTool(4913), nullptr);
  // Without a tool the questions about it leave their answer alone or say no.
  uint32_t supports = 7, weight = 7;
  EXPECT_EQ(Send(kSupportsAutoClean, Ptr(&supports), 0), 0);
  EXPECT_EQ(supports, 7u);
  EXPECT_EQ(Send(kToolHasWeight, Ptr(&weight), 0), 0);
  EXPECT_EQ(weight, 0u);
  EXPECT_EQ(Send(kSupportsAutoClean, Ptr(&supports), 1), 0);
  EXPECT_FALSE(UiSaw(kSupportsAutoClean)) << "a set returns at once";

  ASSERT_EQ(Send(kSelectTool, 4913), 0);
  for (const uint32_t autoClean : {0u, 1u}) {
    uint32_t value = autoClean;
    ASSERT_EQ(Send(kAutoClean, Ptr(&value)), 0);
    // The flag is reset in each round, since the first content change leaves it at 1 and would
    // hide a missing mark in the second.
    engine->GetProjectInfo().modified = 0;
    log.clear();
    EXPECT_EQ(Send(kContentChanged, 0), 0);
    EXPECT_EQ(Count("tool 4913", kColourToTool), autoClean == 1 ? 1 : 0);
    EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  }
  // The log still holds the last round, the one with auto-clean on, so the colour message sent to
  // the tool is there to inspect.
  for (const Seen& s : log) {
    if (s.id == kColourToTool) {
      EXPECT_EQ(s.b, PackColour(engine->GetColourState().first)) << "the packed first colour";
    }
  }
  // The tracing image's notices mark the painting modified too, but only as sets.
  for (const uint32_t id : {kTracingSet, kTracingMoved}) {
    engine->GetProjectInfo().modified = 0;
    EXPECT_EQ(Send(id, 0, 0), 0);
    EXPECT_EQ(engine->GetProjectInfo().modified, 0u);
    EXPECT_EQ(Send(id, 0, 1), 0);
    EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  }
  // A notice for the tool reaches it first, then the chain.
  log.clear();
  EXPECT_EQ(Send(kToolNotice, 0), 0);
  // The tool hears the notice twice: once directly, then again at its own place in the chain.
  EXPECT_EQ(Count("tool 4913", kToolNotice), 2);
  EXPECT_EQ(log.front().who, "tool 4913");
}

TEST_F(DispatchTest, ANewPaintingIsClampedTakenOverAndAnnounced) {
  StartEngine();
  ASSERT_EQ(Send(kSelectTool, 4900), 0);
  // Set beforehand so that the new painting's reset to 0 can be seen.
  engine->GetProjectInfo().modified = 1;
  log.clear();
  // Width 40000 is held to 32000 and resolution 7000 to 6000. Both are written back into the
  // sender's record, so the record passed in must be one that may change.
  CProjectInfo painting(40000, 300, gCString(u"Harbour"), gCString(), nullptr);
  painting.resolution = 7000.0f;
  painting.units = 1;
  EXPECT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
  EXPECT_EQ(painting.width, 32000u) << "clamped in the given record";
  EXPECT_EQ(painting.resolution, 6000.0f);
  // This is a reference to the live record. The checks after the later messages read the current
  // state through it without asking again.
  const CProjectInfo& project = engine->GetProjectInfo();
  EXPECT_EQ(project.width, 32000u);
  EXPECT_EQ(project.height, 300u);
  EXPECT_EQ(project.name, gCString(u"Harbour"));
  EXPECT_EQ(project.resolution, 6000.0f);
  EXPECT_EQ(project.units, 1u);
  EXPECT_EQ(project.modified, 0u);
  EXPECT_EQ(engine->GetRenderer()->GetLighting(), 1u);
  for (const uint32_t id :
       {kResolution, kUnits, kNewPaintingShown, kPaintingShown, kSaved, kNewPainting})
    EXPECT_TRUE(UiSaw(id)) << std::hex << id;
  EXPECT_EQ(engine->GetCanvas()->GetWidth(), 32000) << "the canvas set it up from the message";

  CProjectInfo* info = nullptr;
  EXPECT_EQ(Send(kPaintingInfo, Ptr(&info), 0), 0);
  EXPECT_EQ(info, &engine->GetProjectInfo());
  EXPECT_EQ(Send(kModified, 0), 0);
  EXPECT_EQ(project.modified, 1u);

  // A resolution that is no number keeps the painting's own.
  CProjectInfo unknown(64, 48, gCString(u"x"), gCString(), nullptr);
  unknown.resolution = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Send(kNewPainting, Ptr(&unknown)), 0);
  EXPECT_EQ(project.resolution, 6000.0f);
  EXPECT_EQ(unknown.resolution, 6000.0f);

  // Canvas lighting belongs to the renderer.
  uint32_t lighting = 0;
  EXPECT_EQ(Send(kLighting, Ptr(&lighting)), 0);
  EXPECT_EQ(engine->GetRenderer()->GetLighting(), 0u);
  lighting = 7;
  EXPECT_EQ(Send(kLighting, Ptr(&lighting), 0), 0);
  EXPECT_EQ(lighting, 0u);
}

TEST_F(DispatchTest, ResizeAndTurnsKeepTheProjectInfoAndRecordScripts) {
  InstallRecordingMembers();
  StartEngine();
  CProjectInfo painting(60, 40, gCString(u"p"), gCString(), nullptr);
  ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
  // Recording is switched on only after the painting exists, so the turn is what the script fake
  // gets to record.
  scriptFake->state = 1;
  log.clear();
  EXPECT_EQ(Send(kQuarterTurn, 0), 0);
  EXPECT_EQ(engine->GetProjectInfo().width, 40u);
  EXPECT_EQ(engine->GetProjectInfo().height, 60u);
  EXPECT_EQ(engine->GetCanvas()->GetWidth(), 40);
  EXPECT_EQ(Count("record turn", 1), 1) << "null b turns the one way";
  EXPECT_TRUE(UiSaw(kLayersAboutToChange));
  EXPECT_TRUE(UiSaw(kStencilsChanged));
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);

  CanvasResizeRequest request;
  request.width = 20;
  request.height = 30;
  request.resolution = 3.0f;
  request.unit = 2;
  request.mode = 1;
  EXPECT_EQ(Send(kResize, Ptr(&request)), 0);
  EXPECT_EQ(engine->GetProjectInfo().width, 20u);
  // The requested resolution of 3 lies below the lower limit and is raised to 10, in the project
  // as well as in the request itself.
  EXPECT_EQ(engine->GetProjectInfo().resolution, 10.0f);
  EXPECT_EQ(request.resolution, 10.0f) << "clamped in the request";
  EXPECT_EQ(engine->GetProjectInfo().units, 2u);

  // A refused resize is shown and the painting keeps its size.
  request.width = 0;
  host.shown.clear();
  EXPECT_NE(Send(kResize, Ptr(&request)), 0);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(engine->GetProjectInfo().width, 20u);
  EXPECT_EQ(engine->GetCanvas()->GetWidth(), 20);
}

TEST_F(DispatchTest, TheLayersFindTheCanvasPaperThroughTheEngine) {
  PaperSettings paper;
  // An a of all ones asks for the canvas's paper, while another value names a layer, as the 99
  // below does.
  EXPECT_EQ(Send(kPaperSettings, Ptr(&paper), 0, static_cast<uint64_t>(-1)), 0)
      << "no canvas: not answered";
  StartEngine();
  CProjectInfo painting(32, 32, gCString(u"p"), gCString(), nullptr);
  ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
  PaperSettings canvasPaper;
  ASSERT_EQ(engine->GetCanvas()->GetLayerManager().AccessPaperSettings(&canvasPaper, 0), kStatusOk);
  PaperSettings asked;
  // A scale of -5 is planted so that an answer of 0 without filling the record would show in the
  // comparison.
  asked.scale = -5.0f;
  EXPECT_EQ(Send(kPaperSettings, Ptr(&asked), 0, static_cast<uint64_t>(-1)), 0);
  EXPECT_EQ(asked.scale, canvasPaper.scale);
  EXPECT_EQ(Send(kPaperSettings, 0, 0, static_cast<uint64_t>(-1)), kStatusBadParameter);
  EXPECT_EQ(Send(kPaperSettings, Ptr(&asked), 0, 99), kStatusBadParameter) << "no such layer";
  PaperImageQuery query;
  query.id = 77;
  EXPECT_EQ(Send(kFindPaperImage, Ptr(&query), 0), 0);
  EXPECT_EQ(query.image, nullptr) << "no interface keeps paper images";
  // The cell transforms ask whether moves snap to whole cells.
  uint32_t snap = 0;
  EXPECT_EQ(Send(kSnapMovesToCells, Ptr(&snap), 0), 0);
  EXPECT_EQ(snap, 1u);
}

int32_t gPluginInits = 0;

class CountingPlugins final : public EngineFilterPlugins {
 public:
  gCStatus Init() override {
    ++gPluginInits;
    return kStatusOk;
  }
};

TEST_F(DispatchTest, TheMainSurfaceMakesTheFilterPlugInsOnce) {
  // The counter is global because the engine makes and owns the manager. It is reset here so that
  // repeated runs in one process start from 0.
  gPluginInits = 0;
  class PluginHost final : public EngineHost {
   public:
    std::unique_ptr<EngineFilterPlugins> MakeFilterPluginManager() override {
      return std::make_unique<CountingPlugins>();
    }
  } pluginHost;
  SetEngineHost(&pluginHost);
  EXPECT_EQ(engine->GetFilterPlugins(), nullptr);
  EXPECT_EQ(Send(kMainSurfaceReady, 0), 0);
  EXPECT_NE(engine->GetFilterPlugins(), nullptr);
  // The second notice finds the manager already there. It still travels on to the interface, but
  // neither makes nor initialises another one.
  EXPECT_EQ(Send(kMainSurfaceReady, 0), 0);
  EXPECT_EQ(gPluginInits, 1);
  EXPECT_TRUE(UiSaw(kMainSurfaceReady));
  // The fixture's host goes back in before the local one is destroyed, so that the engine is not
  // left with a pointer to it.
  SetEngineHost(&host);
}

TEST_F(DispatchTest, TheUpdateRowsDriveTheUpdateClient) {
  class ScriptedClient final : public EngineUpdateClient {
   public:
    uint32_t GetMode() override { return mode; }
    void Poll() override { ++polls; }
    // Stop leaves a mode of its own, 5, so that the test can read from the mode whether the client
    // was stopped.
    void Stop() override { mode = 5; }
    gCStatus CloseSession() override { return closeAnswer; }
    gCStatus RunUpdateCommands(uint32_t quit) override {
      lastQuit = quit;
      return runAnswer;
    }
    uint32_t mode = 0;
    int32_t polls = 0;
    uint32_t lastQuit = 9;
    gCStatus closeAnswer = kStatusOk;
    gCStatus runAnswer = kStatusOk;
  };
  auto owned = std::make_unique<ScriptedClient>();
  ScriptedClient* client = owned.get();
  engine->SetUpdateClient(std::move(owned));
  EXPECT_EQ(Send(kCancelUpdateCheck, 0), 0);
  EXPECT_EQ(client->polls, 0) << "nothing to cancel";
  // With mode 1 the cancel has something to do: the client is stopped and polled twice. With mode
  // 0 above it was not polled at all, so the total is 2.
  client->mode = 1;
  EXPECT_EQ(Send(kCancelUpdateCheck, 0), 0);
  EXPECT_EQ(client->mode, 5u);
  EXPECT_EQ(client->polls, 2);
  // The cancel before left the mode at 5, so it is set back to 1. Otherwise there would be nothing
  // to cancel and the failing close would not be reached.
  client->mode = 1;
  client->closeAnswer = kStatusNetFailure;
  log.clear();
  EXPECT_EQ(Send(kCancelUpdateCheck, 0), kStatusNetFailure);
  EXPECT_FALSE(UiSaw(kCancelUpdateCheck)) << "a failure skips the chain";
  EXPECT_EQ(Send(kRunUpdateCommands, 1), 0);
  EXPECT_EQ(client->lastQuit, 1u);
  client->runAnswer = kStatusFailure;
  EXPECT_EQ(Send(kRunUpdateCommands, 0), kStatusFailure);
  client->mode = 1;
  EXPECT_EQ(Send(kUpdateClientStop, 0), 0);
  EXPECT_EQ(client->mode, 5u);
  EXPECT_EQ(Send(kReservedQuery, 0), 10);
}

}  // namespace backbonetest

namespace backbonetest {

// One handled id sent with a null b: its answer, and whether it went on to the interface.
struct NullRowCase {
  // The flag belongs to the first send of a row. The loop then sends the same id again with flag
  // 0, and that one must stay in the engine whatever reachesUi says.
  uint32_t id;
  int32_t flag;
  int64_t answer;
  bool reachesUi;
};

TEST_F(DispatchTest, EveryRowToleratesANullParameterAndQueriesStayInTheEngine) {
  StartEngine();
  const NullRowCase cases[] = {
      {kMainSurfaceReady, 1, 0, true},
      {kPaintingInfo, 1, 0, false},
      {kModified, 1, 0, false},
      {kModifiedFlag, 1, 0, false},
      {kContentChanged, 1, 0, true},
      {kAutoClean, 1, 0, true},
      {kColourToTool, 1, 0, true},
      {kPressureResponse, 1, 0, true},
      {kToolWeight, 1, 0, true},
      {kToolProperty, 1, 0, true},
      {kTracingSet, 1, 0, true},
      {kTracingMoved, 1, 0, true},
      {kNoTool, 1, 0, true},
      {kCurrentToolId, 1, 0, true},
      {kToolList, 1, 0, false},
      {kToolNotice, 1, 0, true},
      {kSupportsAutoClean, 1, 0, false},
      {kTabletPointer, 1, 0, true},
      {kMetallic, 1, 0, true},
      {kResolution, 1, 0, true},
      {kUnits, 1, 0, true},
      {kUpdatePolling, 1, 0, true},
      {kRunUpdateCommands, 1, 0, true},
      {kUpdatePrompt, 1, 0, true},
      {kCurrentTool, 1, 0, true},
      {kToolHasWeight, 1, 0, false},
      {kFindTool, 1, 0, false},
      {kFindTool, 0, 0, false},
      {kMoveToolMode, 1, 0, true},
      {kCancelUpdateCheck, 1, 0, true},
      {kScratchFolder, 1, 0, true},
      {kLighting, 1, 0, true},
      {kRecentAdd, 1, 0, true},
      {kRecentRemove, 1, 0, true},
      {kRecentCount, 1, 0, true},
      {kRecentEntry, 1, 0, true},
      {kRecentMaximum, 1, 0, true},
      {kRecentClear, 1, 0, true},
      {kColourState, 1, 0, true},
      {kFirstColour, 1, 0, true},
      {kFirstRgb, 1, 0, true},
      {kFirstHls, 1, 0, true},
      {kFirstAlpha, 1, 0, true},
      {kFirstPacked, 1, 0, true},
      {kSecondColour, 1, 0, true},
      {kSecondRgb, 1, 0, true},
      {kSecondHls, 1, 0, true},
      {kSecondAlpha, 1, 0, true},
      {kSecondPacked, 1, 0, true},
      {kBackupGenerations, 1, 0, true},
      {kReservedQuery, 1, 10, false},
      {kUpdateClientStop, 1, 0, true},
  };
  // One engine serves all rows, so what a row does, such as leaving no tool current, holds for the
  // rows after it. Keep that in mind when adding or moving rows.
  for (const NullRowCase& c : cases) {
    log.clear();
    EXPECT_EQ(Send(c.id, 0, c.flag), c.answer) << std::hex << c.id;
    EXPECT_EQ(UiSaw(c.id), c.reachesUi) << std::hex << c.id;
    // The same message as a query never leaves the engine.
    log.clear();
    (void)Send(c.id, 0, 0);  // the answer is the row's own
    EXPECT_FALSE(UiSaw(c.id)) << std::hex << c.id;
  }
}

}  // namespace backbonetest

namespace backbonetest {

// A journal whose binding and rebuilding answer what the test says.
class FailingJournal final : public EngineJournal {
 public:
  // The address of a member is handed out, so it is valid only as long as this journal lives.
  // Whoever replaces the journal has to install other records in its place.
  UndoJournal* Records() override { return &records; }
  gCStatus AttachCanvas(CCanvas*, int32_t width, int32_t height) override {
    // The size is noted before the answer is given, so that the test can check it even when the
    // call fails. A size of -1 by -1 means the call was not made.
    attached = {width, height};
    return attachAnswer;
  }
  gCStatus Reset(int32_t width, int32_t height) override {
    reset = {width, height};
    return resetAnswer;
  }
  CNoUndoJournal records;
  gCStatus attachAnswer = kStatusOk;
  gCStatus resetAnswer = kStatusOk;
  IPoint attached{-1, -1};
  IPoint reset{-1, -1};
};

TEST_F(DispatchTest, AJournalThatCannotFollowThePaintingStopsTheCommand) {
  StartEngine();
  auto owned = std::make_unique<FailingJournal>();
  FailingJournal* journal = owned.get();
  engine->SetJournal(std::move(owned));
  EXPECT_EQ(GetUndoJournal(), &journal->records) << "installed for the layers at once";

  CProjectInfo painting(70, 50, gCString(u"p"), gCString(), nullptr);
  journal->attachAnswer = kStatusReadWrite;
  log.clear();
  EXPECT_EQ(Send(kNewPainting, Ptr(&painting)), kStatusReadWrite);
  EXPECT_EQ(journal->attached, (IPoint{70, 50})) << "bound at the new size";
  EXPECT_FALSE(UiSaw(kSaved));
  EXPECT_FALSE(UiSaw(kNewPainting)) << "the chain is skipped";

  journal->attachAnswer = kStatusOk;
  // The same painting is now accepted, which gives the quarter turn below a known size of 70 by 50
  // to start from.
  ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
  journal->resetAnswer = kStatusReadWrite;
  host.shown.clear();
  log.clear();
  // The turned size, 50 by 70, reaches the journal, which refuses it. The failure is shown and
  // returned and the turn's own message stops, yet the interface still gets the painting's
  // information and a view change.
  EXPECT_EQ(Send(kQuarterTurn, 1), kStatusReadWrite);
  EXPECT_EQ(journal->reset, (IPoint{50, 70}));
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].first, kStatusReadWrite);
  EXPECT_TRUE(UiSaw(kNewPainting)) << "the interface is told the painting's information";
  EXPECT_TRUE(UiSaw(kViewChange));
  EXPECT_FALSE(UiSaw(kQuarterTurn));
  // The half turn keeps the size: nothing to rebuild.
  journal->reset = {-1, -1};
  EXPECT_EQ(Send(kHalfTurn, 0), 0);
  EXPECT_EQ(journal->reset, (IPoint{-1, -1}));

  // Taking the journal out ends the engine's hold on it, so the plain pointer from above must not
  // be used after this line.
  engine->SetJournal(nullptr);
  EXPECT_EQ(GetUndoJournal(), engine->GetJournal().Records()) << "the default back in place";
}

}  // namespace backbonetest
