/*
 * Checks the stylus state manager by itself, against a fake engine that records the messages it
 * gets instead of acting on real tools. The tests call SwitchStylusState directly, or send the
 * panel's messages through HandleStylusStateMessage, and then compare the stored states with the
 * fake's toEngine and toUI logs, where order counts. Setting a test up can itself send messages,
 * so the logs are cleared just before the step under test. The later tests compare written records
 * byte by byte, and feed hand-built or damaged bytes to the reader to show what it keeps, drops or
 * refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/backbone/core/StylusStates.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "support/ImageFileFixtures.h"
#include "support/ScopedAllocFailure.h"

namespace stylustest {

using imagefiles::Bytes;
using imagefiles::ByteWriter;

// The sender the fake gives for itself. Notices about a switch carry it as their first value,
// while the notice after a read carries 0 there.
constexpr uint64_t kEngine = 0xE1;
// The lower half picks the default name: 0x802 and 0x812 both count as a pen, 0x902 as an
// airbrush. The upper half only keeps the keys apart.
constexpr uint64_t kPen = (uint64_t{7} << 32) | 0x802;
constexpr uint64_t kAirbrush = (uint64_t{9} << 32) | 0x902;
constexpr uint64_t kOther = (uint64_t{3} << 32) | 0x812;

// The defaulted comparison covers the id and both values, so a whole log can be checked against an
// expected list in one step.
struct Sent {
  uint32_t id;
  uint64_t a;
  uint64_t b;
  bool operator==(const Sent&) const = default;
};

// Red is simply set to the hue's number as a recognisable mark. It is not converted from the hue,
// so these colours are unfit for checks on red, green and blue.
ColourState Colours(float hue, float metallic) {
  ColourState c;
  c.first.hue = hue;
  c.first.lightness = 0.5f;
  c.first.saturation = 1.0f;
  c.first.red = hue;
  c.metallic = metallic;
  return c;
}

// An engine with a tool list, whose tools keep their settings as text, and which records every
// message it is sent.
class FakeEngine final : public StylusStateEngine {
 public:
  uint32_t CurrentToolId() override { return tool; }
  // Fails before any byte goes out when failWrites is set. Otherwise the text goes out with
  // neither length nor terminator, so the reader must take the stream's end as the end of the
  // settings.
  gCStatus WriteToolSettings(gCStream& out) override {
    if (failWrites) return kStatusReadWrite;
    const std::string& text = settings[tool];
    return out.WriteBytes(text.data(), text.size());
  }
  // Takes everything from the stream's position to its end and gives it to whichever tool is
  // current. The right tool must therefore be selected first and the stream must stand at the
  // start of the settings. An empty rest is valid and clears the tool's text.
  gCStatus ReadToolSettings(gCStream& in) override {
    std::string text(static_cast<size_t>(in.GetLength() - in.Tell()), '\0');
    if (!text.empty() && in.ReadBytes(text.data(), text.size()) != 0) return kStatusReadWrite;
    settings[tool] = text;
    restored.push_back(tool);
    return kStatusOk;
  }
  void GetColourState(ColourState* out) override { *out = colours; }
  // A tool without an entry has an empty preset name.
  gCString ToolPresetName(uint32_t id) override {
    const auto found = presets.find(id);
    return found == presets.end() ? gCString() : gCString(found->second.c_str());
  }
  uint64_t Sender() override { return kEngine; }
  // Besides being logged, two messages take effect. Selecting a tool outside the list lands on
  // 4900, which lets a test see a selection that did not get what it asked for. A colour message
  // carries an address, so the colours are copied at once and the logged address is not followed
  // later.
  uint32_t SendToEngine(uint32_t id, uint64_t a, uint64_t b) override {
    toEngine.push_back({id, a, b});
    if (id == engine_msg::kSelectTool)
      tool = tools.count(static_cast<uint32_t>(b)) ? static_cast<uint32_t>(b) : 4900;
    if (id == engine_msg::kColourState) colours = *reinterpret_cast<const ColourState*>(b);
    return 0;
  }
  uint32_t SendToUI(uint32_t id, uint64_t a, uint64_t b) override {
    toUI.push_back({id, a, b});
    return 0;
  }

  // Ids that a selection can reach. Erasing one makes a request for it end on 4900.
  std::set<uint32_t> tools{4900, 4901, 4902, 4904, 4906};
  // 0 stands for no current tool.
  uint32_t tool = 0;
  std::map<uint32_t, std::string> settings;
  std::map<uint32_t, std::u16string> presets;
  ColourState colours;
  bool failWrites = false;
  // The tools that were current at each settings read, in order. It stays empty when nothing was
  // restored.
  std::vector<uint32_t> restored;
  std::vector<Sent> toEngine;
  std::vector<Sent> toUI;
};

// Reads the whole block whatever the stream's position, and passes the length along so that NUL
// bytes inside the settings survive.
std::string SettingsText(CStylusState& state) {
  gCMemFile& s = state.Settings();
  return std::string(reinterpret_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetSize()));
}

// Whatever the local pointer holds after the swap is freed on return. The block is not rewound
// after writing, so a restore gives the full text only if the stream is taken back to its start
// before the engine reads it.
void PutSettings(CStylusState& state, const std::string& text) {
  std::unique_ptr<gCMemFile> block(new gCMemFile());
  ASSERT_EQ(block->WriteBytes(text.data(), text.size()), 0u);
  state.SwapSettings(block);
}

// The engine is declared before the manager because members are built in that order and destroyed
// in reverse, so the manager does not outlive the engine it calls.
class StylusStatesTest : public ::testing::Test {
 protected:
  FakeEngine engine;
  CStylusStateManager states{engine};
};

// Arriving does not capture: the engine's current tool is 4901, yet the new state keeps tool 0.
// With nothing to restore, the engine hears nothing and the interface gets the added notice alone.
TEST_F(StylusStatesTest, AFirstStylusGetsAnEmptyStateAndTheSameStylusAgainDoesNothing) {
  engine.tool = 4901;
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  ASSERT_EQ(states.States().Count(), 1);
  EXPECT_EQ(states.States().At(0)->key, kPen);
  EXPECT_EQ(states.States().At(0)->toolId, 0u);
  EXPECT_EQ(states.CurrentStylus(), kPen);
  EXPECT_EQ(engine.toUI, (std::vector<Sent>{{kMsgStylusStateAdded, kEngine, kPen}}));
  EXPECT_TRUE(engine.toEngine.empty());

  engine.toUI.clear();
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  EXPECT_TRUE(engine.toUI.empty());
  EXPECT_TRUE(engine.toEngine.empty());
  EXPECT_EQ(states.States().Count(), 1);
}

// The pen meets the engine with a state set up as the case says, the user paints with the pen's
// tool, changes to the airbrush (which gets its own tool and colours), then comes back.
struct SwitchCase {
  const char* name;
  // At 0 the state takes no part in storing or restoring. In the second row 4904 survives being
  // put down with 4901, and is not selected when the pen returns.
  uint32_t remember;
  // Guards the stored tool against being overwritten but still lets it be restored: in the third
  // row 4904 stays stored and comes back.
  uint32_t locked;
  uint32_t storedTool;   // the pen's state before it is used; 0 for none
  uint32_t toolOnLeave;  // 0: no tool current when the pen is put down
  uint32_t expectStored;
  // Expected only where the pen's tool was really captured, which is the first row.
  bool expectOutgoingNote;  // 0xFF001198 with the pen's key when it is put down
  uint32_t expectToolBack;  // the current tool after coming back
  // When false, the airbrush's colours stay in force after the pen returns.
  bool expectColoursBack;
};

// Every row builds its own fake and manager, so nothing carries over from one to the next.
TEST_F(StylusStatesTest, PuttingDownAndPickingUpAStylusStoresAndRestoresItsTool) {
  // In the last row the lock prevents 4901 from being captured and there is no stored tool to go
  // back to, so the airbrush's 4902 remains current.
  const SwitchCase cases[] = {
      {"remembered", 1, 0, 0, 4901, 4901, true, 4901, true},
      {"remembers nothing", 0, 0, 4904, 4901, 4904, false, 4902, false},
      {"locked", 1, 1, 4904, 4901, 4904, false, 4904, true},
      {"no tool current", 1, 0, 0, 0, 0, false, 4902, false},
      {"locked without a tool", 1, 1, 0, 4901, 0, false, 4902, false},
  };
  // The three hues differ so that one number tells where a colour came from: 0.25 from the engine
  // while the pen was in use, 0.75 from the prepared state, 0.5 from the airbrush.
  const ColourState penColours = Colours(0.25f, 0.5f);
  const ColourState storedColours = Colours(0.75f, 0.125f);
  const ColourState airbrushColours = Colours(0.5f, 1.0f);
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine fake;
    CStylusStateManager manager(fake);
    // This pointer is used after the second Append and after the switches, so the test relies on
    // the array not moving its states when it grows.
    CStylusState* pen = manager.States().Append();
    ASSERT_NE(pen, nullptr);
    pen->key = kPen;
    pen->remember = c.remember;
    pen->locked = c.locked;
    pen->toolId = c.storedTool;
    pen->colours = storedColours;
    PutSettings(*pen, "stored settings");
    CStylusState* airbrush = manager.States().Append();
    airbrush->key = kAirbrush;
    airbrush->toolId = 4902;
    airbrush->colours = airbrushColours;
    PutSettings(*airbrush, "airbrush settings");

    // Picking the pen up may already restore 4904 and its colours. The engine's tool, settings and
    // colours are therefore set after this call, and the logs cleared.
    ASSERT_EQ(manager.SwitchStylusState(kPen), 0u);
    fake.tool = c.toolOnLeave;
    fake.settings[4901] = "pen settings";
    fake.colours = penColours;
    fake.presets[4901] = u"Wet round";
    fake.toUI.clear();
    fake.toEngine.clear();

    ASSERT_EQ(manager.SwitchStylusState(kAirbrush), 0u);
    EXPECT_EQ(pen->toolId, c.expectStored);
    // True in the first row alone: 4901 is in the state now and was not there before. It decides
    // whether the settings, preset and hue below are the captured or the prepared ones.
    const bool stored = c.expectStored == 4901 && c.storedTool != 4901;
    EXPECT_EQ(SettingsText(*pen), stored ? "pen settings" : "stored settings");
    EXPECT_EQ(pen->preset, stored ? gCString(u"Wet round") : gCString());
    EXPECT_EQ(pen->colours.first.hue, stored ? 0.25f : 0.75f);
    std::vector<Sent> ui;
    // The note for the pen put down comes before the one for the pen picked up.
    if (c.expectOutgoingNote) ui.push_back({kMsgStylusChanged, kEngine, kPen});
    ui.push_back({kMsgStylusChanged, kEngine, kAirbrush});
    EXPECT_EQ(fake.toUI, ui);
    // The airbrush's own tool, settings and colours came back.
    EXPECT_EQ(fake.tool, 4902u);
    EXPECT_EQ(fake.settings[4902], "airbrush settings");
    EXPECT_EQ(fake.colours.first.hue, 0.5f);

    // Picking up the airbrush logged a restore of 4902, which must not count towards the pen's
    // return.
    fake.toUI.clear();
    fake.restored.clear();
    ASSERT_EQ(manager.SwitchStylusState(kPen), 0u);
    EXPECT_EQ(fake.tool, c.expectToolBack);
    EXPECT_EQ(fake.colours.first.hue,
              c.expectColoursBack ? pen->colours.first.hue : airbrushColours.first.hue);
    // The comparison is with the pen's own state, so it fits both kinds of row: captured values of
    // hue 0.25 in the first, prepared ones of hue 0.75 in the locked one.
    if (c.expectColoursBack) {
      EXPECT_EQ(fake.restored, std::vector<uint32_t>{c.expectToolBack});
      EXPECT_EQ(fake.settings[c.expectToolBack], SettingsText(*pen));
    }
    // Arriving always says so, even when nothing is restored.
    ASSERT_FALSE(fake.toUI.empty());
    EXPECT_EQ(fake.toUI.back(), (Sent{kMsgStylusChanged, kEngine, kPen}));
    EXPECT_EQ(manager.CurrentStylus(), kPen);
  }
}

// The settings go to the tool that is current, so the selection has to come first. This state has
// no settings block filled in, and the restored message is still sent.
TEST_F(StylusStatesTest, RestoringSelectsThenReadsSettingsThenSetsColours) {
  CStylusState* pen = states.States().Append();
  pen->key = kPen;
  pen->toolId = 4904;
  pen->colours = Colours(0.125f, 0.25f);
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  ASSERT_EQ(engine.toEngine.size(), 3u);
  EXPECT_EQ(engine.toEngine[0], (Sent{engine_msg::kSelectTool, kEngine, 4904}));
  EXPECT_EQ(engine.toEngine[1], (Sent{engine_msg::kToolSettingsRestored, kEngine, 0}));
  EXPECT_EQ(engine.toEngine[2].id, engine_msg::kColourState);
  EXPECT_EQ(engine.colours.metallic, 0.25f);

  // A tool the engine does not have is not given the stored settings; colours still come.
  FakeEngine fallback;
  // The request for 4904 now ends on 4900. The manager has to compare the current tool with the
  // one it asked for, or 4904's settings would be loaded into 4900. Two messages instead of three
  // show that the settings step was skipped.
  fallback.tools.erase(4904);
  CStylusStateManager other(fallback);
  CStylusState* copy = other.States().Append();
  copy->key = kPen;
  copy->toolId = 4904;
  PutSettings(*copy, "for the ink pen");
  ASSERT_EQ(other.SwitchStylusState(kPen), 0u);
  EXPECT_EQ(fallback.tool, 4900u);
  EXPECT_TRUE(fallback.restored.empty());
  ASSERT_EQ(fallback.toEngine.size(), 2u);
  EXPECT_EQ(fallback.toEngine[1].id, engine_msg::kColourState);
}

// The write fails while the pen is being put down, and the whole switch is given up: the pen stays
// current, no airbrush state is added and no notice goes out. A state must not be altered until
// its new settings have been written successfully.
TEST_F(StylusStatesTest, AFailingSettingsWriteChangesNothing) {
  CStylusState* pen = states.States().Append();
  pen->key = kPen;
  pen->toolId = 4904;
  pen->colours = Colours(0.75f, 0.0f);
  PutSettings(*pen, "ink pen settings");
  pen->preset = gCString(u"Fine");
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);

  // Tool and colours all differ from the stored ones, so a half-finished capture would show in one
  // of the checks.
  engine.tool = 4901;
  engine.colours = Colours(0.25f, 1.0f);
  engine.failWrites = true;
  engine.toUI.clear();
  EXPECT_EQ(states.SwitchStylusState(kAirbrush), kStatusReadWrite);
  EXPECT_EQ(states.CurrentStylus(), kPen);
  EXPECT_EQ(states.States().Count(), 1);
  EXPECT_EQ(pen->toolId, 4904u);
  EXPECT_EQ(SettingsText(*pen), "ink pen settings");
  EXPECT_EQ(pen->preset, gCString(u"Fine"));
  EXPECT_EQ(pen->colours.first.hue, 0.75f);
  EXPECT_TRUE(engine.toUI.empty());

  // The state still restores what it held, not a tool at its defaults.
  engine.failWrites = false;
  // Locking keeps the next switch from capturing 4904 anew, so the state still holds what it had
  // before the failed write.
  pen->locked = 1;
  ASSERT_EQ(states.SwitchStylusState(kAirbrush), 0u);
  engine.tool = 4900;
  engine.restored.clear();
  // With the tool's live text changed, the old text can come back only from the pen's state.
  engine.settings[4904] = "changed since";
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  EXPECT_EQ(engine.tool, 4904u);
  EXPECT_EQ(engine.settings[4904], "ink pen settings");
  EXPECT_EQ(engine.colours.first.hue, 0.75f);
}

// Switching to key 0 is a way to put the pen down: its tool is captured as in any other switch,
// and the arrival notice then carries key 0.
TEST_F(StylusStatesTest, KeyZeroStoresTheOutgoingStylusAndLeavesNoneCurrent) {
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  engine.tool = 4902;
  engine.toUI.clear();
  ASSERT_EQ(states.SwitchStylusState(0), 0u);
  EXPECT_EQ(states.CurrentStylus(), 0u);
  EXPECT_EQ(states.States().At(0)->toolId, 4902u);
  EXPECT_EQ(engine.toUI, (std::vector<Sent>{{kMsgStylusChanged, kEngine, kPen},
                                            {kMsgStylusChanged, kEngine, 0}}));
}

// No tool is current here, so putting the pen down has nothing to store and the failure falls on
// creating the airbrush's state.
TEST_F(StylusStatesTest, ANewStateWithoutMemoryAnswersFiveAndChangesNothing) {
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  engine.toUI.clear();
  {
    // The inner block ends the failing allocations before the checks run.
    ScopedAllocFailure failing(1, true);
    EXPECT_EQ(states.SwitchStylusState(kAirbrush), kStatusNoMemory);
  }
  EXPECT_EQ(states.States().Count(), 1);
  EXPECT_EQ(states.CurrentStylus(), kPen);
  EXPECT_TRUE(engine.toUI.empty());
}

TEST_F(StylusStatesTest, DefaultNamesFollowTheKindOfPen) {
  gCMemFile file;
  // The text after the bar is not part of the name: "Pen|tip" is expected back as "Pen".
  const std::pair<uint32_t, const char16_t*> texts[] = {{kStylusNamePen, u"Pen|tip"},
                                                        {kStylusNameAirbrush, u"Airbrush"},
                                                        {kStylusNameInverted, u"Pen end"},
                                                        {kStylusNameOther, u"Stylus"}};
  for (const auto& [id, text] : texts) {
    ASSERT_EQ(WriteStringRecord(&file, id, gCString(), gCString(text)), 0u);
  }
  gCStringTable strings;
  ASSERT_EQ(strings.Load(&file, 1), 0u);
  AppResourceSet set;
  set.strings = &strings;
  // The resource set and its string table are locals, so they must be taken out again before the
  // test returns. The loop uses EXPECT rather than ASSERT so that a mismatch cannot skip that
  // step.
  SetAppResources(&set);
  // Bits 4 to 7 are ignored and the rest of the lower half is matched, so 0x8F6 becomes 0x806,
  // which has no name of its own and gets the general one, as key 0 does.
  const struct {
    uint64_t key;
    const char16_t* name;
  } cases[] = {{kPen, u"Pen"},
               {kAirbrush, u"Airbrush"},
               {(uint64_t{1} << 32) | 0x804, u"Pen end"},
               {(uint64_t{1} << 32) | 0x8F6, u"Stylus"},  // masked: 0x806
               {0x0812, u"Pen"},                          // masked: 0x802
               {kOther, u"Pen"},
               {0, u"Stylus"}};
  for (const auto& c : cases) {
    CStylusState state;
    state.key = c.key;
    EXPECT_EQ(state.GetDefaultName(), gCString(c.name)) << std::hex << c.key;
  }
  SetAppResources(nullptr);
}

// The stylus panel's messages, each through the dispatcher row.
TEST_F(StylusStatesTest, PanelMessages) {
  // The meaning of b depends on the message: a stylus key for some, the address of a variable or
  // query for others. passOn reports whether the message should travel on.
  const auto send = [&](uint32_t id, uint64_t b, int32_t flag, bool* passOn) {
    return HandleStylusStateMessage(states, id, kEngine, b, flag, passOn);
  };
  bool passOn = false;
  // kPen appears twice, at positions 0 and 3, so the checks can tell messages that act on the
  // first match, the last match or every match apart.
  for (uint64_t key : {kPen, kAirbrush, kOther, kPen}) {
    CStylusState* state = states.States().Append();
    state->key = key;
    state->toolId = 4901;
    PutSettings(*state, "settings");
  }
  ASSERT_EQ(states.SwitchStylusState(kAirbrush), 0u);

  CStylusStateArray* array = nullptr;
  EXPECT_EQ(send(kMsgStylusStateArray, reinterpret_cast<uint64_t>(&array), 0, &passOn), 0u);
  EXPECT_TRUE(passOn);
  EXPECT_EQ(array, &states.States());

  uint64_t current = 1;
  EXPECT_EQ(send(kMsgCurrentStylus, reinterpret_cast<uint64_t>(&current), 0, &passOn), 0u);
  EXPECT_EQ(current, kAirbrush);
  // A missing address is tolerated here and the message still travels on, unlike the find message
  // below.
  EXPECT_EQ(send(kMsgCurrentStylus, 0, 0, &passOn), 0u);
  EXPECT_TRUE(passOn);

  // 0xFF001196: the first state with the key; nothing found leaves out alone; null b stops.
  StylusStateQuery query{kPen, nullptr};
  EXPECT_EQ(send(kMsgFindStylusState, reinterpret_cast<uint64_t>(&query), 0, &passOn), 0u);
  EXPECT_EQ(query.out, states.States().At(0));
  // The result starts out pointing at another state, so an overwrite with null would be noticed.
  StylusStateQuery missing{0x55, states.States().At(1)};
  EXPECT_EQ(send(kMsgFindStylusState, reinterpret_cast<uint64_t>(&missing), 0, &passOn), 0u);
  EXPECT_EQ(missing.out, states.States().At(1));
  EXPECT_EQ(send(kMsgFindStylusState, 0, 0, &passOn), 0u);
  EXPECT_FALSE(passOn);

  // Capture fills the last state with the key, whatever its switches.
  engine.tool = 4906;
  engine.settings[4906] = "eraser";
  engine.presets[4906] = u"Soft";
  states.States().At(3)->locked = 1;
  states.States().At(3)->remember = 0;
  EXPECT_EQ(send(kMsgCaptureStylusState, kPen, 1, &passOn), 0u);
  EXPECT_TRUE(passOn);
  EXPECT_EQ(states.States().At(3)->toolId, 4906u);
  EXPECT_EQ(SettingsText(*states.States().At(3)), "eraser");
  EXPECT_EQ(states.States().At(3)->preset, gCString(u"Soft"));
  EXPECT_EQ(states.States().At(0)->toolId, 4901u);
  // A failed capture answers with its status and stops the message, so nobody further along hears
  // of a capture that did not happen.
  engine.failWrites = true;
  EXPECT_EQ(send(kMsgCaptureStylusState, kPen, 1, &passOn), kStatusReadWrite);
  EXPECT_FALSE(passOn);
  engine.failWrites = false;

  // Forget empties the tool of every state with the key; key 0 of all.
  EXPECT_EQ(send(kMsgForgetStylusTool, kPen, 1, &passOn), 0u);
  EXPECT_EQ(states.States().At(0)->toolId, 0u);
  EXPECT_EQ(states.States().At(3)->toolId, 0u);
  EXPECT_EQ(SettingsText(*states.States().At(0)), "");
  EXPECT_EQ(states.States().At(1)->toolId, 4901u);
  EXPECT_EQ(send(kMsgForgetStylusTool, 0, 1, &passOn), 0u);
  EXPECT_EQ(states.States().At(1)->toolId, 0u);
  EXPECT_EQ(states.States().At(2)->toolId, 0u);

  // Remove every state with the key; the stylus in use is forgotten with its state.
  EXPECT_EQ(send(kMsgRemoveStylusStates, kPen, 0, &passOn), 0u);  // a get removes nothing
  EXPECT_EQ(states.States().Count(), 4);
  EXPECT_EQ(send(kMsgRemoveStylusStates, kPen, 1, &passOn), 0u);
  EXPECT_EQ(states.States().Count(), 2);
  // Two states went, but neither belonged to the stylus in use, so that one remains current.
  EXPECT_EQ(states.CurrentStylus(), kAirbrush);
  EXPECT_EQ(send(kMsgRemoveStylusStates, kAirbrush, 1, &passOn), 0u);
  EXPECT_EQ(states.States().Count(), 1);
  EXPECT_EQ(states.CurrentStylus(), 0u);
  // Key 0 stands for every state, here as in the forget message.
  EXPECT_EQ(send(kMsgRemoveStylusStates, 0, 1, &passOn), 0u);
  EXPECT_EQ(states.States().Count(), 0);
}

TEST_F(StylusStatesTest, TheSwitchMessage) {
  bool passOn = false;
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  // With a tool current, storing the pen at switch-off would leave 4902 in its state. The 0 found
  // there below shows that nothing was stored.
  engine.tool = 4902;
  // The 7 is a marker that the answer must replace. A fresh manager answers 1, so the states start
  // switched on.
  uint32_t value = 7;
  EXPECT_EQ(HandleStylusStateMessage(states, kMsgStylusStatesSwitch, kEngine,
                                     reinterpret_cast<uint64_t>(&value), 0, &passOn),
            0u);
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(passOn);
  value = 0;
  EXPECT_EQ(HandleStylusStateMessage(states, kMsgStylusStatesSwitch, kEngine,
                                     reinterpret_cast<uint64_t>(&value), 1, &passOn),
            0u);
  EXPECT_EQ(states.IsOn(), 0u);
  EXPECT_EQ(states.CurrentStylus(), 0u);  // forgotten, not stored
  EXPECT_EQ(states.States().At(0)->toolId, 0u);
  value = 1;
  EXPECT_EQ(HandleStylusStateMessage(states, kMsgStylusStatesSwitch, kEngine,
                                     reinterpret_cast<uint64_t>(&value), 1, &passOn),
            0u);
  EXPECT_EQ(states.IsOn(), 1u);
  // Switching on again does not bring back the pen that was in use before.
  EXPECT_EQ(states.CurrentStylus(), 0u);
  // A message that is not a stylus row passes on untouched.
  EXPECT_EQ(HandleStylusStateMessage(states, 0xFF001192u, kEngine, 0, 1, &passOn), 0u);
  EXPECT_TRUE(passOn);
}

// --- Records -------------------------------------------------------------------------------

Bytes F32(float v) { return ByteWriter().U32(std::bit_cast<uint32_t>(v)).bytes; }

// A record is a 4-byte tag, an 8-byte size that counts the payload alone, and then the payload.
// The header thus takes 12 bytes, the number the tests skip to reach a payload.
ByteWriter& Field(ByteWriter& w, uint32_t tag, const Bytes& payload) {
  return imagefiles::Record(w, tag, payload);
}

// A string field as a memory stream writes it: UTF-16, CR LF, then a NUL unit.
Bytes TextField(const std::u16string& text) {
  // Each text carries three extra units: "Mine" takes 7 units or 14 bytes, and an empty text still
  // takes 6 bytes.
  ByteWriter w;
  for (char16_t c : text) w.U16(c);
  return w.U16('\r').U16('\n').U16(0).bytes;
}

// Writing is not a passive step: it puts the stylus in use down first, so the manager is changed
// by this call.
Bytes Written(CStylusStateManager& manager) {
  gCMemFile out;
  EXPECT_EQ(manager.WriteStylusStates(out), 0u);
  return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Reads `bytes` (a 0xFF004501 payload) into the manager.
gCStatus ReadPayload(CStylusStateManager& manager, const Bytes& bytes, int32_t notify = 0) {
  // Expects the payload without its outer header. The rewind is needed because writing leaves the
  // stream at its end. With notify at 0 a successful read sends no notice.
  gCMemFile in;
  if (!bytes.empty()) {
    EXPECT_EQ(in.WriteBytes(bytes.data(), bytes.size()), 0u);
  }
  EXPECT_EQ(in.Rewind(), 0u);
  return manager.ReadStylusStates(in, notify);
}

// Compares byte by byte, so it fixes the field order as well as the values. The order is not that
// of the tags: 6, 7 and 8 come before 4 and 5. Having the switch off does not prevent writing.
TEST_F(StylusStatesTest, TheWriterLaysOutTheRecordFieldByField) {
  states.SetSwitch(0);
  CStylusState* pen = states.States().Append();
  pen->key = 0x0000000700000802u;
  pen->remember = 5;  // any non-zero value is stored as 1
  pen->toolId = 4904;
  pen->locked = 0;
  pen->name = gCString(u"Mine");
  pen->preset = gCString(u"");
  PutSettings(*pen, "abc");
  pen->colours.first.hue = 0.25f;
  pen->colours.first.lightness = 0.5f;
  pen->colours.first.saturation = 0.75f;
  pen->colours.metallic = 0.125f;
  CStylusState* other = states.States().Append();
  other->key = 3;
  other->remember = 0;
  // Any non-zero lock is also written as 1.
  other->locked = 2;

  ByteWriter first;
  // The key goes out with its lower half first: 0x0000000700000802 becomes 0x802, then 7.
  Field(first, 1, ByteWriter().U32(0x802).U32(7).bytes);
  Field(first, 2, ByteWriter().U32(1).bytes);
  Field(first, 3, ByteWriter().U32(4904).bytes);
  Field(first, 6, ByteWriter().U32(0).bytes);
  Field(first, 7, TextField(u"Mine"));
  Field(first, 8, TextField(u""));
  // The settings are stored raw, and the record's size is the sole mark of where they end.
  Field(first, 4, Bytes{'a', 'b', 'c'});
  // Field 5 holds hue, lightness and saturation, 12 bytes in all. Red, green and blue are not
  // written.
  Bytes hls = F32(0.25f);
  for (float v : {0.5f, 0.75f}) {
    const Bytes more = F32(v);
    hls.insert(hls.end(), more.begin(), more.end());
  }
  Field(first, 5, hls);
  Field(first, 10, F32(0.125f));
  ByteWriter second;
  // Empty settings leave field 4 out altogether, while empty texts and unset colours are still
  // written. Neither state has a picture, so field 9 is missing from both.
  Field(second, 1, ByteWriter().U32(3).U32(0).bytes);
  Field(second, 2, ByteWriter().U32(0).bytes);
  Field(second, 3, ByteWriter().U32(0).bytes);
  Field(second, 6, ByteWriter().U32(1).bytes);
  Field(second, 7, TextField(u""));
  Field(second, 8, TextField(u""));
  Field(second, 5, ByteWriter().U32(0).U32(0).U32(0).bytes);
  Field(second, 10, F32(0.0f));
  // Records nest: the fields lie inside a state's record, and the state records inside one outer
  // record.
  ByteWriter payload;
  Field(payload, kStylusStateRecord, first.bytes);
  Field(payload, kStylusStateRecord, second.bytes);
  ByteWriter whole;
  Field(whole, kStylusStatesRecord, payload.bytes);

  EXPECT_EQ(Written(states), whole.bytes);
}

// Not even the outer header is written, so a caller must expect an empty stream.
TEST_F(StylusStatesTest, WritingWithNoStatesWritesNothing) { EXPECT_TRUE(Written(states).empty()); }

// The tool and its settings reach the pen's state only when writing puts it down, so finding them
// after reading back proves that the capture came before the output.
TEST_F(StylusStatesTest, WritingStoresTheStylusInUseFirst) {
  ASSERT_EQ(states.SwitchStylusState(kPen), 0u);
  engine.tool = 4902;
  engine.settings[4902] = "crayon";
  const Bytes bytes = Written(states);
  EXPECT_EQ(states.CurrentStylus(), 0u);
  FakeEngine other;
  CStylusStateManager reader(other);
  ASSERT_EQ(ReadPayload(reader, Bytes(bytes.begin() + 12, bytes.end())), 0u);
  ASSERT_EQ(reader.States().Count(), 1);
  EXPECT_EQ(reader.States().At(0)->toolId, 4902u);
  EXPECT_EQ(SettingsText(*reader.States().At(0)), "crayon");
}

TEST_F(StylusStatesTest, StatesRoundTripThroughTheirRecord) {
  // The picture in a state goes through the image codecs, so they have to be registered before
  // writing or reading one.
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  states.SetSwitch(0);
  CStylusState* pen = states.States().Append();
  pen->key = kPen;
  pen->toolId = 4916;
  pen->locked = 1;
  pen->name = gCString(u"Left hand");
  pen->preset = gCString(u"Wash");
  // The explicit length of 10 keeps the leading NUL and the final 0xFF byte, where a plain C
  // string would end at once.
  PutSettings(*pen, std::string("\0settings\xFF", 10));
  pen->colours.first.hue = 0.5f;
  pen->colours.first.lightness = 0.25f;
  pen->colours.first.saturation = 1.0f;
  pen->colours.metallic = 0.75f;
  auto image = std::make_unique<CImage>();
  ASSERT_EQ(image->Create(3, 2), 0u);
  auto* pixels = reinterpret_cast<uint32_t*>(image->GetPixels());
  // Each pixel of the top row gets its own value, so the check on the third one, 0xFF102032, would
  // also notice shifted pixels.
  for (int i = 0; i < 3; ++i) pixels[i] = 0xFF102030u + static_cast<uint32_t>(i);
  // The state takes ownership of the picture.
  pen->SetImage(std::move(image));
  CStylusState* airbrush = states.States().Append();
  airbrush->key = kAirbrush;
  airbrush->remember = 0;

  const Bytes bytes = Written(states);
  FakeEngine other;
  CStylusStateManager reader(other);
  ASSERT_EQ(ReadPayload(reader, Bytes(bytes.begin() + 12, bytes.end()), 1), 0u);
  ASSERT_EQ(reader.States().Count(), 2);
  const CStylusState& a = *reader.States().At(0);
  EXPECT_EQ(a.key, kPen);
  EXPECT_EQ(a.remember, 1u);
  EXPECT_EQ(a.toolId, 4916u);
  EXPECT_EQ(a.locked, 1u);
  EXPECT_EQ(a.name, gCString(u"Left hand"));
  EXPECT_EQ(a.preset, gCString(u"Wash"));
  EXPECT_EQ(SettingsText(*reader.States().At(0)), std::string("\0settings\xFF", 10));
  EXPECT_EQ(a.colours.first.hue, 0.5f);
  EXPECT_EQ(a.colours.first.lightness, 0.25f);
  EXPECT_EQ(a.colours.first.saturation, 1.0f);
  // Red, green and blue come from hue, lightness and saturation: a hue of one half is cyan.
  EXPECT_FLOAT_EQ(a.colours.first.red, 0.0f);
  // With full saturation, lightness 0.25 spreads the channels from 0.25 - 0.25 = 0 to 0.25 + 0.25
  // = 0.5.
  EXPECT_FLOAT_EQ(a.colours.first.green, 0.5f);
  EXPECT_FLOAT_EQ(a.colours.first.blue, 0.5f);
  EXPECT_EQ(a.colours.metallic, 0.75f);
  ASSERT_NE(a.GetImage(), nullptr);
  EXPECT_EQ(a.GetImage()->GetWidth(), 3);
  EXPECT_EQ(a.GetImage()->GetHeight(), 2);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(a.GetImage()->GetPixels())[2], 0xFF102032u);
  EXPECT_EQ(reader.States().At(1)->remember, 0u);
  EXPECT_EQ(reader.States().At(1)->GetImage(), nullptr);
  EXPECT_EQ(other.toUI, (std::vector<Sent>{{kMsgStylusStatesRead, 0, 0}}));
}

// A state's key and tool, then the given fields.
Bytes StateRecord(uint64_t key, const std::vector<std::pair<uint32_t, Bytes>>& extra = {}) {
  ByteWriter w;
  Field(w, 1,
        ByteWriter().U32(static_cast<uint32_t>(key)).U32(static_cast<uint32_t>(key >> 32)).bytes);
  Field(w, 3, ByteWriter().U32(4901).bytes);
  for (const auto& [tag, payload] : extra) Field(w, tag, payload);
  return w.bytes;
}

// Gives the payload of the outer record, without that record's own header, in the form ReadPayload
// expects.
Bytes Container(const std::vector<std::pair<uint32_t, Bytes>>& records) {
  ByteWriter w;
  for (const auto& [tag, payload] : records) Field(w, tag, payload);
  return w.bytes;
}

// A record with an unfamiliar tag is stepped over by its size, here 3 bytes, and reading goes on
// with the next one.
TEST_F(StylusStatesTest, ReadingKeepsGoodStatesAroundAnUnknownRecord) {
  const Bytes payload = Container({{kStylusStateRecord, StateRecord(kPen)},
                                   {0xFF004599u, Bytes{1, 2, 3}},
                                   {kStylusStateRecord, StateRecord(kAirbrush)}});
  ASSERT_EQ(ReadPayload(states, payload), 0u);
  ASSERT_EQ(states.States().Count(), 2);
  EXPECT_EQ(states.States().At(0)->key, kPen);
  EXPECT_EQ(states.States().At(1)->key, kAirbrush);
  EXPECT_TRUE(engine.toUI.empty());  // notify 0
}

// The reader compares with 1 instead of testing for non-zero, so 2 and -1 both read as off. The
// count stays at 1 through the loop because each read replaces the earlier states.
TEST_F(StylusStatesTest, SwitchFieldsReadAsOnOnlyForExactlyOne) {
  const struct {
    int32_t stored;
    uint32_t read;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}};
  for (const auto& c : cases) {
    const Bytes payload = Container(
        {{kStylusStateRecord,
          StateRecord(kPen, {{2, ByteWriter().U32(static_cast<uint32_t>(c.stored)).bytes},
                             {6, ByteWriter().U32(static_cast<uint32_t>(c.stored)).bytes}})}});
    ASSERT_EQ(ReadPayload(states, payload), 0u);
    ASSERT_EQ(states.States().Count(), 1);
    EXPECT_EQ(states.States().At(0)->remember, c.read) << c.stored;
    EXPECT_EQ(states.States().At(0)->locked, c.read) << c.stored;
  }
}

// Notes the largest block asked for while it lives.
class LargestAllocation {
 public:
  // The hooks are lambdas without captures, so the figure they update has to be static. Resetting
  // it here keeps one case's figure out of the next, and two watches alive at once would share it.
  LargestAllocation() : saved_(gAllocHooks) {
    largest_ = 0;
    gAllocHooks.allocate = [](uint64_t size) {
      largest_ = std::max(largest_, size);
      return DefaultAlloc(size);
    };
    gAllocHooks.reallocate = [](void* p, uint64_t size) {
      largest_ = std::max(largest_, size);
      return DefaultRealloc(p, size);
    };
  }
  // Putting the saved hooks back ends the watching even when an ASSERT leaves the block early.
  ~LargestAllocation() { gAllocHooks = saved_; }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;
  static uint64_t Largest() { return largest_; }

 private:
  AllocHooks saved_;
  static inline uint64_t largest_ = 0;
};

// Each case damages the middle state of three; it alone is dropped, and no size in the damage
// is ever asked of the allocator.
TEST_F(StylusStatesTest, ADamagedStateIsDroppedAndTheOthersKept) {
  // Written as a signed size this is -16, so adding it to a position wraps and moves backwards.
  const uint64_t huge = 0xFFFFFFFFFFFFFFF0u;
  // The tail follows a valid key and tool, so the damage is met after part of the state has been
  // read. That part must be dropped too.
  const auto withTail = [](const Bytes& tail) {
    Bytes b = StateRecord(kOther);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const struct {
    const char* name;
    Bytes record;
  } cases[] = {
      {"settings reaching past the record",
       withTail(ByteWriter().U32(4).I64(0x40).U32(1).U32(2).bytes)},
      {"a wrapping settings size",
       withTail(ByteWriter().U32(4).I64(static_cast<int64_t>(huge)).U32(0).bytes)},
      {"a settings size of 32 GB",
       withTail(ByteWriter().U32(4).I64(int64_t{1} << 35).U32(0).bytes)},
      {"a picture size of 32 GB", withTail(ByteWriter().U32(9).I64(int64_t{1} << 35).U32(0).bytes)},
      // Unbounded, this one would seek back to its own header for ever.
      {"an unknown field whose size wraps",
       withTail(ByteWriter().U32(77).I64(static_cast<int64_t>(huge)).U32(0).bytes)},
      {"a key too short for its value", ByteWriter().U32(1).I64(4).U32(0x802).bytes},
      {"stray bytes after the last field", withTail(Bytes{1, 2})},
      {"a header cut short", withTail(Bytes{9, 0, 0, 0, 1, 0})},
      {"a picture that does not decode", StateRecord(kOther, {{9, Bytes{0x89, 'P', 'N', 'G'}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes payload = Container({{kStylusStateRecord, StateRecord(kPen)},
                                     {kStylusStateRecord, c.record},
                                     {kStylusStateRecord, StateRecord(kAirbrush)}});
    {
      // The watch lives only for the read, so building the payload does not count. The limit of 1
      // MiB lies far below the 32 GB that some cases claim.
      LargestAllocation watch;
      ASSERT_EQ(ReadPayload(states, payload), 0u);
      EXPECT_LE(LargestAllocation::Largest(), uint64_t{1} << 20);
    }
    ASSERT_EQ(states.States().Count(), 2);
    EXPECT_EQ(states.States().At(0)->key, kPen);
    EXPECT_EQ(states.States().At(1)->key, kAirbrush);
  }
}

TEST_F(StylusStatesTest, ValuesThatAreNotNumbersKeepTheirDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One bad number spoils the field: lightness and saturation are valid zeros, yet the colour is
  // expected to keep its defaults, with alpha 1.
  Bytes hls = F32(nan);
  const Bytes rest = ByteWriter().U32(0).U32(0).bytes;
  hls.insert(hls.end(), rest.begin(), rest.end());
  const Bytes payload =
      Container({{kStylusStateRecord, StateRecord(kPen, {{5, hls}, {10, F32(nan)}})},
                 {kStylusStateRecord, StateRecord(kAirbrush, {{10, F32(7.0f)}})}});
  ASSERT_EQ(ReadPayload(states, payload), 0u);
  ASSERT_EQ(states.States().Count(), 2);
  const ColourState& c = states.States().At(0)->colours;
  EXPECT_EQ(c.first.red, 0.0f);
  EXPECT_EQ(c.first.hue, 0.0f);
  EXPECT_EQ(c.first.alpha, 1.0f);
  EXPECT_EQ(c.metallic, 0.0f);
  EXPECT_EQ(states.States().At(1)->colours.metallic, 1.0f);  // clamped
}

// Damage to the outer list is treated more strictly than damage inside one state. The list already
// held must survive, so the new states cannot replace it until the whole payload has been walked.
TEST_F(StylusStatesTest, ADamagedContainerAnswersInvalidFileAndKeepsTheStates) {
  ASSERT_EQ(ReadPayload(states, Container({{kStylusStateRecord, StateRecord(kPen)}})), 0u);
  ASSERT_EQ(states.States().Count(), 1);
  Bytes truncated = Container(
      {{kStylusStateRecord, StateRecord(kAirbrush)}, {kStylusStateRecord, StateRecord(kOther)}});
  // The last record now claims 3 bytes more than remain. The airbrush record before it is whole,
  // but it is not taken either.
  truncated.resize(truncated.size() - 3);
  EXPECT_EQ(ReadPayload(states, truncated, 1), kStatusInvalidFile);
  ASSERT_EQ(states.States().Count(), 1);
  EXPECT_EQ(states.States().At(0)->key, kPen);
  EXPECT_TRUE(engine.toUI.empty());

  // A container size that wraps: the same.
  ByteWriter wrapping;
  // A negative size must be refused, because following it would move the reader back in front of
  // the record.
  wrapping.U32(kStylusStateRecord).I64(-24);
  EXPECT_EQ(ReadPayload(states, wrapping.bytes), kStatusInvalidFile);
  EXPECT_EQ(states.States().Count(), 1);

  // Fewer bytes than a record header end the list quietly, as at the end of a payload.
  Bytes tail = Container({{kStylusStateRecord, StateRecord(kAirbrush)}});
  // Five bytes cannot hold a 12-byte header, so they count as the end of the list and not as
  // damage.
  tail.insert(tail.end(), {1, 2, 3, 4, 5});
  ASSERT_EQ(ReadPayload(states, tail), 0u);
  ASSERT_EQ(states.States().Count(), 1);
  EXPECT_EQ(states.States().At(0)->key, kAirbrush);
}

TEST_F(StylusStatesTest, ExportAndImportTheStylusFile) {
  states.SetSwitch(0);
  for (uint64_t key : {kPen, kAirbrush}) {
    CStylusState* state = states.States().Append();
    state->key = key;
    state->name = gCString(key == kPen ? u"Pen" : u"Air");
  }
  gCMemFile file;
  ASSERT_EQ(ExportStylusStates(states, file), 0u);
  ASSERT_EQ(file.Rewind(), 0u);

  FakeEngine other;
  CStylusStateManager importer(other);
  CStylusState* old = importer.States().Append();
  old->key = kOther;
  // Makes the old stylus current, so the import has to forget it as well as replace its state.
  ASSERT_EQ(importer.SwitchStylusState(kOther), 0u);
  other.toUI.clear();
  ASSERT_EQ(ImportStylusStates(importer, file), 0u);
  ASSERT_EQ(importer.States().Count(), 2);
  EXPECT_EQ(importer.States().At(1)->name, gCString(u"Air"));
  EXPECT_EQ(importer.CurrentStylus(), 0u);
  EXPECT_EQ(other.toUI, (std::vector<Sent>{{kMsgStylusStatesRead, 0, 0}}));

  // A file of another kind, a truncated one and an empty one change nothing.
  const Bytes good(file.GetData(), file.GetData() + file.GetSize());
  Bytes wrongTag = good;
  // The file begins with its tag, so changing the first byte makes it another kind of record.
  wrongTag[0] = 0x02;
  // One byte short is enough: the size in the header then reaches past the end of the file.
  Bytes truncated(good.begin(), good.end() - 1);
  for (const Bytes& bad : {wrongTag, truncated, Bytes{}, Bytes{1, 0x45}}) {
    gCMemFile damaged;
    if (!bad.empty()) {
      ASSERT_EQ(damaged.WriteBytes(bad.data(), bad.size()), 0u);
    }
    ASSERT_EQ(damaged.Rewind(), 0u);
    other.toUI.clear();
    EXPECT_EQ(ImportStylusStates(importer, damaged), kStatusInvalidFile);
    // The two states from the successful import are still there after each refused file.
    EXPECT_EQ(importer.States().Count(), 2);
    EXPECT_TRUE(other.toUI.empty());
  }
}

}  // namespace stylustest
