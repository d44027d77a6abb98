/*
 * Plays single command lines through ReadCommandEvent and watches the two ways a command can leave
 * the manager. Property commands such as SetToolWeight become messages to the engine target, and
 * CID names are looked up at the interface host and run there. CommandEventStand replaces both
 * ends with recorders, so a test can check what was sent and also that nothing went the other way.
 * Most tests build a new stand for each line, because the logs and the manager's script state last
 * as long as the stand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace cmdevent {

// What the engine was sent, each payload read while it was still alive.
struct SentMessage {
  uint32_t id = 0;
  std::vector<float> reals;
  std::vector<uint32_t> words;
};

// Copies each payload by message id during the call, since the parameter is only an address and
// the value behind it need not outlive the sending. An id without a case is logged with empty
// lists, which is enough for tests on order.
class CommandEventEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(b));
    SentMessage sent;
    sent.id = id;
    switch (id) {
      case 0xFF001175: {
        // Three floats in a row: red, green and blue.
        const auto* rgb = static_cast<const float*>(p);
        sent.reals.assign(rgb, rgb + 3);
        break;
      }
      case 0xFF00107A:
      case 0xFF000024:
        sent.reals.push_back(*static_cast<const float*>(p));
        break;
      case 0xFF000012:
        sent.words.push_back(*static_cast<const uint32_t*>(p));
        break;
      case 0xFF001072: {
        const auto* record = static_cast<const ToolPropertyRecord*>(p);
        sent.words.push_back(record->id);
        sent.reals.push_back(record->value);
        break;
      }
      default:
        break;
    }
    messages.push_back(sent);
    return 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& m : messages) ids.push_back(m.id);
    return ids;
  }
  std::vector<SentMessage> messages;
};

// The interface: command names from a small table, every played command recorded.
class CommandTableHost final : public ScriptInterfaceHost {
 public:
  // Logs the name before searching, so `looked` also holds names the table doesn't know. Those get
  // 0, which the manager takes as no command.
  uint32_t FindCommandByName(const gCString& name) override {
    const std::string key = Text8(name);
    looked.push_back(key);
    const auto found = table.find(key);
    return found != table.end() ? found->second : 0;
  }
  // Keeps the id and a copy of the parameter, then returns `answer`, which tests set to see where
  // the status goes.
  uint32_t RunScriptCommand(uint32_t command, const ScriptParameter& parameter) override {
    ran.push_back({command, parameter});
    return answer;
  }
  struct Ran {
    uint32_t id;
    ScriptParameter parameter;
  };
  // Fixed ids for the names the lines below use. CID_First and CID_SetSwatchDisplayMode are here
  // because a refusal proves something only if the name is found.
  std::map<std::string, uint32_t> table = {
      {"CID_Undo", 0xB2DFA050u},
      {"CID_First", 0xB2DFA040u},
      {"CID_DeleteSpecificLayer", 0xB2DFA177u},
      {"CID_MoveSpecificLayer", 0xB2DFA189u},
      {"CID_SetSpecificLayerOpacity", 0xB2DFA182u},
      {"CID_SetSwatchDisplayMode", 0xB2DFA1B2u},
      {"CID_SetSpecificToolSize", 0xB2DFA18Fu},
      {"CID_GridSetVisibility", 0xB2DFA1D1u},
  };
  std::vector<std::string> looked;
  std::vector<Ran> ran;
  uint32_t answer = 0;
};

// Wraps a RecordingFixture and swaps in this file's engine and host. The fixture is built first
// and installs its own fakes, which the constructor body then replaces.
struct CommandEventStand {
  CommandEventStand() {
    SetEngineCommandTarget(&engine);
    SetScriptInterfaceHost(&host);
  }
  // The fixture's fakes are put back because `engine` and `host` are destroyed before `fx`, and
  // the manager inside `fx` would otherwise be torn down with the globals pointing at dead
  // objects.
  ~CommandEventStand() {
    SetScriptInterfaceHost(&fx.host);
    SetEngineCommandTarget(&fx.engine);
  }
  // Sets the line and reads it in one go; the result is the event's own status.
  gCStatus Read(const char16_t* line) {
    fx.manager->SetCurrentLine(gCString(line));
    return fx.manager->ReadCommandEvent();
  }
  RecordingFixture fx;
  CommandEventEngine engine;
  CommandTableHost host;
};

TEST(ScriptCommandEventTest, PropertyCommandsCheckTheirKindAndSendTheirValue) {
  const struct {
    const char16_t* line;
    gCStatus status;
    uint32_t message;  // 0: nothing sent
    std::vector<float> reals;
    std::vector<uint32_t> words;
  } cases[] = {
      {u"CommandID: SetForeColour\tParamType: Pixel\tValue: { 255 }",
       kStatusOk,
       0xFF001175,
       {0.0f, 0.0f, 1.0f},
       {}},
      {u"CommandID: SetForeColour\tParamType: pixel\tValue: { 0xFF804000 }",
       kStatusOk,
       0xFF001175,
       {128.0f / 255.0f, 64.0f / 255.0f, 0.0f},
       {}},
      {u"CommandID: SetForeColour\tParamType: int32\tValue: { 255 }", kStatusReadWrite, 0, {}, {}},
      // The whole name is compared without case.
      {u"CommandID: setforecolour\tParamType: Pixel\tValue: { 0 }",
       kStatusOk,
       0xFF001175,
       {0.0f, 0.0f, 0.0f},
       {}},
      {u"CommandID: SetMetallicValue\tParamType: real\tValue: { 1.5 }",
       kStatusOk,
       0xFF00107A,
       {1.0f},
       {}},
      {u"CommandID: SetMetallicValue\tParamType: REAL\tValue: { -0.2 }",
       kStatusOk,
       0xFF00107A,
       {0.0f},
       {}},
      {u"CommandID: SetMetallicValue\tParamType: flag\tValue: { 1 }", kStatusReadWrite, 0, {}, {}},
      {u"CommandID: SetToolWeight\tParamType: real\tValue: { 0.375 }",
       kStatusOk,
       0xFF000024,
       {0.375f},
       {}},
      {u"CommandID: AutoCleanTool\tParamType: flag\tValue: { YES }",
       kStatusOk,
       0xFF000012,
       {},
       {1u}},
      {u"CommandID: AutoCleanTool\tParamType: Flag\tValue: { no }",
       kStatusOk,
       0xFF000012,
       {},
       {0u}},
      {u"CommandID: AutoCleanTool\tParamType: real\tValue: { 1 }", kStatusReadWrite, 0, {}, {}},
      {u"CommandID: SetToolProperty\tParamType: ToolProp\tValue: { 3000000061 }",
       kStatusFailure,
       0,
       {},
       {}},
      {u"CommandID: SetToolProperty\tParamType: real\tValue: { 3000000061, 1 }",
       kStatusReadWrite,
       0,
       {},
       {}},
  };
  for (const auto& c : cases) {
    CommandEventStand stand;
    const std::string where = Text8(gCString(c.line));
    EXPECT_EQ(stand.Read(c.line), c.status) << where;
    // A refused line must not have sent anything, not even a message with a default value.
    if (c.message == 0) {
      EXPECT_TRUE(stand.engine.messages.empty()) << where;
      continue;
    }
    // Has to be an ASSERT, because the next line reads the first message.
    ASSERT_EQ(stand.engine.messages.size(), 1u) << where;
    const SentMessage& sent = stand.engine.messages[0];
    EXPECT_EQ(sent.id, c.message) << where;
    EXPECT_EQ(sent.reals, c.reals) << where;
    EXPECT_EQ(sent.words, c.words) << where;
    // Property names are settled before the command table, so the host was never asked for them.
    EXPECT_TRUE(stand.host.looked.empty()) << where;
    if (c.message == 0xFF001175) {
      // The script's own paint colour follows, for its state record.
      EXPECT_EQ(stand.fx.manager->scriptState.colour.red, c.reals[0]) << where;
      EXPECT_EQ(stand.fx.manager->scriptState.colour.blue, c.reals[2]) << where;
    }
  }
}

// A size follows the transform's scale: 20 at scale 2 reaches the engine as 40. The ids lie above
// the signed 32-bit range, so they must be read as unsigned to arrive whole.
TEST(ScriptCommandEventTest, ToolPropertySizesFollowThePlaybackScaleAndAreAnnounced) {
  CommandEventStand stand;
  CScriptManager& m = *stand.fx.manager;
  m.scriptState.transform.scaleX = m.scriptState.transform.scaleY = 2.0f;
  // Set beforehand so that the 0 checked below shows that the command cleared it.
  m.toolPropertiesChanged = 1;
  ASSERT_EQ(stand.Read(u"CommandID: SetToolProperty\tParamType: ToolProp\tValue: { 3000000100, "
                       u"20 }"),
            kStatusOk);
  // The order counts: the property is sent first and the 0xFF001056 message follows, so whoever
  // hears the second finds the new value set.
  ASSERT_EQ(stand.engine.Ids(), (std::vector<uint32_t>{0xFF001072u, 0xFF001056u}));
  EXPECT_EQ(stand.engine.messages[0].words, std::vector<uint32_t>{3000000100u});
  EXPECT_EQ(stand.engine.messages[0].reals, std::vector<float>{40.0f});
  EXPECT_EQ(m.toolPropertiesChanged, 0u);
  // A property that is no length is not scaled.
  stand.engine.messages.clear();
  // The scale is still 2 here, so an unscaled 0.5 is due to the property id alone. The line also
  // has no blank after the comma, which the reader accepts.
  ASSERT_EQ(stand.Read(u"CommandID: SetToolProperty\tParamType: toolprop\tValue: { 3000000061,"
                       u"0.5 }"),
            kStatusOk);
  EXPECT_EQ(stand.engine.messages[0].reals, std::vector<float>{0.5f});
}

// The "CommandID:" label must match in case, unlike the property names and kinds. A line without a
// usable name before "ParamType:" gives kStatusBadParameter, while a missing "Value:", brace or
// whole value gives kStatusReadWrite.
TEST(ScriptCommandEventTest, LinesOfTheWrongShapeAreRefusedBeforeAnythingRuns) {
  const struct {
    const char16_t* line;
    gCStatus status;
  } cases[] = {
      {u"Command: SetForeColour\tParamType: Pixel\tValue: { 1 }", kStatusReadWrite},
      {u"commandid: SetForeColour\tParamType: Pixel\tValue: { 1 }", kStatusReadWrite},
      {u"CommandID: ParamType: int32\tValue: { 1 }", kStatusBadParameter},
      {u"CommandID: XParamType: int32\tValue: { 1 }", kStatusBadParameter},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\t{ 3 }", kStatusReadWrite},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\tValue: 3 }", kStatusReadWrite},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\tValue: { 3", kStatusReadWrite},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: int32", kStatusReadWrite},
  };
  for (const auto& c : cases) {
    CommandEventStand stand;
    EXPECT_EQ(stand.Read(c.line), c.status) << Text8(gCString(c.line));
    // Both ends are checked, since a line refused halfway could have run a command or sent a
    // message already.
    EXPECT_TRUE(stand.host.ran.empty()) << Text8(gCString(c.line));
    EXPECT_TRUE(stand.engine.messages.empty()) << Text8(gCString(c.line));
  }
}

// The unit before the closing brace is taken as the separating blank whatever it is. "{ 25 }"
// therefore plays 25, but "{ 25}" loses its 5 and plays 2. Further blanks and tabs around the
// number do no harm, and a value with nothing in it gives kStatusBadParameter without running the
// command.
TEST(ScriptCommandEventTest, TheValueEndsOneUnitBeforeTheBrace) {
  const struct {
    const char16_t* value;
    gCStatus status;
    uint32_t played;
  } cases[] = {
      {u"{ 25 }", kStatusOk, 25},      {u"{ 25}", kStatusOk, 2},
      {u"{\t25  \t}", kStatusOk, 25},  {u"{ }", kStatusBadParameter, 0},
      {u"{}", kStatusBadParameter, 0},
  };
  for (const auto& c : cases) {
    CommandEventStand stand;
    const std::u16string line =
        std::u16string(u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\tValue: ") + c.value;
    EXPECT_EQ(stand.Read(line.c_str()), c.status) << Text8(gCString(c.value));
    if (c.status != kStatusOk) {
      EXPECT_TRUE(stand.host.ran.empty());
      continue;
    }
    ASSERT_EQ(stand.host.ran.size(), 1u);
    EXPECT_EQ(stand.host.ran[0].parameter.value, c.played);
  }
}

// The kind on the line decides which fields of the parameter are filled. Whole numbers land in
// `value`, after evaluation, so "1 + 2" gives 3. A flag also uses `value` but under kWordPointer,
// and a real uses `real`. LayerTwoOp fills `value` and `second`, LayerProp fills `value` and
// `real`, and both need the comma between their parts.
TEST(ScriptCommandEventTest, TableCommandsGoWithTheFormTheirKindGives) {
  using F = ScriptParamForm;
  const struct {
    const char16_t* line;
    gCStatus status;
    int ran;  // 0 or 1
    uint32_t id;
    F form;
    uint32_t value, second;
    float real;
  } cases[] = {
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\tValue: { 3 }", kStatusOk, 1,
       0xB2DFA177u, F::kValue, 3, 0, 0.0f},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: uint32\tValue: { 1 + 2 }", kStatusOk, 1,
       0xB2DFA177u, F::kValue, 3, 0, 0.0f},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: ToolID\tValue: { 4901 }", kStatusOk, 1,
       0xB2DFA177u, F::kValue, 4901, 0, 0.0f},
      {u"CommandID: CID_GridSetVisibility\tParamType: flag\tValue: { yes }", kStatusOk, 1,
       0xB2DFA1D1u, F::kWordPointer, 1, 0, 0.0f},
      {u"CommandID: CID_SetSpecificToolSize\tParamType: real\tValue: { 12.5 }", kStatusOk, 1,
       0xB2DFA18Fu, F::kRealPointer, 0, 0, 12.5f},
      {u"CommandID: CID_MoveSpecificLayer\tParamType: LayerTwoOp\tValue: { 1, 2 }", kStatusOk, 1,
       0xB2DFA189u, F::kLayerTwoOp, 1, 2, 0.0f},
      {u"CommandID: CID_MoveSpecificLayer\tParamType: LayerTwoOp\tValue: { 1 2 }",
       kStatusBadParameter, 0, 0, F::kNone, 0, 0, 0.0f},
      {u"CommandID: CID_SetSpecificLayerOpacity\tParamType: LayerProp\tValue: { 2, 1.7 }",
       kStatusOk, 1, 0xB2DFA182u, F::kLayerProp, 2, 0, 1.7f},
      {u"CommandID: CID_SetSpecificLayerOpacity\tParamType: LayerProp\tValue: { 2 1.7 }",
       kStatusBadParameter, 0, 0, F::kNone, 0, 0, 0.0f},
      // Kinds no command takes from a line, and kinds nobody knows, run nothing.
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: RPoint2D\tValue: { (1, 2) }", kStatusOk, 0,
       0, F::kNone, 0, 0, 0.0f},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: Rect\tValue: { 1 }", kStatusReadWrite, 0, 0,
       F::kNone, 0, 0, 0.0f},
      {u"CommandID: CID_DeleteSpecificLayer\tParamType: Bogus\tValue: { 1 }", kStatusOk, 0, 0,
       F::kNone, 0, 0, 0.0f},
      {u"CommandID: CID_DeleteSpecificLayer", kStatusOk, 0, 0, F::kNone, 0, 0, 0.0f},
      // The swatch display mode and the ids below the table's first are never played.
      {u"CommandID: CID_SetSwatchDisplayMode\tParamType: int32\tValue: { 1 }", kStatusOk, 0, 0,
       F::kNone, 0, 0, 0.0f},
      {u"CommandID: CID_First", kStatusOk, 0, 0, F::kNone, 0, 0, 0.0f},
      // A command without a parameter runs as chosen from its menu.
      {u"CommandID: CID_Undo", kStatusOk, 1, 0xB2DFA050u, F::kNone, 0, 0, 0.0f},
      {u"CommandID: CID_Undo\tParamType: int32\tValue: { 5 }", kStatusOk, 1, 0xB2DFA050u, F::kNone,
       0, 0, 0.0f},
      // An unknown name does nothing; its integer value is still evaluated.
      {u"CommandID: CID_NoSuchThing\tParamType: real\tValue: { 2 }", kStatusOk, 0, 0, F::kNone, 0,
       0, 0.0f},
      {u"CommandID: CID_NoSuchThing\tParamType: int32\tValue: { 7 }", kStatusOk, 0, 0, F::kNone, 0,
       0, 0.0f},
      // The name "layerxform" is no named command: it is looked up in the table.
      {u"CommandID: layerxform", kStatusOk, 0, 0, F::kNone, 0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    CommandEventStand stand;
    const std::string where = Text8(gCString(c.line));
    EXPECT_EQ(stand.Read(c.line), c.status) << where;
    // Compared before anything is read from `ran`, and fatal, because the checks below index its
    // first entry.
    ASSERT_EQ(static_cast<int>(stand.host.ran.size()), c.ran) << where;
    EXPECT_TRUE(stand.engine.messages.empty()) << where;
    // When nothing ran there is no parameter to compare; the id, form and numbers in such a row
    // are only fillers.
    if (c.ran == 0) continue;
    const auto& ran = stand.host.ran[0];
    EXPECT_EQ(ran.id, c.id) << where;
    EXPECT_EQ(ran.parameter.form, c.form) << where;
    EXPECT_EQ(ran.parameter.value, c.value) << where;
    EXPECT_EQ(ran.parameter.second, c.second) << where;
    // An exact comparison holds because both sides are the float nearest to the same decimal. The
    // 1.7 of the opacity row also shows that this reader does not limit it to 1.
    EXPECT_EQ(ran.parameter.real, c.real) << where;
  }
}

// The first line has an unknown command and still fails, which shows that an int32 value is
// evaluated even when no command will use it. The others fail the same way for a table command and
// a property command.
TEST(ScriptCommandEventTest, UnknownVariablesInTheValueAreTheEvaluatorsFailure) {
  for (const char16_t* line :
       {u"CommandID: CID_NoSuchThing\tParamType: int32\tValue: { noSuchVariable }",
        u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\tValue: { noSuchVariable }",
        u"CommandID: SetToolWeight\tParamType: real\tValue: { noSuchVariable }"}) {
    CommandEventStand stand;
    // The exact code belongs to the evaluator, so the test asks only that it is neither of the two
    // statuses that let playback go on.
    const gCStatus status = stand.Read(line);
    EXPECT_NE(status, kStatusOk) << Text8(gCString(line));
    EXPECT_NE(status, kStatusHandled) << Text8(gCString(line));
    EXPECT_TRUE(stand.host.ran.empty());
    EXPECT_TRUE(stand.engine.messages.empty());
  }
}

// The host's answer must come back unchanged both for a command without a parameter and for one
// with a value. The number is simply one that the reader would not produce by itself.
TEST(ScriptCommandEventTest, TheCommandsStatusIsTheEventsStatus) {
  CommandEventStand stand;
  stand.host.answer = 3000000123u;
  EXPECT_EQ(stand.Read(u"CommandID: CID_Undo"), 3000000123u);
  EXPECT_EQ(stand.Read(u"CommandID: CID_DeleteSpecificLayer\tParamType: int32\tValue: { 1 }"),
            3000000123u);
}

// The line ends at its opening brace, so the reader can't finish the event. It returns
// kStatusHandled, saves the current scope and enters a block with id 5, in which the lines that
// follow are read.
TEST(ScriptCommandEventTest, ABinaryDataEventOpensTheBlockOfItsData) {
  CommandEventStand stand;
  CScriptManager& m = *stand.fx.manager;
  // Taken before the read, so the test depends on the change in depth and not on how many scopes a
  // new manager starts with.
  const int32_t saved = m.context.frame.savedScopes.Count();
  ASSERT_EQ(stand.Read(u"CommandID: Grain Image\tParamType: binarydata\tValue: {"), kStatusHandled);
  EXPECT_EQ(m.context.frame.savedScopes.Count(), saved + 1);
  EXPECT_EQ(m.context.frame.current.blockId, 5);
  // The name is kept whole, with its inner space, so it is still known once the block has begun.
  EXPECT_EQ(Text8(m.binaryKind), "Grain Image");
  EXPECT_TRUE(stand.host.ran.empty());
  // Its closing brace closes the scope again.
  ASSERT_EQ(m.EndBlock(), kStatusOk);
  EXPECT_EQ(m.context.frame.savedScopes.Count(), saved);
}

// These commands have readers of their own and are recognised before any lookup.
TEST(ScriptCommandEventTest, NamedCommandsNeverReachTheCommandTable) {
  for (const char16_t* line :
       {u"CommandID: ExportLayer\tIdx: 1\tPath: \"a.png\"",
        u"CommandID: LayerName\tIdx: 0\tName: \"Sky\"", u"CommandID: TextLayerAutoAdded\tIdx: 2"}) {
    CommandEventStand stand;
    (void)stand.Read(line);  // what each reader does is its own
    // `looked` is the telling check: the table has none of these names, so `ran` would stay empty
    // even if the host had been asked.
    EXPECT_TRUE(stand.host.looked.empty()) << Text8(gCString(line));
    EXPECT_TRUE(stand.host.ran.empty()) << Text8(gCString(line));
  }
  CommandEventStand stand;
  // An ExportLayer line without a path still counts as read, so playback can go on after it.
  EXPECT_EQ(stand.Read(u"CommandID: ExportLayer\tIdx: 1"), kStatusOk);
}

}  // namespace cmdevent
}  // namespace kvrec
