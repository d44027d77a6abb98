// The workbench's swatch tray (length, rows, pages), its swatch items, the notices of the
// message table and the hostile stored lengths.
#include "tests/ui/panels/WorkbenchWorld.h"

namespace wbtest {
namespace {

// Works on the tray through the workbench. The tray widget exists only while swatches have items,
// so Tray() asks for it anew on each call; a pointer kept across the last unpin would dangle.
class WorkbenchTray : public WorkbenchWorld {
 public:
  // Makes and pins count swatches and returns their ids in order. The colours step the 0xFF0000
  // byte by 0x0A: 0x10, 0x1A, 0x24. Each call starts again at 0x10, so two calls repeat colours,
  // yet these still become separate swatches. From the 25th in one call the step would carry out
  // of that byte.
  std::vector<uint32_t> PinSwatches(int count) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
      ids.push_back(PinSwatch(0x102030u + static_cast<uint32_t>(i) * 0x0A0000u));
    return ids;
  }
  CWidget* Tray() { return workbench_->GetSwatchTray(0); }
  // Measures the tray along the bar: its width on a top or bottom bar, its height on a left or
  // right one. Without a tray it gives -1, which differs from every length the tests expect.
  int32_t TrayLength() {
    CWidget* tray = Tray();
    return tray == nullptr ? -1
                           : (wbi::IsHorizontalSide(workbench_->GetSide()) ? tray->GetWidth()
                                                                           : tray->GetHeight());
  }
};

TEST_F(WorkbenchTray, TheTrayComesWithTheFirstSwatchAndGoesWithTheLast) {
  CKV4Workbench* wb = Open(1);
  (void)PinPreset(0);
  // An object item alone makes no tray; the item area then starts at the bar's own beginning.
  EXPECT_EQ(Tray(), nullptr);
  EXPECT_EQ(W(wbi::kItemArea)->GetPosition().x, 0);
  const std::vector<uint32_t> ids = PinSwatches(2);
  ASSERT_NE(Tray(), nullptr);
  EXPECT_EQ(TrayLength(), 182);
  // Swatch items keep their 32-bit id in slot 0. The tray has all 64 bits set there, a value that
  // no swatch id can equal.
  EXPECT_EQ(Tray()->GetUserData(0), ~uint64_t{0});
  EXPECT_NE(wb->GetTrayPageBack(), nullptr);
  EXPECT_NE(wb->GetTrayPageForward(), nullptr);
  EXPECT_NE(wb->GetTrayHandle(), nullptr);
  EXPECT_EQ(wb->GetTrayPageBack()->GetControlId(), wbi::kTrayPageBack);
  EXPECT_EQ(wb->GetTrayPageForward()->GetControlId(), wbi::kTrayPageForward);
  EXPECT_NE(Tray()->GetEventMask() & 0x100u, 0u);
  // The item area starts after the tray.
  EXPECT_EQ(Bounds(W(wbi::kItemArea)).left, 182);
  EXPECT_EQ(wb->IndexOfSwatchItem(ids[1]), 1);
  EXPECT_EQ(wb->IndexOfSwatchItem(12345), -1);
  ASSERT_EQ(toolbox_->Unpin(ids[0]), kStatusOk);
  EXPECT_NE(Tray(), nullptr);
  // Indexes follow the pinned order and close up, so the second swatch moves from 1 to 0 when the
  // first goes.
  EXPECT_EQ(wb->IndexOfSwatchItem(ids[1]), 0);
  ASSERT_EQ(toolbox_->Unpin(ids[1]), kStatusOk);
  EXPECT_EQ(Tray(), nullptr);
  EXPECT_EQ(wb->GetTrayPageBack(), nullptr);
  EXPECT_EQ(wb->GetTrayHandle(), nullptr);
  // The items are laid out once more before the area's start is read, now with no tray to leave
  // room for.
  wb->LayoutItems(0, 0);
  EXPECT_EQ(Bounds(W(wbi::kItemArea)).left, 0);
}

TEST_F(WorkbenchTray, SwatchItemsShowTheColourAndNameAndLoseThePlaceholder) {
  CKV4Workbench* wb = Open(1);
  const uint32_t named = PinSwatch(0x336699u, u"Sea");
  const uint32_t unnamed = PinSwatch(0xCC3300u);
  ASSERT_EQ(wb->SwatchItems().Count(), 2);
  auto* chip = dynamic_cast<CRoRectWidget*>(wb->FindSwatchItem(named)->GetWidget());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->GetUserData(0), named);
  EXPECT_EQ(std::u16string(wb->FindSwatchItem(named)->GetLabel().Text()), u"Sea");
  EXPECT_TRUE(wb->FindSwatchItem(unnamed)->GetLabel().IsEmpty());
  // A rename shows the new name.
  ASSERT_EQ(swatches_->RenameSwatchInfo(unnamed, gCString(u"Rust")), kStatusOk);
  (void)wb->HandleMessage(wbi::kMsgSwatchChanged, 0, unnamed, 1);
  EXPECT_EQ(std::u16string(wb->FindSwatchItem(unnamed)->GetLabel().Text()), u"Rust");
  // The chips sit in the tray content, first pinned first.
  EXPECT_EQ(wb->SwatchItems()[0]->GetWidget()->GetPosition(), (IPoint{4, 4}));
  // Chips sit 26 apart, after a margin of 4.
  EXPECT_EQ(wb->SwatchItems()[1]->GetWidget()->GetPosition(), (IPoint{30, 4}));
  // A pinned swatch whose record is gone gets no item.
  const uint32_t lost = Swatch(0x00FF00u, u"Gone");
  ASSERT_EQ(swatches_->RemoveSwatchInfo(lost, 0xFFFFFFFFu, 0), kStatusOk);
  EXPECT_EQ(wb->AddSwatchItem(lost, 0, 1), kStatusBadParameter);
  // The toolbox accepts the pin although the record is gone, so its pinned list can be longer than
  // the tray's item list. Code that matches the two must go by id, not by index.
  ASSERT_EQ(toolbox_->Pin(lost), kStatusOk);
  EXPECT_EQ(wb->FindSwatchItem(lost), nullptr);
  // A rebuild passes over the lost swatch and still succeeds; one bad id doesn't stop the others.
  EXPECT_EQ(wb->RebuildItems(0), kStatusOk);
  EXPECT_EQ(wb->SwatchItems().Count(), 2);
}

