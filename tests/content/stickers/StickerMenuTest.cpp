/*
 * Runs the sticker menu from opening to its effect on a real sticker layer. A request goes to the
 * manager, which shows the menu through MenuUi; a chosen command reads its layer and sticker back
 * from there. Ordering and deletion then change the layer through MenuEngine, while the colour,
 * shadow and opacity entries open a dialog and remember the sticker, so that a later answer
 * message finds it. MenuWorld puts its own engine and host in place of those ManagerWorld
 * installed, which is why it is built around one and gives them back at the end.
 */
#include <vector>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/CColourValue.h"

using namespace stickmgr;
using namespace stickermenu;

namespace {

// The engine as the menu reaches it: layer 3 is the sticker layer, whose messages it passes on.
class MenuEngine final : public gCCmdTarget {
 public:
  // The second argument holds an address whose type depends on the message. Messages not listed
  // answer 0 and are not recorded.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == kAskLayer) {
      auto* lookup = reinterpret_cast<LayerLookup*>(b);
      // Other indices get a null layer, so the manager can reach a sticker layer at index 3 alone.
      lookup->layer = lookup->index == 3 ? layer : nullptr;
      return 0;
    }
    if (id == kMsgStickerProperties) {
      auto* props = reinterpret_cast<StickerProperties*>(b);
      if (props->layerIndex != 3) return 0;
      // The flag tells a read from a write, and the matching counter goes up. Tests use the write
      // counter to show that an ignored answer never got as far as the layer.
      ++(flag ? applied : read);
      return layer->AccessStickerProperties(*props, flag ? 1 : 0);
    }
    if (id == kMsgDeleteSticker) {
      // The message points at two integers, the layer index and then the sticker index.
      const auto* pair = reinterpret_cast<const int32_t*>(b);
      return pair[0] == 3 ? layer->DeleteSticker(pair[1]) : kStatusOk;
    }
    return 0;
  }
  CStickerLayer* layer = nullptr;
  int read = 0, applied = 0;
};

// Keeps the last menu shown and serves its layer and sticker back by key. Tests may also set these
// fields directly and send a command without opening a menu.
class MenuUi final : public StickerUiHost {
 public:
  gCStatus ShowMenu(uint32_t id, const gCArray<StickerMenuEntry>& list, int32_t l,
                    int32_t s) override {
    menuId = id;
    // The entries are copied, because the list is passed by reference and the tests look at it
    // after the call has returned.
    entries.assign(list.begin(), list.end());
    layer = l;
    sticker = s;
    return kStatusOk;
  }
  bool GetMenuEntry(uint32_t id, uint32_t key, int32_t* value) override {
    // The keys are answered just for the menu last shown. Setting menuId to 0 therefore makes a
    // command find no layer and no sticker.
    if (id != menuId) return false;
    *value = key == kLayerKey ? layer : key == kStickerKey ? sticker : -1;
    return true;
  }
  // The data pointer has no type of its own; the command decides what it points at, so each cast
  // below must stay paired with its command.
  gCStatus RunCommand(StickerCommand command, void* data) override {
    commands.push_back(command);
    if (command == StickerCommand::kPreciseColourPicker) colour = *static_cast<CColourValue*>(data);
    // The set-up's record lives only through the command: copied here as the pane copies it.
    if (command == StickerCommand::kShadowEdit) {
      const auto* setup = static_cast<CKV3ShadowEditSetup*>(data);
      shadowValue = setup->value;
      if (setup->shadow) shadow = *setup->shadow;
    }
    if (command == StickerCommand::kStringPrompt)
      prompt = static_cast<StickerOpacityPrompt*>(data)->text;
    return kStatusOk;
  }
  uint32_t menuId = 0;
  std::vector<StickerMenuEntry> entries;
  int32_t layer = -1, sticker = -1;
  std::vector<StickerCommand> commands;
  CColourValue colour;
  shadow_edit::ShadowSettings shadow;
  // Starts at a value other than the 0 the test expects, so that 0 can come only from the set-up
  // record.
  uint32_t shadowValue = 99;
  gCString prompt;
};

