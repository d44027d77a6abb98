/*
 * Sends layer messages to the layer manager's handler and checks the returned value, the resulting
 * layer state, and what reached the interface, the engine and the undo journal. Most tests build a
 * CommandScene and go through Send or SendPtr, where flag 1 applies a value and flag 0 reads it
 * back into the caller's block. The recorders keep accumulating, so a test that counts messages
 * for one step clears the relevant log just before it. Several tests run their steps on one scene,
 * so later expectations depend on the state that earlier steps left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LayerCommandTestSupport.h"
#include "framework/shell/AppClipboard.h"

namespace {

// String id that stands for blend mode 0. Mode 5 travels as this base plus 5, but modes 26 and 27
// are crossed: base + 27 (3000000196) means 26 and base + 26 (3000000195) means 27.
constexpr uint32_t kModeNameBase = 3000000169u;

// Builds the parameter block shared by the per-layer messages. Opacity, visibility and locks
// travel in number, blend ids in value; a name needs text set separately by the caller.
LayerProp Prop(int32_t index, float number = 0.0f, int32_t value = 0) {
  LayerProp p;
  p.index = index;
  p.number = number;
  p.value = value;
  return p;
}

// The cases form a sequence, each starting from the index the previous one left. With three layers
// the valid range is 0 to 2, so 99 becomes 2 and -5 becomes 0; asking for 0 again is then no
// change and must stay silent.
TEST(LayerCommandTable, CurrentIndexIsClampedAndAnnouncedOnlyWhenItChanges) {
  CommandScene s(32, 24, 64, 48, 3);
  struct Case {
    int32_t asked;
    int32_t current;
    int announced;
  };
  const Case cases[] = {{99, 2, 1}, {-5, 0, 1}, {0, 0, 0}, {1, 1, 1}};
  for (const Case& c : cases) {
    s.ui.sent.clear();
    int32_t value = c.asked;
    EXPECT_EQ(s.SendPtr(kMsgCurrentLayer, &value), 0);
    EXPECT_EQ(s.Layers().GetCurrentIndex(), c.current) << c.asked;
    EXPECT_EQ(s.ui.Count(kMsgCurrentLayerChanged), c.announced) << c.asked;
    if (c.announced) {
      // The notice carries the clamped index, not the one asked for: 2 for a request of 99.
      EXPECT_EQ(s.ui.Last(kMsgCurrentLayerChanged)->b, static_cast<uint64_t>(c.current));
      EXPECT_EQ(s.ui.Count(kMsgLayersAboutToChange), 1);
    }
  }
  // Starting at -1, which is no valid index, makes a read that writes nothing fail the check
  // below.
  int32_t read = -1;
  EXPECT_EQ(s.SendPtr(kMsgCurrentLayer, &read, 0), 0);
  EXPECT_EQ(read, 1);
}

// The paint lock is set directly on the layer, then each command is tried against it. Refused
// commands must leave the layer as it was and send one locked notice; the permitted ones must send
// none.
TEST(LayerCommandTable, LocksRefuseLookAndContentButNotNameVisibilityOrLocks) {
  CommandScene s(32, 24, 64, 48, 2);
  s.Paint(1, {2, 2, 10, 10}, 0xFF336699u);
  s.Layer(1)->SetPaintLocked(1);
  s.Layers().SetCurrentIndex(1);
  // 77 differs from the 0 that a successful command returns, so the return value alone tells a
  // refusal from a success.
  s.ui.answer = 77;  // the refusal returns the interface's answer
  struct Refused {
    const char* name;
    uint32_t id;
    LayerProp prop;
  };
  Refused refused[] = {
      {"opacity", kMsgLayerOpacity, Prop(1, 0.5f)},
      {"blend", kMsgBlendMode, Prop(1, 0, static_cast<int32_t>(kModeNameBase + 3))},
      {"bump", kMsgBumpBlend, Prop(1, 0, static_cast<int32_t>(3000000198u))}};
  for (Refused& r : refused) {
    s.ui.sent.clear();
    EXPECT_EQ(s.SendPtr(r.id, &r.prop), 77) << r.name;
    EXPECT_EQ(s.ui.Count(kMsgLayerLocked), 1) << r.name;
  }
  // These are the values the layer had before the loop, so no refused set got through, not even
  // partly.
  EXPECT_EQ(s.Layer(1)->GetOpacity(), 1.0f);
  EXPECT_EQ(s.Layer(1)->GetBlendMode(), 0u);
  EXPECT_EQ(s.Layer(1)->GetBumpBlend(), 0u);
  // Both commands take the layer index directly in b rather than in a parameter block.
  for (uint32_t id : {kMsgCutLayer, kMsgClearSelected}) {
    s.ui.sent.clear();
    EXPECT_EQ(s.Send(id, 1), 77);
    EXPECT_EQ(s.ui.Count(kMsgLayerLocked), 1);
  }
  EXPECT_FALSE(s.Layer(1)->IsEmpty()) << "cut and clear changed nothing";
  EXPECT_TRUE(s.clipboard.Items().empty()) << "a refused cut copies nothing";
  // A locked text layer's editing state is refused too.
  s.Layer(1)->SetType(kLayerText);
  int32_t on = 1;
  s.ui.sent.clear();
  EXPECT_EQ(s.SendPtr(kMsgTextEditing, &on), 77);
  // The map lookup creates a zero entry for a layer it has not seen, so this holds when SetEditing
  // was never called.
  EXPECT_EQ(s.content.editing[s.Layer(1)], 0u);
  s.Layer(1)->SetType(kLayerPaint);

  // From here the commands must succeed. Resetting the answer and the log lets the zero count of
  // locked notices below cover the name, visibility and position lock commands together.
  s.ui.answer = 0;
  s.ui.sent.clear();
  gCString name(u"Kept");
  LayerProp named = Prop(1);
  // The block holds just a pointer, so the string must outlive the send.
  named.text = &name;
  EXPECT_EQ(s.SendPtr(kMsgLayerName, &named), 0);
  EXPECT_EQ(s.Layer(1)->GetName(), gCString(u"Kept"));
  LayerProp hidden = Prop(1, 0.0f);
  EXPECT_EQ(s.SendPtr(kMsgLayerVisibility, &hidden), 0);
  EXPECT_EQ(s.Layer(1)->GetVisible(), 0u);
  LayerProp positionLock = Prop(1, 1.0f);
  EXPECT_EQ(s.SendPtr(kMsgPositionLock, &positionLock), 0);
  EXPECT_EQ(s.Layer(1)->GetPositionLocked(), 1u);
  EXPECT_EQ(s.ui.Count(kMsgLayerLocked), 0);
  // Paint lock and position lock are both on by now; the query reports the result as 1.0 in
  // number.
  LayerProp any = Prop(1);
  EXPECT_EQ(s.SendPtr(kMsgAnyLock, &any, 0), 0);
  EXPECT_EQ(any.number, 1.0f);
}

TEST(LayerCommandTable, BlendModesTravelAsStringIds) {
  CommandScene s(16, 16, 32, 32, 1);
  struct Case {
    uint32_t set;
    uint32_t mode;
    uint32_t read;
  };
  const Case cases[] = {{3000000196u, 26, 3000000196u},
                        {3000000195u, 27, 3000000195u},
                        {kModeNameBase + 5, 5, kModeNameBase + 5},
                        {kModeNameBase - 1, 0, kModeNameBase},  // before the sequence: no mode
                        {12345u, 0, kModeNameBase}};
  for (const Case& c : cases) {
    // Mode 9 is planted first so that an expected 0 proves the command wrote it. Without this, an
    // id that was simply ignored could pass on a layer already at mode 0.
    s.Layer(0)->SetBlendMode(9);
    LayerProp p = Prop(0, 0, static_cast<int32_t>(c.set));
    EXPECT_EQ(s.SendPtr(kMsgBlendMode, &p), 0);
    EXPECT_EQ(s.Layer(0)->GetBlendMode(), c.mode) << c.set;
    // The read goes through the reverse mapping. An id outside the sequence, such as 12345, was
    // stored as mode 0 and so comes back as the base id.
    LayerProp read = Prop(0);
    EXPECT_EQ(s.SendPtr(kMsgBlendMode, &read, 0), 0);
    EXPECT_EQ(static_cast<uint32_t>(read.value), c.read) << c.set;
  }
  EXPECT_TRUE(s.journal.Has("state 0")) << "each set is undoable";
}

// Values are limited to 0 through 1, so 1.5 and infinity give 1 and -2 gives 0. NaN needs a
// defined result because ordered comparisons with it are false, and a stored NaN would not even
// equal itself.
TEST(LayerCommandTable, OpacityIsHeldToOneAndNaNIsOpaque) {
  CommandScene s(16, 16, 32, 32, 1);
  struct Case {
    float set;
    float stored;
  };
  const Case cases[] = {{0.25f, 0.25f},
                        {1.5f, 1.0f},
                        {-2.0f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const Case& c : cases) {
    LayerProp p = Prop(0, c.set);
    EXPECT_EQ(s.SendPtr(kMsgLayerOpacity, &p), 0);
    EXPECT_EQ(s.Layer(0)->GetOpacity(), c.stored) << c.set;
    // The lone layer sits in no group, so its effective opacity must match its own once groups are
    // recomputed.
    EXPECT_EQ(s.Layer(0)->effectiveOpacity, c.stored) << "the group pass ran";
  }
}

// A number of -1 asks for solo. Sent for layer 2 it hides layers 0 and 1; sent again while layer 2
// is already alone, it turns all three back on.
TEST(LayerCommandTable, SoloTwiceIsolatesThenShowsEverything) {
  CommandScene s(16, 16, 32, 32, 3);
  LayerProp solo = Prop(2, -1.0f);
  EXPECT_EQ(s.SendPtr(kMsgLayerVisibility, &solo), 0);
  EXPECT_EQ(s.Layer(0)->GetVisible(), 0u);
  EXPECT_EQ(s.Layer(1)->GetVisible(), 0u);
  EXPECT_EQ(s.Layer(2)->GetVisible(), 1u);
  // The journal is given index -1 rather than 2, since the command changes the visibility of
  // several layers at once.
  EXPECT_TRUE(s.journal.Has("visibility -1"));
  EXPECT_EQ(s.SendPtr(kMsgLayerVisibility, &solo), 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(s.Layer(i)->GetVisible(), 1u) << i;
}

TEST(LayerCommandTable, AddingAGroupPutsItsMarkersAboveTheCurrentLayer) {
  CommandScene s(16, 16, 32, 32, 5);
  s.Layers().SetCurrentIndex(4);
  // b selects what to add, and 2 makes a group. The markers land at 5 and 6, above the five paint
  // layers at 0 to 4, and the current index stays at 4.
  EXPECT_EQ(s.Send(kMsgAddLayer, 2), 0);
  EXPECT_EQ(TypesOf(s.Layers()), "pppppec");
  EXPECT_EQ(s.Layers().GetCurrentIndex(), 4);
  // The lower marker, at 5, stores the index of its partner at 6.
  EXPECT_EQ(s.Layers().GetLayer(5)->groupBeginIndex, 6);
  EXPECT_EQ(s.ui.Count(kMsgRenderCanvas), 1);
  // A new layer goes above the current one, becomes current and is fresh.
  EXPECT_EQ(s.Send(kMsgAddLayer, static_cast<uint64_t>(-1)), 0);
  EXPECT_EQ(s.Layers().GetCurrentIndex(), 5);
  EXPECT_EQ(s.Layers().GetLayer(5)->GetFresh(), 1u);
  // A type the command does not make adds nothing.
  const int32_t count = s.Layers().GetLayerCount();
  EXPECT_EQ(s.Send(kMsgAddLayer, 3), 0);
  EXPECT_EQ(s.Layers().GetLayerCount(), count);
}

// The command returns 0 whether or not it deletes, so the layer count and the modified notice tell
// the two outcomes apart. The last layer must survive.
TEST(LayerCommandTable, DeleteNeedsASecondLayer) {
  CommandScene s(16, 16, 32, 32, 1);
  EXPECT_EQ(s.Send(kMsgDeleteLayer, 0), 0);
  EXPECT_EQ(s.Layers().GetLayerCount(), 1);
  EXPECT_EQ(s.engine.Count(kMsgPaintingModified), 0);
  EXPECT_EQ(s.Layers().InsertLayer(1, kLayerPaint), kStatusOk);
  EXPECT_EQ(s.Send(kMsgDeleteLayer, 1), 0);
  EXPECT_EQ(s.Layers().GetLayerCount(), 1);
}

// The text takes the fresh layer's place instead of adding one, so the count stays at 2 and the
// current index at 1.
TEST(LayerCommandTable, TextPastedOntoAFreshLayerMakesATextLayer) {
  CommandScene s(16, 16, 32, 32, 2);
  s.Layers().SetCurrentIndex(1);
  s.Layer(1)->SetFresh(1);
  ASSERT_EQ(SetClipboardText(gCString(u"words")), kStatusOk);
  s.engine.sent.clear();
  EXPECT_EQ(s.Send(kMsgPasteLayer, 0), 0);
  ASSERT_EQ(s.Layers().GetLayerCount(), 2);
  // Fetched after the paste rather than before, because the command may have put a different
  // object at this index.
  CLayerBase* text = s.Layers().GetLayer(1);
  EXPECT_EQ(text->GetType(), kLayerText);
  EXPECT_EQ(text->GetFresh(), 0u);
  EXPECT_EQ(s.Layers().GetCurrentIndex(), 1);
  EXPECT_TRUE(s.journal.Has("begin 9 1"));
  EXPECT_EQ(s.content.calls.back(), "paste text");
  // The loop keeps the last match, so with several tool messages the final one is checked.
  const SentMessage* tool = nullptr;
  for (const SentMessage& m : s.engine.sent)
    if (m.id == kMsgTextLayerTool) tool = &m;
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->b, kTextToolId);
  // Onto a layer that was painted, text is no layer to paste: nothing changes.
  s.Layers().SetCurrentIndex(0);
  s.Layer(0)->SetFresh(0);
  s.Paint(0, {0, 0, 4, 4}, 0xFF112233u);
  EXPECT_EQ(s.Send(kMsgPasteLayer, 0), 0);
  EXPECT_EQ(s.Layers().GetLayerCount(), 2);
  // The interface log was not cleared between the two pastes, so a count of 1 also shows that the
  // first paste sent no such notice.
  EXPECT_EQ(s.ui.Count(kMsgNothingToCopy), 1);
}

TEST(LayerCommandTable, ConvertAnswersFinishTheTransform) {
  CommandScene s(16, 16, 32, 32, 1);
  // With nothing passed on, the finish message is logged but does not run in the canvas, which
  // could otherwise send more messages or alter the flag checked below.
  s.engine.passOn.clear();
  struct Case {
    uint64_t answer;
    int posted;
    uint64_t b;
    uint32_t convert;
  };
  // Answer 0 finishes with b = 0, and 1 and 2 both finish with b = 1, but 1 alone sets the convert
  // flag. Answer 3 posts nothing and leaves the flag at 0.
  const Case cases[] = {{0, 1, 0, 0}, {1, 1, 1, 1}, {2, 1, 1, 0}, {3, 0, 0, 0}};
  for (const Case& c : cases) {
    s.engine.sent.clear();
    // Each answer starts from a reset live transform instead of the one the previous answer left.
    s.Live().ResetLiveTransform();
    EXPECT_EQ(s.Send(kMsgConvertAnswer, c.answer), 0);
    EXPECT_EQ(s.engine.Count(kMsgFinishTransform), c.posted) << c.answer;
    if (c.posted) {
      EXPECT_EQ(s.engine.sent.back().b, c.b) << c.answer;
    }
    EXPECT_EQ(s.Live().convertFlag, c.convert) << c.answer;
  }
}

TEST(LayerCommandTable, CanvasImageMessagesRecordAndIgnoreValuesThatAreNoNumbers) {
  CommandScene s(16, 16, 32, 32, 1);
  float slider = 0.8f;
  EXPECT_EQ(s.SendPtr(kMsgCanvasImageSlider, &slider), 0);
  EXPECT_EQ(s.Layers().GetCanvasImage().scaleSlider, 0.8f);
  EXPECT_TRUE(s.journal.Has("canvas image 0"));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  float badSlider = nan;
  // Emptied here so that the check below covers both rejected messages.
  s.journal.calls.clear();
  EXPECT_EQ(s.SendPtr(kMsgCanvasImageSlider, &badSlider), 0);
  // One unusable component rejects the whole pair: offsetX must stay 0 and not become 3.
  float badOffset[2] = {3.0f, inf};
  EXPECT_EQ(s.SendPtr(kMsgCanvasImageOffset, badOffset), 0);
  EXPECT_EQ(s.Layers().GetCanvasImage().scaleSlider, 0.8f);
  EXPECT_EQ(s.Layers().GetCanvasImage().offsetX, 0.0f);
  EXPECT_TRUE(s.journal.calls.empty()) << "nothing changed, nothing recorded";
  float offset[2] = {3.0f, -4.0f};
  EXPECT_EQ(s.SendPtr(kMsgCanvasImageOffset, offset), 0);
  float read[2] = {0, 0};
  EXPECT_EQ(s.SendPtr(kMsgCanvasImageOffset, read, 0), 0);
  EXPECT_EQ(read[0], 3.0f);
  EXPECT_EQ(read[1], -4.0f);

  // Undo playback puts a record back, with its image.
  CImage image(6, 4);
  CanvasImageRecord record;
  // The record points at an image on the stack, so the manager needs its own copy to outlast this
  // test's local.
  record.image = &image;
  record.opacity = 0.5f;
  record.offsetX = 1.0f;
  s.engine.sent.clear();
  // The record's address travels in a, not b, so SendPtr does not fit here.
  EXPECT_EQ(
      s.Layers().HandleMessage(kMsgCanvasImagePlayback,
                               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&record)), 1, 1),
      0);
  ASSERT_NE(s.Layers().GetCanvasImage().image, nullptr);
  EXPECT_NE(s.Layers().GetCanvasImage().image, &image) << "a copy is kept";
  EXPECT_EQ(s.Layers().GetCanvasImage().image->GetWidth(), 6);
  EXPECT_EQ(s.Layers().GetCanvasImage().opacity, 0.5f);
  EXPECT_EQ(s.engine.Count(kMsgRenderCanvas), 1);
  // Setting the image it already holds keeps it.
  CImageBase* held = s.Layers().GetCanvasImage().image;
  // b is the address of a pointer variable. Releasing the old image before looking at the new one
  // would destroy the very image being set.
  EXPECT_EQ(s.SendPtr(kMsgCanvasImage, &held), 0);
  EXPECT_EQ(s.Layers().GetCanvasImage().image, held);
}

// A bare manager is used because a CommandScene's painting brings a first layer of its own. With
// no layers, index 0 is already out of range, and the handler must return before touching a layer.
TEST(LayerCommandTable, IndexMessagesOnAnEmptyListChangeNothing) {
  CLayerManager m;
  NotingUI ui;
  PassingEngine engine;
  ScopedTargets targets(&ui, &engine);
  LayerProp p = Prop(0, 0.5f);
  const uint32_t propIds[] = {kMsgLayerOpacity, kMsgLayerVisibility, kMsgBlendMode,   kMsgLayerName,
                              kMsgLockAll,      kMsgCanDelete,       kMsgLayerIsEmpty};
  for (uint32_t id : propIds)
    EXPECT_EQ(m.HandleMessage(id, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&p)), 1), 0)
        << std::hex << id;
  for (uint32_t id : {kMsgDeleteLayer, kMsgClearLayer, kMsgCopyLayer, kMsgCutLayer,
                      kMsgClearSelected, kMsgRasterise, kMsgTransformLayer, kMsgRevealLayer})
    EXPECT_EQ(m.HandleMessage(id, 0, 0, 1), 0) << std::hex << id;
  EXPECT_EQ(m.GetLayerCount(), 0);
  // Where the parameter block is required, its absence is a bad parameter.
  EXPECT_EQ(m.HandleMessage(kMsgPaperSettings, 0, static_cast<uint64_t>(-1), 1),
            kStatusBadParameter);
  EXPECT_EQ(m.HandleMessage(kMsgApplyTransform, 0, 0, 1), kStatusBadParameter);
  EXPECT_EQ(m.HandleMessage(0xFF00FFFFu, 0, 0, 1), 0) << "unknown messages pass";
}

// The answers are chained: the id read for index 1 is used to look up that index, and the same
// block then finds the layer object.
TEST(LayerCommandTable, LookupsGroupInfoAndCounts) {
  CommandScene s(16, 16, 32, 32, 3);
  int32_t count = 0;
  EXPECT_EQ(s.SendPtr(kMsgLayerCount, &count, 0), 0);
  EXPECT_EQ(count, 3);
  LayerLookup lookup;
  lookup.index = 1;
  EXPECT_EQ(s.SendPtr(kMsgIdOfIndex, &lookup, 0), 0);
  const uint32_t id = lookup.id;
  EXPECT_EQ(id, s.Layer(1)->GetUniqueId());
  LayerLookup byId;
  byId.id = id;
  EXPECT_EQ(s.SendPtr(kMsgIndexOfId, &byId, 0), 0);
  EXPECT_EQ(byId.found, 1);
  EXPECT_EQ(s.SendPtr(kMsgFindLayer, &byId, 0), 0);
  EXPECT_EQ(byId.layer, s.Layer(1));
  LayerInfoRecord info;
  // With three layers, 7 is brought down to 2.
  info.index = 7;  // clamped to the top layer
  EXPECT_EQ(s.SendPtr(kMsgLayerGroupInfo, &info, 0), 0);
  EXPECT_EQ(info.type, kLayerPaint);
  // A header of -1 marks a layer that lies in no group.
  EXPECT_EQ(info.header, -1);
}

// The settings' address travels in a and the layer index in b. A null address is rejected even
// though layer 1 exists.
TEST(LayerCommandTable, PaperSettingsOfALayerAreUndoableAndNeedARecord) {
  CommandScene s(16, 16, 32, 32, 2);
  PaperSettings paper;
  paper.depth = 0.9f;
  paper.scale = 0.25f;
  EXPECT_EQ(
      s.Layers().HandleMessage(kMsgPaperSettings,
                               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&paper)), 1, 1),
      0);
  EXPECT_EQ(s.Layer(1)->GetPaperDepth(), 0.9f);
  EXPECT_EQ(s.Layer(1)->GetPaperScale(), 0.25f);
  EXPECT_EQ(s.engine.Count(kMsgPaintingModified), 1);
  EXPECT_EQ(s.Layers().HandleMessage(kMsgPaperSettings, 0, 1, 1), kStatusBadParameter);
}

}  // namespace