TEST_F(WorkbenchTray, RowsAndTrayPagesForOneTwoAndThreeRows) {
  CKV4Workbench* wb = Open(1);
  // 182 long: the content is 146 wide, five chips a row.
  const struct {
    // Rows are the count divided by five, rounded up: 5 gives 1, 6 gives 2, 11 gives 3. Two rows
    // show at once, so the paging buttons wake up with the third.
    int swatches;
    uint64_t rows;
    uint32_t parentOpacity;
    uint32_t forward;
  } cases[] = {{5, 1, 120, 0}, {6, 2, 120, 0}, {11, 3, 255, 1}};
  // The cases add to one tray, so each pins just the difference: 5, then 1, then 5.
  int pinned = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swatches);
    (void)PinSwatches(c.swatches - pinned);
    pinned = c.swatches;
    CWidget* tray = Tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->GetUserData(3), c.rows);
    CWidget* parent = wb->GetTrayPageBack()->GetWidget()->GetParent();
    EXPECT_EQ(parent->GetOpacity(), c.parentOpacity);
    EXPECT_EQ(parent->IsActive(), c.rows >= 3 ? 1u : 0u);
    EXPECT_EQ(wb->GetTrayPageBack()->IsEnabled(), 0u);
    EXPECT_EQ(wb->GetTrayPageForward()->IsEnabled(), c.forward);
  }
  // Index 10 is the first chip of the third row: x = 4, y = 4 + 2 * 26 = 56.
  EXPECT_EQ(wb->SwatchItems()[10]->GetWidget()->GetPosition(), (IPoint{4, 56}));
  // The forward button's row scroll: the content moves up one row.
  CWidget* content = Tray()->FindChildById(wbi::kTrayContent);
  // Three rows of 26 and the margin of 4 make 82.
  EXPECT_EQ(content->GetHeight(), 82);
  tickMicros = 10000;
  CWidget* handledBy = nullptr;
  EXPECT_EQ(CKV4Workbench::OnTrayWheel(wb, Tray(), handledBy, IPoint{}, IPoint{0, -120}),
            kStatusOk);
  EXPECT_EQ(handledBy, Tray());
  // Slot 4 of the tray's user data is its page, slot 3 its row count. Pages overlap by a row, so
  // the last page is rows - 2, here 1.
  EXPECT_EQ(Tray()->GetUserData(4), 1u);
  EXPECT_EQ(content->GetPosition().y, -27);
  EXPECT_EQ(wb->GetTrayPageForward()->IsEnabled(), 0u);
  EXPECT_EQ(wb->GetTrayPageBack()->IsEnabled(), 1u);
  // Forward on page rows - 2 does nothing; back returns.
  (void)CKV4Workbench::OnTrayWheel(wb, Tray(), handledBy, IPoint{}, IPoint{0, -120});
  EXPECT_EQ(Tray()->GetUserData(4), 1u);
  (void)CKV4Workbench::OnTrayWheel(wb, Tray(), handledBy, IPoint{}, IPoint{0, 120});
  EXPECT_EQ(Tray()->GetUserData(4), 0u);
  EXPECT_EQ(content->GetPosition().y, 0);
  // Back on page 0 does nothing; losing a row while on page 1 goes back to page 0.
  (void)CKV4Workbench::OnTrayWheel(wb, Tray(), handledBy, IPoint{}, IPoint{0, 120});
  EXPECT_EQ(Tray()->GetUserData(4), 0u);
  (void)CKV4Workbench::OnTrayWheel(wb, Tray(), handledBy, IPoint{}, IPoint{0, -120});
  ASSERT_EQ(Tray()->GetUserData(4), 1u);
  ASSERT_EQ(
      toolbox_->Unpin(static_cast<uint32_t>(wb->SwatchItems()[10]->GetWidget()->GetUserData(0))),
      kStatusOk);
  // Ten chips fill two rows, which leaves page 0 as the only one. Without the reset the content
  // would stay scrolled up with no enabled button to bring it back.
  EXPECT_EQ(Tray()->GetUserData(3), 2u);
  EXPECT_EQ(Tray()->GetUserData(4), 0u);
  EXPECT_EQ(content->GetPosition().y, 0);
}