struct MenuWorld {
  // The members are already built when this body runs, so ManagerWorld has installed its targets
  // first and these calls replace them.
  MenuWorld() {
    sheet = ManagerWorld::MakeSheet(5, 3);
    EXPECT_EQ(manager.AddUsedSheet(sheet), 0u);
    EXPECT_EQ(layer.SetSize(100, 80), 0u);
    engine.layer = &layer;
    SetEngineCommandTarget(&engine);
    SetStickerUiHost(&ui);
  }
  // Members are destroyed after this body, engine and ui before the manager. The targets must go
  // back to ManagerWorld's objects here, or they would point at destroyed objects while the
  // manager goes down.
  ~MenuWorld() {
    SetEngineCommandTarget(&world.engine);
    SetStickerUiHost(&world.ui);
  }
  // Puts new stickers on top of those present. The positions run 20, 40, 60 within one call but
  // start again at 20 in the next, so a test that tells stickers apart by position has to add them
  // in a single call.
  void Add(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      PlacedStickerState s;
      s.sheet = sheet;
      // The sheet has three stickers, so the index wraps to stay in range for larger counts.
      s.stickerIndex = i % 3;
      s.position = {20.0f + 20.0f * float(i), 40.0f};
      s.baseSize = 24.0f;
      s.opacity = 0.8f;
      s.shadowColour = 0x66000000u;
      s.shadowBlur = 6.0f;
      s.shadowOffset = {3, -2};
      IRect changed;
      EXPECT_EQ(layer.InsertSticker(s, layer.GetStickerCount(), &changed, 0), 0u);
    }
  }
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = nullptr;
  CStickerLayer layer;
  MenuEngine engine;
  MenuUi ui;
};

std::vector<uint32_t> Ids(const std::vector<StickerMenuEntry>& entries) {
  std::vector<uint32_t> out;
  for (const StickerMenuEntry& e : entries) out.push_back(e.id);
  return out;
}

// Separators are looked at too, so an expected list without them also says that they are enabled.
std::vector<uint32_t> Disabled(const std::vector<StickerMenuEntry>& entries) {
  std::vector<uint32_t> out;
  for (const StickerMenuEntry& e : entries)
    if (!e.enabled) out.push_back(e.id);
  return out;
}

}  // namespace

TEST(StickerMenu, EntriesFollowTheStickersPlace) {
  MenuWorld w;
  w.Add(1);
  // Layer index first, then the sticker's index.
  StickerMenuRequest request{3, 0};
  EXPECT_EQ(w.manager.HandleMessage(kShowMenu, 0, reinterpret_cast<uint64_t>(&request), 0), 0);
  EXPECT_EQ(w.ui.menuId, kStickerMenu);
  const std::vector<uint32_t> base = {kTransform, kSeparator, kColour, kShadow,
                                      kOpacity,   kSeparator, kDelete};
  EXPECT_EQ(Ids(w.ui.entries), base);  // one sticker: no ordering entries
  // One sticker left: deleting it deletes the layer.
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kDelete, 0), 0);
  ASSERT_EQ(w.ui.commands.size(), 1u);
  // The manager hands deletion of the last sticker to the interface as a layer deletion. The
  // recording host just notes the command, so the sticker is still there in the next line.
  EXPECT_EQ(w.ui.commands[0], StickerCommand::kDeleteLayer);
  EXPECT_EQ(w.layer.GetStickerCount(), 1);

  w.Add(2);
  std::vector<uint32_t> full = base;
  full.insert(full.end(), {kSeparator, kToFront, kForward, kSeparator, kToBack, kBackward});
  const struct {
    int32_t sticker;
    // Index 0 is the lowest sticker and cannot go further back; index 2 is the topmost and cannot
    // come further forward. The one between can move both ways. The ids stand in menu order, as
    // Disabled returns them.
    std::vector<uint32_t> disabled;
  } cases[] = {{0, {kToBack, kBackward}}, {1, {}}, {2, {kToFront, kForward}}};
  for (const auto& c : cases) {
    StickerMenuRequest r{3, c.sticker};
    EXPECT_EQ(w.manager.HandleMessage(kShowMenu, 0, reinterpret_cast<uint64_t>(&r), 0), 0);
    EXPECT_EQ(Ids(w.ui.entries), full) << c.sticker;
    EXPECT_EQ(Disabled(w.ui.entries), c.disabled) << c.sticker;
  }
}

