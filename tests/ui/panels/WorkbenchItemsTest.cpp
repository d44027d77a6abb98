// The workbench's object items and pages, the swatch tray and the notices that keep both in step
// with the toolbox.
#include "tests/ui/panels/WorkbenchWorld.h"

namespace wbtest {
namespace {

// The tests here pin objects through the toolbox and then read the bar's item list and the item
// area's widgets. On a top bar an item's place follows from its index i: page i / 14, x = 60 * (i
// % 14), and y = 60 * page inside the item area.
class WorkbenchItems : public WorkbenchWorld {
 public:
  // The item region of a top bar in a 1280-pixel window is 871 long: 14 items of 60 fit.
  static constexpr int kPerPage = 14;
  // Pins count presets and returns them in pinning order. Numbering goes on from presets_, so a
  // second call in the same test adds further presets: PinPresets(14) uses 0 to 13 and
  // PinPresets(1) after it uses 14.
  std::vector<CKV4ToolboxObject*> PinPresets(int count) {
    std::vector<CKV4ToolboxObject*> out;
    for (int i = 0; i < count; ++i) out.push_back(PinPreset(static_cast<int>(presets_++)));
    return out;
  }
  int presets_ = 0;
};

TEST_F(WorkbenchItems, PinnedObjectsBecomeItemsOnceInWorkbenchOrder) {
  CKV4Workbench* wb = Open(1);
  std::vector<CKV4ToolboxObject*> objects = PinPresets(3);
  ASSERT_EQ(wb->ObjectItems().Count(), 3);
  EXPECT_EQ(ItemObjectIds(),
            (std::vector<uint32_t>{objects[0]->GetId(), objects[1]->GetId(), objects[2]->GetId()}));
  CKV2Control* first = wb->ObjectItems()[0];
  EXPECT_EQ(first->GetControlId(), wbi::kObjectItem);
  EXPECT_EQ(first->GetWidget()->GetUserData(2), tbx::kKindPreset);
  EXPECT_EQ(std::u16string(first->GetLabel().Text()),
            std::u16string(objects[0]->GetDisplayName().Text()));
  // Laid side by side on page 0.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(wb->ObjectItems()[i]->GetWidget()->GetPosition(), (IPoint{60 * i, 0}));
    // Slot 1 of an item's user data holds its page, slot 0 the id of the object it stands for.
    EXPECT_EQ(wb->ObjectItems()[i]->GetWidget()->GetUserData(1), 0u);
  }
  // Pinning an object already shown adds no second item.
  EXPECT_EQ(wb->AddObjectItem(objects[1], 1, 0), 1);
  EXPECT_EQ(wb->AddObjectItem(nullptr, 1, 0), static_cast<int32_t>(kStatusBadParameter));
  EXPECT_EQ(wb->ObjectItems().Count(), 3);
  // The widget tree is checked as well as the list, since a leftover child would still be drawn
  // after its item had left the list.
  EXPECT_EQ(W(wbi::kItemArea)->GetChildCount(), 3);
  // Unpinning takes its item away.
  ASSERT_EQ(toolbox_->UnpinObject(objects[1]), kStatusOk);
  EXPECT_EQ(ItemObjectIds(), (std::vector<uint32_t>{objects[0]->GetId(), objects[2]->GetId()}));
  EXPECT_EQ(W(wbi::kItemArea)->GetChildCount(), 2);
  // The gap closes: the third object's item moves from x = 120 to x = 60.
  EXPECT_EQ(wb->ObjectItems()[1]->GetWidget()->GetPosition(), (IPoint{60, 0}));
}

TEST_F(WorkbenchItems, RebuildKeepsTheItemsThatStayAndBringsThemForwardInOrder) {
  CKV4Workbench* wb = Open(1);
  std::vector<CKV4ToolboxObject*> objects = PinPresets(3);
  // The control pointers are held so that the test can tell a reordered item from one destroyed
  // and made again with the same object id.
  CKV2Control* kept[3] = {wb->ObjectItems()[0], wb->ObjectItems()[1], wb->ObjectItems()[2]};
  ASSERT_EQ(toolbox_->MovePinnedObject(objects[2], 0), kStatusOk);
  ASSERT_EQ(wb->ObjectItems().Count(), 3);
  EXPECT_EQ(wb->ObjectItems()[0], kept[2]);
  EXPECT_EQ(wb->ObjectItems()[1], kept[0]);
  EXPECT_EQ(wb->ObjectItems()[2], kept[1]);
  // The last pinned object is drawn in front.
  CWidget* area = W(wbi::kItemArea);
  // Child 0 is the front of the drawing order, so the children run opposite to the items: the
  // pinned order 2, 0, 1 gives the children 1, 0, 2.
  EXPECT_EQ(area->GetChild(0), kept[1]->GetWidget());
  EXPECT_EQ(area->GetChild(2), kept[2]->GetWidget());
  EXPECT_EQ(kept[2]->GetWidget()->GetPosition(), (IPoint{0, 0}));
  // An item whose object is no longer pinned goes; one that is pinned comes.
  ASSERT_EQ(toolbox_->UnpinObject(objects[0]), kStatusOk);
  CKV4ToolboxObject* late = PinPresets(1)[0];
  EXPECT_EQ(wb->RebuildItems(0), kStatusOk);
  EXPECT_EQ(ItemObjectIds(),
            (std::vector<uint32_t>{objects[2]->GetId(), objects[1]->GetId(), late->GetId()}));
  EXPECT_EQ(area->GetChildCount(), 3);
  // Without a toolbox nothing is rebuilt.
  auto toolbox = std::move(toolbox_);
  // Moving the toolbox into a local first leaves toolbox_ null before the destructor runs, so
  // whatever reads the member during destruction finds null and not a half-destroyed toolbox.
  toolbox.reset();
  EXPECT_EQ(wb->RebuildItems(0), kStatusBadParameter);
}

TEST_F(WorkbenchItems, LoadItemsPlacesObjectsByTheirStoredPositions) {
  CKV4Workbench* wb = Open(1);
  auto* a = new CKV4ToolboxPreset();
  auto* b = new CKV4ToolboxPreset();
  auto* c = new CKV4ToolboxPreset();
  auto* d = new CKV4ToolboxPreset();
  auto* e = new CKV4ToolboxPreset();
  // Five objects make 0 to 4 the valid places. Both c and e ask for place 0, and c wins because it
  // comes earlier in the list. These objects are passed straight to LoadItems and are not pinned.
  const struct {
    CKV4ToolboxPreset* object;
    int32_t position;
  } stored[] = {{a, 2}, {b, -1}, {c, 0}, {d, 7}, {e, 0}};
  gCArray<CKV4ToolboxObject*> objects;
  for (const auto& s : stored) {
    s.object->SetWorkbenchPosition(s.position);
    ASSERT_EQ(objects.Add(s.object), kStatusOk);
  }
  wb->LoadItems(objects, gCArray<uint32_t>());
  // Position -1 and 7 (past the list) get no item; the second claim on place 0 loses.
  EXPECT_EQ(ItemObjectIds(), (std::vector<uint32_t>{c->GetId(), a->GetId()}));
  // Stored positions give the order, not the pixel place: nobody claims place 1, so the object
  // stored at 2 becomes the second item at x = 60, not 120.
  EXPECT_EQ(wb->ObjectItems()[1]->GetWidget()->GetPosition(), (IPoint{60, 0}));
  wb->RemoveAllItems();
  EXPECT_EQ(wb->ObjectItems().Count(), 0);
  EXPECT_EQ(W(wbi::kItemArea)->GetChildCount(), 0);
  // The test still owns these objects. They are deleted after RemoveAllItems, so that no item is
  // left standing for a deleted object.
  for (CKV4ToolboxObject* object : objects) delete object;
}

TEST_F(WorkbenchItems, ExactlyOnePageHoldsItsItemsAndOneMoreOpensTheNext) {
  CKV4Workbench* wb = Open(1);
  (void)PinPresets(kPerPage);
  EXPECT_EQ(wb->GetItemPages(), 1);
  CWidget* e = W(wbi::kSectionE);
  // With a single page the section of the page buttons is dimmed and inactive, and both buttons
  // are disabled. The second page below turns the section to 255 and active, while a disabled
  // button stays at 50 against 120 for an enabled one.
  EXPECT_EQ(e->GetOpacity(), 120u);
  EXPECT_EQ(e->IsActive(), 0u);
  EXPECT_EQ(wb->GetItemPageBack()->IsEnabled(), 0u);
  EXPECT_EQ(wb->GetItemPageForward()->IsEnabled(), 0u);
  EXPECT_EQ(W(wbi::kItemPageForward)->GetOpacity(), 50u);
  (void)PinPresets(1);
  EXPECT_EQ(wb->GetItemPages(), 2);
  EXPECT_EQ(wb->GetItemPage(), 0);
  CKV2Control* last = wb->ObjectItems()[kPerPage];
  // Index 14 is the first item of page 1. Pages lie side by side across the bar, so it returns to
  // x = 0 and goes down by one bar row of 60.
  EXPECT_EQ(last->GetWidget()->GetPosition(), (IPoint{0, 60}));
  EXPECT_EQ(last->GetWidget()->GetUserData(1), 1u);
  // Two pages stacked across the bar.
  EXPECT_EQ(RectSize(Bounds(W(wbi::kItemArea))), (IPoint{871, 120}));
  EXPECT_EQ(e->GetOpacity(), 255u);
  EXPECT_EQ(e->IsActive(), 1u);
  EXPECT_EQ(wb->GetItemPageBack()->IsEnabled(), 0u);
  EXPECT_EQ(wb->GetItemPageForward()->IsEnabled(), 1u);
  EXPECT_EQ(W(wbi::kItemPageForward)->GetOpacity(), 120u);
  EXPECT_EQ(W(wbi::kItemPageBack)->GetOpacity(), 50u);
}

TEST_F(WorkbenchItems, TheWheelPagesBackAndForthAndStopsAtBothEnds) {
  CKV4Workbench* wb = Open(1);
  (void)PinPresets(2 * kPerPage + 1);
  ASSERT_EQ(wb->GetItemPages(), 3);
  CWidget* area = W(wbi::kItemArea);
  // Calls the wheel handler directly, with the delta in y. The handler must name the area as the
  // widget that took the event, even when the view is already at an end.
  auto wheel = [&](int32_t delta) {
    CWidget* handledBy = nullptr;
    EXPECT_EQ(CKV4Workbench::OnItemAreaWheel(wb, area, handledBy, IPoint{10, 10}, IPoint{0, delta}),
              kStatusOk);
    EXPECT_EQ(handledBy, area);
  };
  tickMicros = 10000;
  // The steps build on each other. Only a negative delta goes forward; zero counts as back, which
  // is why the fifth step goes from page 2 to page 1. The top is -60 times the page.
  const struct {
    int32_t delta;
    int32_t page;
    int32_t top;
  } steps[] = {{120, 0, 0}, {-120, 1, -60}, {-120, 2, -120}, {-120, 2, -120},
               {0, 1, -60}, {120, 0, 0},    {120, 0, 0}};
  for (const auto& s : steps) {
    wheel(s.delta);
    EXPECT_EQ(wb->GetItemPage(), s.page) << s.delta;
    EXPECT_EQ(area->GetPosition().y, s.top) << s.delta;
  }
  // The scroll ran through the backdrop's modal list and left it as it was.
  EXPECT_EQ(ModalWidgets().Count(), 0);
  wheel(-120);
  wheel(-120);
  ASSERT_EQ(wb->GetItemPage(), 2);
  // Removing the last page's item puts the view on the new last page.
  wb->RemoveObjectItem(
      static_cast<uint32_t>(wb->ObjectItems()[2 * kPerPage]->GetWidget()->GetUserData(0)), 0, 1);
  // The 29th item was alone on page 2. The 28 left fill two pages of 14, so the view drops to page
  // 1 and its top goes from -120 to -60.
  EXPECT_EQ(wb->GetItemPages(), 2);
  EXPECT_EQ(wb->GetItemPage(), 1);
  EXPECT_EQ(area->GetPosition().y, -60);
  EXPECT_EQ(wb->GetItemPageForward()->IsEnabled(), 0u);
  EXPECT_EQ(wb->GetItemPageBack()->IsEnabled(), 1u);
}

TEST_F(WorkbenchItems, AScrollAnimatesInOnePixelStepsWithinItsTime) {
  CKV4Workbench* wb = Open(3);
  (void)PinPresets(8);  // a left bar's region is 391 high: 6 items a page
  ASSERT_EQ(wb->GetItemPages(), 2);
  CWidget* area = W(wbi::kItemArea);
  std::vector<int32_t> seen;
  // Time passes only as this handler moves the manual clock, 5 ms a tick. The area's x is sampled
  // because the pages of a left bar lie side by side horizontally.
  app_->onTick = [&](int) {
    plat::AdvanceManualClock(5000);
    seen.push_back(area->GetPosition().x);
  };
  wb->ScrollItems(1);
  // The handler captures the locals seen and area by reference, so it is taken off before they go
  // out of scope. ScrollItems has finished its animation by the time it returns, so no tick is
  // lost.
  app_->onTick = nullptr;
  EXPECT_EQ(area->GetPosition().x, -60);
  // 150 ms in 5 ms ticks: about 30 ticks, never past the end.
  EXPECT_GE(seen.size(), 29u);
  EXPECT_LE(seen.size(), 32u);
  // From 0 to -60 the position may pause between ticks but never turns back.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
  EXPECT_GE(seen.back(), -60);
}

TEST_F(WorkbenchItems, CurrentLayerItemFollowsTheEngine) {
  CKV4Workbench* wb = Open(1);
  engine_.current = 1;
  CKV4ToolboxObject* first = PinObject(new CKV4ToolboxLayer(501));
  CKV4ToolboxObject* second = PinObject(new CKV4ToolboxLayer(502));
  ASSERT_EQ(wb->ObjectItems().Count(), 2);
  EXPECT_EQ(wb->ObjectItems()[1]->GetWidget()->GetUserData(3), 502u);
  EXPECT_EQ(wb->GetCurrentLayerItem(), wb->ObjectItems()[1]);
  // For a layer change, b is the layer's index and -1 means ask the engine: row one shows item 0
  // although the engine says 1. A canvas change uses b only as null or not. Row four leaves the
  // result at none although the engine's layer 0 has an item.
  const struct {
    uint32_t message;
    uint64_t b;
    int32_t current;
    int expected;  // index of the item, -1 none
  } rows[] = {
      {wbi::kMsgLayerChanged, 0, 1, 0},
      {wbi::kMsgLayerChanged, static_cast<uint64_t>(-1), 1, 1},
      {wbi::kMsgCanvasChanged, 1, 2, -1},
      {wbi::kMsgCanvasChanged, 0, 0, -1},  // a null canvas changes nothing
      {wbi::kMsgPaintingOpened, 0, 0, 0},
  };
  for (const auto& r : rows) {
    // The engine is set before the notice goes out, because the handler may read the current layer
    // from it.
    engine_.current = r.current;
    (void)wb->HandleMessage(r.message, 0, r.b, 1);
    EXPECT_EQ(wb->GetCurrentLayerItem(), r.expected < 0 ? nullptr : wb->ObjectItems()[r.expected])
        << std::hex << r.message;
  }
  // Deleting the layer the item stands for leaves no current-layer item.
  ASSERT_EQ(wb->GetCurrentLayerItem(), wb->ObjectItems()[0]);
  ASSERT_EQ(toolbox_->RemoveObject(first->GetId(), 1), kStatusOk);
  EXPECT_EQ(wb->ObjectItems().Count(), 1);
  EXPECT_EQ(wb->GetCurrentLayerItem(), nullptr);
  (void)second;
}

TEST_F(WorkbenchItems, BadgesFollowTheKindAndTheReferenceKind) {
  CKV4Workbench* wb = Open(1);
  // Maps a reference id to its kind: 0 image, 1 scrap, 2 view. Id 73 is left out on purpose, so
  // its item is made but carries no badge.
  references_.kinds = {{70, 0}, {71, 1}, {72, 2}};
  const struct {
    const char* what;
    CKV4ToolboxObject* object;
    uint32_t badge;  // 0: none
  } cases[] = {
      {"layer", new CKV4ToolboxLayer(501), 124236},  {"image", new CKV4ToolboxRef(70), 124233},
      {"scrap", new CKV4ToolboxRef(71), 124234},     {"view", new CKV4ToolboxRef(72), 124235},
      {"lost reference", new CKV4ToolboxRef(73), 0}, {"tracing", new CKV4ToolboxTracing(), 124237},
      {"preset", new CKV4ToolboxPreset(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PinObject(c.object);
    CKV2Control* item = wb->FindObjectItem(c.object->GetId());
    ASSERT_NE(item, nullptr);
    CWidget* badge = item->GetWidget()->FindChildById(wbi::kBadge);
    // Checked before the early continue, so the cases without a badge are tested too.
    EXPECT_EQ(badge != nullptr, c.badge != 0);
    if (badge == nullptr) continue;
    auto* mask = dynamic_cast<CMaskWidget*>(badge->FindChildById(wbi::kBadgeImage));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetImage(), CImage8::Get(c.badge, nullptr, nullptr));
  }
  // This index relies on the table's order: cases[2] is the object with reference 71.
  EXPECT_EQ(wb->FindReferenceItem(71), wb->FindObjectItem(cases[2].object->GetId()));
  EXPECT_EQ(wb->FindReferenceItem(99), nullptr);
}

}  // namespace
}  // namespace wbtest