TEST_F(WorkbenchTray, TheFloorOfSeventyWinsOverTheBound) {
  // The region is the window less 409, and the bound is the region less 60 for one item: 1280
  // gives 871 and 811. In a 480 window the bound is 11, below the floor, and the tray gets 70 all
  // the same. In mode 1 the request for 400 is turned down and the length stays at 182.
  const struct {
    int32_t window;
    int32_t asked;
    uint32_t mode;
    int32_t length;
    gCStatus status;
  } cases[] = {
      {1280, 30, 0, 70, kStatusOk},        {1280, 5000, 0, 811, kStatusOk},
      {1280, 182, 0, 182, kStatusHandled}, {480, 182, 0, 70, kStatusOk},  // region 71: bound 11
      {1280, 400, 1, 182, kStatusHandled},  // the item area keeps its 689
  };
  for (const auto& c : cases) {
    // Packs both inputs into one number for the failure message: window 1280 and length 5000 read
    // as 12805000.
    SCOPED_TRACE(c.window * 10000 + c.asked);
    CKV4Workbench* wb = Open(1, c.window, 800);
    // An item, so that the item area is laid out after the tray.
    CKV4ToolboxObject* item = PinPreset(0);
    EXPECT_EQ(wb->SetTrayLength(c.asked, 0, c.mode), kStatusHandled);  // no tray yet
    (void)PinSwatches(1);
    // The length the tray was made with. In the wide window it is 182 and the call's status is
    // checked; in the 480 window making the tray has already brought it to 70, so the status says
    // nothing about this case.
    const int32_t before = wb->GetTrayLength();
    const gCStatus status = wb->SetTrayLength(c.asked, 0, c.mode);
    if (before != 182) {
      // The tray's own making already clamped it.
      EXPECT_EQ(before, c.length);
    } else {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(wb->GetTrayLength(), c.length);
    EXPECT_EQ(TrayLength(), c.length);
    // The toolbox is expected to hold the new length only after a call that answered kStatusOk. A
    // handled call changed nothing.
    if (status == kStatusOk) {
      EXPECT_EQ(toolbox_->GetWorkbenchSize(), static_cast<uint32_t>(c.length));
    }
    // The tap's pointer is cleared before the workbench dies, so that later notices don't reach a
    // destroyed bar. The surface goes after the workbench that was opened on it.
    tap_.workbench = nullptr;
    workbench_.reset();
    (void)root_->DeleteChild(surface_, 0);
    surface_ = nullptr;
    // The toolbox and the panel states outlive the bar, so both stored lengths are put back.
    // Otherwise the next case would start from this one's length and not from 182.
    toolbox_->SetWorkbenchSize(183);
    GetUiDataManagers().GetPanelStates()->workbenchSize = 182;
    // Loops over a copy of the ids, because each Unpin changes the pinned list itself.
    for (uint32_t id : std::vector<uint32_t>(toolbox_->PinnedSwatches().begin(),
                                             toolbox_->PinnedSwatches().end()))
      ASSERT_EQ(toolbox_->Unpin(id), kStatusOk);
    ASSERT_EQ(toolbox_->RemoveObject(item->GetId(), 0), kStatusOk);
  }
}

TEST_F(WorkbenchTray, AShorterWindowTakesLengthFromTheTrayFirstAndALongerOneKeepsIt) {
  CKV4Workbench* wb = Open(1);
  (void)PinPreset(0);
  (void)PinSwatches(1);
  ASSERT_EQ(wb->SetTrayLength(300, 0, 0), kStatusOk);
  ASSERT_EQ(Bounds(W(wbi::kItemArea)), (IRect{300, 0, 871, 60}));
  // The item area keeps its length while the tray can give. At 1100 the region shrinks from 871 to
  // 691; the items keep 571 and the tray drops from 300 to 120. Back at 1280 the gain goes to the
  // items, now 751 long. At 900 the region is 491, so the tray stops at 70 and the items give up
  // the rest.
  const struct {
    int32_t window;
    int32_t tray;
  } steps[] = {{1100, 120}, {1280, 120}, {900, 70}, {1280, 70}};
  for (const auto& s : steps) {
    (void)surface_->SetSize(s.window, 800, 0);
    (void)wb->HandleMessage(wbi::kMsgWindowResized, 0, 0, 1);
    EXPECT_EQ(Bounds(wb->GetRootWidget()), (IRect{0, 0, s.window, 80})) << s.window;
    EXPECT_EQ(TrayLength(), s.tray) << s.window;
    EXPECT_EQ(Bounds(W(wbi::kItemArea)).left, s.tray) << s.window;
    EXPECT_EQ(Bounds(W(wbi::kItemArea)).right, s.window - 409) << s.window;
  }
  // A hidden bar ignores the resize.
  wb->GetRootWidget()->SetVisible(0, 0);
  (void)surface_->SetSize(700, 800, 0);
  (void)wb->HandleMessage(wbi::kMsgWindowResized, 0, 0, 1);
  EXPECT_EQ(TrayLength(), 70);
  // Both values are those of the last step. Had the hidden bar followed the window, the right edge
  // would be 700 - 409 = 291.
  EXPECT_EQ(Bounds(W(wbi::kItemArea)).right, 871);
}

// Stored lengths from a painting or the settings are anybody's: the widget never gets more than
// the bound, and the toolbox keeps what it read.
TEST_F(WorkbenchTray, HostileStoredLengthsAreClampedBeforeAWidgetGetsThem) {
  CKV4Workbench* wb = Open(1);
  (void)PinSwatches(1);
  for (uint32_t stored : {0x7FFFFFFFu, 0xFFFFFFFFu, 0u}) {
    SCOPED_TRACE(stored);
    toolbox_->SetWorkbenchSize(stored);
    (void)wb->HandleMessage(tbx::kMsgContentsChanged, WbP(toolbox_.get()), 0, 1);
    // The stored value is unsigned, so 0xFFFFFFFF must count as a huge length and end at 811. Read
    // as a signed -1 it would end at the floor of 70.
    EXPECT_EQ(TrayLength(), stored == 0 ? 70 : 811);
    EXPECT_EQ(toolbox_->GetWorkbenchSize(), stored);
  }
  tap_.workbench = nullptr;
  workbench_.reset();
  (void)root_->DeleteChild(surface_, 0);
  surface_ = nullptr;
  // From the settings file.
  GetUiDataManagers().GetPanelStates()->workbenchSize = 0x7FFFFFFFu;
  wb = Open(3);
  // The swatch is still pinned in the toolbox, so the new bar has a tray as soon as it opens. A
  // left bar's region is 391 long, which bounds the tray at 331.
  EXPECT_EQ(TrayLength(), 391 - 60);
  ASSERT_EQ(wb->Dock(1), kStatusOk);
  // After the dock the settings hold the clamped length, not the huge one read from them.
  EXPECT_EQ(GetUiDataManagers().GetPanelStates()->workbenchSize, 331u);
}

// The notices as the UI manager passes them on: one row each, on a shown bar unless it says.
TEST_F(WorkbenchTray, TheMessageTable) {
  CKV4Workbench* wb = Open(1);
  std::vector<CKV4ToolboxObject*> objects = {PinObject(new CKV4ToolboxLayer(501)),
                                             PinObject(new CKV4ToolboxLayer(502))};
  const std::vector<uint32_t> swatches = PinSwatches(3);
  ASSERT_EQ(wb->ObjectItems().Count(), 2);
  // Labels follow the object's name.
  objects[0]->SetName(gCString(u"Soft round"));
  (void)wb->HandleMessage(0xFF00119Eu, WbP(toolbox_.get()), objects[0]->GetId(), 1);
  EXPECT_EQ(std::u16string(wb->ObjectItems()[0]->GetLabel().Text()), u"Soft round");
  objects[1]->SetName(gCString(u"Wet"));
  (void)wb->HandleMessage(tbx::kMsgObjectAdded, WbP(toolbox_.get()), WbP(objects[1]), 1);
  // An added notice for an object that already has an item refreshes its label and makes no second
  // item. It carries the object's pointer, where the notice before carried the object's id.
  EXPECT_EQ(std::u16string(wb->ObjectItems()[1]->GetLabel().Text()), u"Wet");
  // The rows of the read-outs, menus and drags answer 0 and change nothing.
  for (uint32_t id :
       {wbi::kMsgControlPressed, wbi::kMsgControlClicked, wbi::kMsgControlRightClicked})
    EXPECT_EQ(wb->HandleMessage(id, WbP(wb->BarButtons()[3]), 0, 1), 0);
  // The swatch manager's removals.
  const struct {
    int32_t id;
    int32_t wholeList;
    int left;
  } removals[] = {{-1, 0, 3}, {static_cast<int32_t>(swatches[1]), -1, 2}, {-1, 1, 0}};
  for (const auto& r : removals) {
    const int32_t record[2] = {r.id, r.wholeList};
    EXPECT_EQ(wb->HandleMessage(wbi::kMsgSwatchRemoved, 0, WbP(record), 1), 0);
    EXPECT_EQ(wb->SwatchItems().Count(), r.left);
  }
  EXPECT_EQ(Tray(), nullptr);
  // Hidden, the pin notices add nothing; a move still rebuilds.
  wb->GetRootWidget()->SetVisible(0, 0);
  CKV4ToolboxObject* hiddenPin = PinPreset(2);
  // The pin is in the toolbox but has no item yet. The move that follows rebuilds from the
  // toolbox's list, which is how the item appears while the bar is still hidden.
  EXPECT_EQ(wb->FindObjectItem(hiddenPin->GetId()), nullptr);
  ASSERT_EQ(toolbox_->MovePinnedObject(hiddenPin, 0), kStatusOk);
  EXPECT_EQ(ItemObjectIds(),
            (std::vector<uint32_t>{hiddenPin->GetId(), objects[0]->GetId(), objects[1]->GetId()}));
  wb->GetRootWidget()->SetVisible(1, 0);
  // The toolbox emptied.
  (void)wb->HandleMessage(tbx::kMsgAllDestroyed, WbP(toolbox_.get()), 0, 1);
  // The toolbox still has its objects here: the notice alone must empty the bar.
  EXPECT_EQ(wb->ObjectItems().Count(), 0);
  EXPECT_EQ(W(wbi::kItemArea)->GetChildCount(), 0);
}

// The size and zoom read-outs: from the engine when the bar opens, then from its notices.
TEST_F(WorkbenchTray, SizeAndZoomReadouts) {
  CKV4Workbench* wb = Open(1);
  // The size read-out is a button with its text in child 0, while the zoom text is the widget
  // itself.
  auto text = [&](uint32_t id) {
    CWidget* w = id == wbi::kSizeReadout ? W(id)->GetChild(0) : W(id);
    gCString out;
    dynamic_cast<CTxWidget*>(w)->GetText(out);
    return std::u16string(out.Text());
  };
  EXPECT_EQ(text(wbi::kSizeReadout), u"35%");
  EXPECT_EQ(text(wbi::kZoomText), u"150%");
  const float half = 0.5f, twice = 2.0f, odd = 0.127f;
  // The rows build on each other. A notice with a value shows it when its flag is set: 0.127
  // rounds to 13%. Those with a null value make the bar ask the engine, which brings back 35% and
  // 150%. With no size to show, the text is --- and the button is disabled.
  const struct {
    uint32_t message;
    const float* value;
    int32_t flag;
    int32_t hasSize;
    std::u16string size, zoom;
    uint32_t enabled;
  } rows[] = {
      {wbi::kMsgToolSize, &half, 1, 1, u"50%", u"150%", 1},
      {wbi::kMsgToolSize, &twice, 0, 1, u"50%", u"150%", 1},  // a request: no change
      {wbi::kMsgToolSize, &odd, 1, 1, u"13%", u"150%", 1},
      {wbi::kMsgToolChanged, nullptr, 1, 0, u"---", u"150%", 0},
      {wbi::kMsgStrokeFinished, nullptr, 1, 1, u"35%", u"150%", 1},
      {wbi::kMsgZoom, &twice, 1, 1, u"35%", u"200%", 1},
      {wbi::kMsgZoom, &half, 0, 1, u"35%", u"200%", 1},
      {wbi::kMsgZoomChanged, nullptr, 1, 1, u"35%", u"150%", 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.message) + (r.flag != 0 ? " flag" : ""));
    // Set before the notice, since the handler may ask the engine whether the tool has a size.
    engine_.hasSize = r.hasSize;
    (void)wb->HandleMessage(r.message, 0, WbP(r.value), r.flag);
    EXPECT_EQ(text(wbi::kSizeReadout), r.size);
    EXPECT_EQ(text(wbi::kZoomText), r.zoom);
    EXPECT_EQ(wb->FindButton(wbi::kSizeReadout)->IsEnabled(), r.enabled);
  }
  // A hidden bar's read-outs stay as they were.
  wb->GetRootWidget()->SetVisible(0, 0);
  (void)wb->HandleMessage(wbi::kMsgToolSize, 0, WbP(&half), 1);
  EXPECT_EQ(text(wbi::kSizeReadout), u"35%");
  EXPECT_EQ(wb->FindButton(12345), nullptr);
}