TEST(StickerMenu, OrderingAndDeleteEntries) {
  MenuWorld w;
  w.Add(3);
  // Reads the positions from the lowest sticker to the topmost. Each sticker has its own position
  // here, so the list shows which one stands where.
  auto order = [&w] {
    std::vector<FPoint> out;
    for (int32_t i = 0; i < w.layer.GetStickerCount(); ++i)
      out.push_back(w.layer.GetPlacedSticker(i)->position);
    return out;
  };
  const std::vector<FPoint> start = order();
  // Sticker 1 to the back; layer and sticker come from the menu's keys.
  w.ui.menuId = kStickerMenu;
  w.ui.layer = 3;
  w.ui.sticker = 1;
  // With the stickers called A, B, C from the bottom, B goes to the bottom: B, A, C.
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kToBack, 0), 0);
  EXPECT_EQ(order(), (std::vector<FPoint>{start[1], start[0], start[2]}));
  w.ui.sticker = 0;
  // Index 0 is now B, which goes to the top: A, C, B.
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kToFront, 0), 0);
  EXPECT_EQ(order(), (std::vector<FPoint>{start[0], start[2], start[1]}));
  w.ui.sticker = 1;
  // Index 1 is C, which moves one place down: C, A, B.
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kBackward, 0), 0);
  EXPECT_EQ(order(), (std::vector<FPoint>{start[2], start[0], start[1]}));
  // The host's index is still 1 and does not follow the moved sticker, so this acts on A: C, B, A.
  // The deletion after it takes B, again at index 1.
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kForward, 0), 0);
  EXPECT_EQ(order(), (std::vector<FPoint>{start[2], start[1], start[0]}));
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kDelete, 0), 0);
  EXPECT_EQ(order(), (std::vector<FPoint>{start[2], start[0]}));
  // No keys: nothing happens.
  w.ui.menuId = 0;
  EXPECT_EQ(w.manager.HandleMessage(kMenuCommand, kStickerMenu, kDelete, 0), 0);
  EXPECT_EQ(w.layer.GetStickerCount(), 2);
}

TEST(StickerMenu, DialogAnswersGoToTheRememberedSticker) {
  MenuWorld w;
  w.Add(2);
  // Without a remembered sticker every answer is ignored.
  shadow_edit::ShadowSettings shadow;
  CColourValue colour;
  StickerPromptAnswer typed{kOpacityTitle, gCString(u"45")};
  EXPECT_EQ(w.manager.HandleMessage(kShadowAnswer, 0, reinterpret_cast<uint64_t>(&shadow), 1), 0);
  EXPECT_EQ(w.manager.HandleMessage(kColourAnswer, 0, reinterpret_cast<uint64_t>(&colour), 1), 0);
  EXPECT_EQ(w.manager.HandleMessage(kPromptAnswer, 0, reinterpret_cast<uint64_t>(&typed), 1), 0);
  // All three answers return 0, so the counter is what shows that none of them was applied.
  EXPECT_EQ(w.engine.applied, 0);

  // The colour entry opens the picker at the sticker's shifts and remembers it.
  EXPECT_EQ(w.manager.OnMenuCommand(kStickerMenu, kColour, 1, 3), 0);
  EXPECT_EQ(w.manager.MenuLayer(), 3);
  EXPECT_EQ(w.manager.MenuSticker(), 1);
  // The picker shows a shift of 0 as 0.5, the middle of its range, for lightness and saturation.
  EXPECT_FLOAT_EQ(w.ui.colour.lightness, 0.5f);
  EXPECT_FLOAT_EQ(w.ui.colour.saturation, 0.5f);
  // The way back takes 0.5 off again: lightness 0.75 becomes +0.25 and saturation 0.25 becomes
  // -0.25. The hue is taken as it is.
  colour.SetHLS(0.25f, 0.75f, 0.25f);
  EXPECT_EQ(w.manager.HandleMessage(kColourAnswer, 0, reinterpret_cast<uint64_t>(&colour), 1), 0);
  // The pointer is kept for the rest of the test, so the later answers must change this sticker in
  // place.
  const PlacedSticker* r = w.layer.GetPlacedSticker(1);
  EXPECT_FLOAT_EQ(r->hueShift, 0.25f);
  EXPECT_FLOAT_EQ(r->lightnessShift, 0.25f);
  EXPECT_FLOAT_EQ(r->saturationShift, -0.25f);

  // The shadow entry: the sticker's shadow alpha as the opacity; the answer's alpha rounds.
  EXPECT_EQ(w.manager.OnMenuCommand(kStickerMenu, kShadow, 1, 3), 0);
  EXPECT_EQ(w.ui.shadowValue, 0u);
  // The sticker's shadow colour 0x66000000 has alpha 102, which gives 102 / 255 = 0.4.
  EXPECT_FLOAT_EQ(w.ui.shadow.opacity, 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(w.ui.shadow.size, 6.0f);
  EXPECT_EQ(w.ui.shadow.offsetX, 3);
  EXPECT_EQ(w.ui.shadow.offsetY, -2);
  // The colour comes with alpha 0; the sticker's alpha byte is made from the separate opacity.
  shadow.colour = 0x00123456u;
  shadow.opacity = 0.5f;
  shadow.size = 9.0f;
  shadow.offsetX = -4;
  shadow.offsetY = 5;
  EXPECT_EQ(w.manager.HandleMessage(kShadowAnswer, 0, reinterpret_cast<uint64_t>(&shadow), 1), 0);
  EXPECT_EQ(r->shadowColour, 0x80123456u);  // round(127.5) = 128
  EXPECT_EQ(r->shadowBlur, 9.0f);
  EXPECT_EQ(r->shadowOffset, (IPoint{-4, 5}));

  // The opacity prompt shows the opacity in percent; 45 sets 0.45, 500 is held to 1.
  EXPECT_EQ(w.manager.OnMenuCommand(kStickerMenu, kOpacity, 1, 3), 0);
  // Opacity 0.8 appears as a bare number without a percent sign.
  EXPECT_TRUE(w.ui.prompt == gCString(u"80"));
  // The rows run in order on one sticker, each starting from the opacity the last one left. The
  // final row has a key other than the opacity title and must be ignored, so it expects the 0 that
  // was there and not 0.7.
  const struct {
    const char16_t* text;
    uint32_t key;
    float want;
  } answers[] = {{u"45", kOpacityTitle, 0.45f},
                 {u"500", kOpacityTitle, 1.0f},
                 {u"-20", kOpacityTitle, 0.0f},
                 {u"abc", kOpacityTitle, 0.0f},
                 {u"70", 1234, 0.0f}};
  for (const auto& a : answers) {
    StickerPromptAnswer answer{a.key, gCString(a.text)};
    EXPECT_EQ(w.manager.HandleMessage(kPromptAnswer, 0, reinterpret_cast<uint64_t>(&answer), 1), 0);
    EXPECT_FLOAT_EQ(r->opacity, a.want) << std::u16string(a.text).size();
  }
}