// The clicks of the bar's own controls, as each control tells its owner.
TEST_F(WorkbenchTray, NavigationClicks) {
  CKV4Workbench* wb = Open(1);
  for (int i = 0; i < 15; ++i) (void)PinPreset(i);
  (void)PinSwatches(11);
  // The tray of 182 leaves 689 of the region, room for 11 items, so 15 presets need two pages. The
  // 11 swatches make three rows, which gives the tray a second page.
  ASSERT_EQ(wb->GetItemPages(), 2);
  tickMicros = 10000;
  // Sends the click notice with the control's pointer, as its owner would get it. Paging answers
  // 0, while collapsing, expanding and showing the panels answer 2.
  auto click = [&](CKV2Control* control) {
    return wb->HandleMessage(wbi::kMsgControlClicked, WbP(control), 0, 1);
  };
  EXPECT_EQ(click(wb->GetItemPageForward()), 0);
  EXPECT_EQ(wb->GetItemPage(), 1);
  EXPECT_EQ(click(wb->GetItemPageBack()), 0);
  EXPECT_EQ(wb->GetItemPage(), 0);
  EXPECT_EQ(click(wb->GetTrayPageForward()), 0);
  EXPECT_EQ(Tray()->GetUserData(4), 1u);
  EXPECT_EQ(click(wb->GetTrayPageBack()), 0);
  EXPECT_EQ(Tray()->GetUserData(4), 0u);
  EXPECT_EQ(click(wb->GetCollapseControl()), 2);
  EXPECT_EQ(wb->IsCollapsed(), 1u);
  EXPECT_EQ(click(wb->GetExpandControl()), 2);
  EXPECT_EQ(wb->IsCollapsed(), 0u);
  // A control the workbench does not own is nobody's here.
  CKV2Control stranger;
  EXPECT_EQ(click(&stranger), 0);
  // "Show the panels" ends the clear-canvas mode.
  CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
  ASSERT_EQ(states->SetPanelsHidden(1), kStatusOk);
  EXPECT_EQ(click(wb->BarButtons()[0]), 2);
  EXPECT_EQ(states->ArePanelsHidden(), 0u);
}

TEST_F(WorkbenchTray, ALoadHoldsThePinsAndRebuildsOnceAtItsEnd) {
  CKV4Workbench* wb = Open(1);
  (void)wb->HandleMessage(tbx::kMsgLoading, WbP(toolbox_.get()), 0, 1);
  EXPECT_EQ(wb->AreUpdatesHeld(), 1u);
  std::vector<CKV4ToolboxObject*> objects = {PinPreset(0), PinPreset(1), PinPreset(2)};
  const std::vector<uint32_t> swatches = PinSwatches(2);
  // The pins reach the toolbox while updates are held, but no item is made until the closing
  // notice, whose third argument is 1 where the opening one has 0.
  EXPECT_EQ(wb->ObjectItems().Count(), 0);
  EXPECT_EQ(wb->SwatchItems().Count(), 0);
  toolbox_->SetWorkbenchSize(240);
  (void)wb->HandleMessage(tbx::kMsgLoading, WbP(toolbox_.get()), 1, 1);
  EXPECT_EQ(wb->AreUpdatesHeld(), 0u);
  EXPECT_EQ(ItemObjectIds(),
            (std::vector<uint32_t>{objects[0]->GetId(), objects[1]->GetId(), objects[2]->GetId()}));
  EXPECT_EQ(wb->SwatchItems().Count(), 2);
  // The tray takes the length the file gave.
  EXPECT_EQ(TrayLength(), 240);
  // The rebuild lays the items out after the tray has its new length, so they start at 240 and not
  // at the default 182.
  EXPECT_EQ(Bounds(W(wbi::kItemArea)).left, 240);
}

}  // namespace
}  // namespace wbtest
