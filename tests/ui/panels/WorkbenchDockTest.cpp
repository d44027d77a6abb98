// The workbench's tree, its failures, docking on each side and the slide in and out of view.
#include "tests/ui/panels/WorkbenchWorld.h"

namespace wbtest {
namespace {

// Adds nothing to WorkbenchWorld; the empty subclass only gives these tests a suite name of their
// own, so the set-up, the helpers and the shared members all come from the base.
class WorkbenchDock : public WorkbenchWorld {};

TEST_F(WorkbenchDock, InitBuildsTheBarButtonsAndControlsOnce) {
  CKV4Workbench* wb = Build();
  ASSERT_NE(wb->GetRootWidget(), nullptr);
  EXPECT_EQ(wb->GetRootWidget()->GetParent(), surface_);
  // Init alone leaves the tree attached but hidden, and side 0 stands for "not docked yet", since
  // real sides run from 1 to 4. The later tests get a visible bar through Open.
  EXPECT_EQ(wb->GetRootWidget()->IsVisible(), 0u);
  EXPECT_EQ(wb->GetSide(), 0u);
  ASSERT_EQ(wb->BarButtons().Count(), 16);
  // Ids follow the index without a gap, so button 0 is 150420 and button 15 is 150435. The other
  // tests here look buttons up by these raw ids.
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_EQ(wb->BarButtons()[i]->GetControlId(), 150420u + static_cast<uint32_t>(i));
  EXPECT_EQ(wb->BarButtons()[2]->GetTextID(), 0xB2DFA0BFu);
  EXPECT_EQ(wb->BarButtons()[15]->GetTextID(), 0xB2DFA0BCu);
  EXPECT_EQ(wb->GetLayerButton(), wb->BarButtons()[5]);
  EXPECT_EQ(W(wbi::kLayerButton)->FindChildById(wbi::kButtonIcon)->GetOpaqueBlit(), 1u);
  EXPECT_NE(wb->GetCollapseControl(), nullptr);
  EXPECT_NE(wb->GetExpandControl(), nullptr);
  EXPECT_NE(wb->GetItemPageBack(), nullptr);
  EXPECT_NE(wb->GetItemPageForward(), nullptr);
  EXPECT_EQ(std::u16string(wb->RedLabel().Text()), u"Red: ");
  EXPECT_EQ(std::u16string(wb->GreenLabel().Text()), u", Green: ");
  EXPECT_EQ(std::u16string(wb->BlueLabel().Text()), u", Blue: ");
  for (uint32_t id :
       {wbi::kSectionA, wbi::kSectionB, wbi::kItemRegion, wbi::kSectionD, wbi::kSectionE})
    EXPECT_NE(dynamic_cast<CWidgetEffectTexture*>(W(id)->GetEffect(0)), nullptr) << id;
  // A second Init changes nothing.
  CWidget* root = wb->GetRootWidget();
  EXPECT_EQ(wb->Init(surface_), kStatusOk);
  EXPECT_EQ(wb->GetRootWidget(), root);
  // The surface still has a single child, so the repeated Init did not attach a second tree beside
  // the first.
  EXPECT_EQ(surface_->GetChildCount(), 1);
}

TEST_F(WorkbenchDock, InitFailuresAnswerTheirStatus) {
  // Each row sets up one way for Init to fail. The attached column records how far it got: without
  // a tree there is no root at all, while the later failures leave a root hanging on the parent.
  const struct {
    const char* what;
    bool noTree, noImages;
    uint32_t missing;
    gCStatus status;
    bool attached;
  } cases[] = {
      {"no tree", true, false, 0, kStatusCreateFailed, false},
      {"no section C", false, false, wbi::kItemRegion, kStatusResourceNotFound, true},
      {"no section E", false, false, wbi::kSectionE, kStatusResourceNotFound, true},
      {"no page images", false, true, 0, kStatusCreateFailed, true},
  };
  // All cases share this parent, which is why an attached root has to be removed before the next
  // case runs.
  CWidget* parent = Surface(1280, 800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrimmedWorkbench wb;
    wb.noTree = c.noTree;
    wb.noPageImages = c.noImages;
    wb.missing = c.missing;
    EXPECT_EQ(wb.Init(parent), c.status);
    EXPECT_EQ(wb.GetRootWidget() != nullptr, c.attached);
    // A failed Init does not take its root back. The root is deleted here while the workbench that
    // built it is still in scope, as wb is destroyed only at the end of the iteration.
    if (wb.GetRootWidget() != nullptr) {
      EXPECT_EQ(wb.GetRootWidget()->GetParent(), parent);
      (void)parent->DeleteChild(wb.GetRootWidget(), 0);
    }
  }
  // Open on a workbench that never went through Init is refused, and it does not build the tree on
  // demand.
  TrimmedWorkbench unbuilt;
  EXPECT_EQ(unbuilt.Open(1), kStatusBadParameter);
  EXPECT_EQ(unbuilt.GetRootWidget(), nullptr);
}

// Rectangles in each widget's parent, for a 1280 x 800 window.
struct DockCase {
  // The root is 80 pixels thick, 60 for the frame and 20 for the strip that stays in view when
  // collapsed. The ornament sits 8 pixels up and left of a root corner, e.g. 1280 - 8 = 1272 and
  // 80 - 8 = 72 for side 2.
  uint32_t side;
  // Along the bar the order is a, b, c, e, d, with no gaps. Only c stretches: it is 1227 - 356 =
  // 871 long on the 1280 axis and 747 - 356 = 391 on the 800 axis, a difference of 480, just like
  // the window's.
  IRect root, frame, a, b, c, d, e;
  IPoint ornament;
};
// Keep the rows in side order from 1 to 4, because the collapse test picks its row with
// kDockCases[side - 1].
const DockCase kDockCases[] = {
    {1,
     {0, 0, 1280, 80},
     {0, 0, 1280, 60},
     {0, 0, 32, 60},
     {32, 0, 356, 60},
     {356, 0, 1227, 60},
     {1260, 0, 1280, 60},
     {1227, 0, 1260, 60},
     {1272, -8}},
    {2,
     {0, 720, 1280, 800},
     {0, 20, 1280, 80},
     {0, 0, 32, 60},
     {32, 0, 356, 60},
     {356, 0, 1227, 60},
     {1260, 0, 1280, 60},
     {1227, 0, 1260, 60},
     {1272, 72}},
    {3,
     {0, 0, 80, 800},
     {0, 0, 60, 800},
     {0, 0, 60, 32},
     {0, 32, 60, 356},
     {0, 356, 60, 747},
     {0, 780, 60, 800},
     {0, 747, 60, 780},
     {-8, 792}},
    {4,
     {1200, 0, 1280, 800},
     {20, 0, 80, 800},
     {0, 0, 60, 32},
     {0, 32, 60, 356},
     {0, 356, 60, 747},
     {0, 780, 60, 800},
     {0, 747, 60, 780},
     {72, 792}},
};

TEST_F(WorkbenchDock, EachSideLaysTheBarAndItsSectionsAlongItsEdge) {
  // One workbench goes through all four sides in turn, so the step from side 2 to side 3 also
  // checks that a change of axis clears out what the old axis had put in place.
  CKV4Workbench* wb = Build();
  for (const DockCase& c : kDockCases) {
    SCOPED_TRACE(c.side);
    ASSERT_EQ(wb->Dock(c.side), kStatusOk);
    EXPECT_EQ(wb->GetSide(), c.side);
    EXPECT_EQ(Bounds(wb->GetRootWidget()), c.root);
    EXPECT_EQ(Bounds(W(wbi::kFrame)), c.frame);
    EXPECT_EQ(Bounds(W(wbi::kSectionA)), c.a);
    EXPECT_EQ(Bounds(W(wbi::kSectionB)), c.b);
    EXPECT_EQ(Bounds(W(wbi::kItemRegion)), c.c);
    EXPECT_EQ(Bounds(W(wbi::kSectionD)), c.d);
    EXPECT_EQ(Bounds(W(wbi::kSectionE)), c.e);
    EXPECT_EQ(W(wbi::kOrnament)->GetPosition(), c.ornament);
    const bool horizontal = c.side <= 2;
    // The four textures have consecutive ids, from 150364 for side 1 to 150367 for side 4. The
    // check below compares image pointers, so it relies on Get returning the same object the dock
    // code obtained.
    CImage* texture = CImage::Get(150364 + c.side - 1, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    for (uint32_t id :
         {wbi::kSectionA, wbi::kSectionB, wbi::kItemRegion, wbi::kSectionD, wbi::kSectionE})
      EXPECT_EQ(dynamic_cast<CWidgetEffectTexture*>(W(id)->GetEffect(0))->GetTexture(), texture)
          << id;
    CWidget* a = W(wbi::kSectionA);
    CWidget* b = W(wbi::kSectionB);
    // The separators of the axis, once each, and none of the other.
    const uint32_t mine[3] = {horizontal ? 150450u : 150452u, horizontal ? 150454u : 150455u,
                              horizontal ? 150457u : 150456u};
    const uint32_t others[3] = {horizontal ? 150452u : 150450u, horizontal ? 150455u : 150454u,
                                horizontal ? 150456u : 150457u};
    // The first separator id of the axis occurs in both sections, so it is looked up in each one
    // separately; the other two are expected in section B.
    EXPECT_NE(a->FindChildById(mine[0]), nullptr);
    for (uint32_t id : mine) EXPECT_NE(b->FindChildById(id), nullptr) << id;
    for (uint32_t id : others) {
      EXPECT_EQ(a->FindChildById(id), nullptr) << id;
      EXPECT_EQ(b->FindChildById(id), nullptr) << id;
    }
    auto* orientation = dynamic_cast<CImWidget*>(W(wbi::kOrientation));
    // Indexed by side, with entry 0 as mere padding: sides 1 to 4 show frames 2, 3, 0 and 1.
    const int32_t frames[5] = {0, 2, 3, 0, 1};
    EXPECT_EQ(orientation->GetFrame(), frames[c.side]);
    const IPoint menuAt = horizontal ? IPoint{0, 28} : IPoint{28, 0};
    EXPECT_EQ(W(wbi::kBarMenu)->GetPosition(), menuAt);
    // The page plate and buttons turned to the axis.
    const IPoint pageSize = horizontal ? IPoint{23, 25} : IPoint{25, 23};
    EXPECT_EQ(RectSize(Bounds(W(wbi::kItemPageBack))), pageSize);
    // Docking also writes the panel state, so the side and the tray length there must match the
    // workbench after each Dock.
    CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
    EXPECT_EQ(states->workbenchFlag, c.side);
    EXPECT_EQ(states->workbenchValue, 0u);
    EXPECT_EQ(states->workbenchSize, static_cast<uint32_t>(wb->GetTrayLength()));
  }
}

// One row per button per axis: where the walk puts it in section B.
TEST_F(WorkbenchDock, TheButtonWalkPutsTheBarButtonsInTwoRows) {
  // From 150426 on, buttons come in pairs, even id in the first row and odd id in the second, each
  // pair 30 further along. For 150430, two pairs on, that gives 166 + 2 * 30 = 226 across and 167
  // + 60 = 227 down. The earlier buttons have individual places.
  const struct {
    uint32_t id;
    IPoint horizontal, vertical;
  } rows[] = {
      {150422, {5, 5}, {5, 5}},     {150423, {54, 5}, {5, 60}},
      {150424, {54, 30}, {5, 83}},  {150425, {109, 5}, {5, 110}},
      {150426, {166, 0}, {0, 167}}, {150427, {166, 30}, {30, 167}},
      {150428, {196, 0}, {0, 197}}, {150429, {196, 30}, {30, 197}},
      {150430, {226, 0}, {0, 227}}, {150431, {226, 30}, {30, 227}},
      {150432, {256, 0}, {0, 257}}, {150433, {256, 30}, {30, 257}},
      {150434, {286, 0}, {0, 287}}, {150435, {286, 30}, {30, 287}},
  };
  CKV4Workbench* wb = Build();
  // One side per axis is enough, as positions are relative to section B.
  for (uint32_t side : {1u, 3u}) {
    ASSERT_EQ(wb->Dock(side), kStatusOk);
    for (const auto& r : rows)
      EXPECT_EQ(W(r.id)->GetPosition(), (side == 1 ? r.horizontal : r.vertical))
          << side << " " << r.id;
  }
}

TEST_F(WorkbenchDock, DockingAgainOnTheSameSideRedoesOnlyTheCornerPagesAndTray) {
  CKV4Workbench* wb = Build();
  ASSERT_EQ(wb->Dock(2), kStatusOk);
  (void)W(wbi::kSectionB)->SetPosition(40, 3, 0);
  (void)W(150426)->SetPosition(1, 1, 0);
  (void)W(wbi::kOrnament)->SetPosition(0, 0, 0);
  (void)W(wbi::kItemPageBack)->SetSize(9, 9, 0);
  // Like the positions and size set above, 7 is a value docking would not produce. Whatever still
  // holds its odd value after the second Dock was left alone, and whatever changed was redone.
  GetUiDataManagers().GetPanelStates()->workbenchFlag = 7;
  ASSERT_EQ(wb->Dock(2), kStatusOk);
  EXPECT_EQ(W(wbi::kSectionB)->GetPosition(), (IPoint{40, 3}));
  EXPECT_EQ(W(150426)->GetPosition(), (IPoint{1, 1}));
  EXPECT_EQ(W(wbi::kOrnament)->GetPosition(), (IPoint{1272, 72}));
  EXPECT_EQ(RectSize(Bounds(W(wbi::kItemPageBack))), (IPoint{23, 25}));
  EXPECT_EQ(GetUiDataManagers().GetPanelStates()->workbenchFlag, 2u);
  // A side outside 1 to 4 lays out nothing.
  ASSERT_EQ(wb->Dock(9), kStatusOk);
  // Dock answers kStatusOk for side 9 but keeps side 2, unlike Open, which falls back to side 1.
  EXPECT_EQ(wb->GetSide(), 2u);
}

// A damaged settings file's side shows the bar on the top, never as an invisible edge.
TEST_F(WorkbenchDock, OpenTakesASideOutsideOneToFourAsTheTop) {
  for (uint32_t side : {0u, 9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(side);
    CKV4Workbench* wb = Open(side);
    EXPECT_EQ(wb->GetSide(), 1u);
    EXPECT_EQ(wb->GetRootWidget()->IsVisible(), 1u);
    EXPECT_EQ(Bounds(wb->GetRootWidget()), (IRect{0, 0, 1280, 80}));
    // The order matters: first the tap's pointer to the workbench is dropped, then the workbench
    // goes, and only then the surface its tree hangs on. Clearing surface_ keeps the next round
    // from using the deleted one.
    tap_.workbench = nullptr;
    workbench_.reset();
    (void)root_->DeleteChild(surface_, 0);
    surface_ = nullptr;
  }
}

// The frame's offset across the bar, one value per tick of the slide.
std::vector<int32_t> SlideOffsets(WorkbenchWorld& world, CKV4Workbench* wb, uint32_t collapsed) {
  std::vector<int32_t> seen;
  CWidget* frame = world.W(wbi::kFrame);
  // The slide runs across the bar, so a horizontal bar moves in y and a vertical one in x.
  const bool horizontal = wbi::IsHorizontalSide(wb->GetSide());
  world.app_->onTick = [&](int) {
    // The clock moves by 3000 microseconds, one step's worth, and the offset is read before that
    // step is applied. The first sample is therefore the starting offset, and the final one is not
    // recorded.
    plat::AdvanceManualClock(3000);
    seen.push_back(
        static_cast<int32_t>(horizontal ? frame->GetLayout()->y : frame->GetLayout()->x));
  };
  wb->SetCollapsed(collapsed);
  // The hook captures locals of this function by reference, so it must be gone before they are. It
  // can be cleared here because SetCollapsed runs the whole slide before it returns.
  world.app_->onTick = nullptr;
  return seen;
}

TEST_F(WorkbenchDock, CollapsingSlidesTheFrameOutOnePixelEveryThreeMilliseconds) {
  for (uint32_t side : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(side);
    CKV4Workbench* wb = Open(side);
    const std::vector<int32_t> out = SlideOffsets(*this, wb, 1);
    // Sixty steps for a frame 60 pixels thick, with samples running from 0 to -59; the move to -60
    // follows the last sample.
    ASSERT_EQ(out.size(), 60u);
    for (int32_t i = 0; i < 60; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], -i) << i;
    EXPECT_EQ(wb->IsCollapsed(), 1u);
    const IRect root = Bounds(wb->GetRootWidget());
    const IRect frame = Bounds(W(wbi::kFrame));
    // The frame lies wholly outside the root: only the 20-pixel strip with the expand button stays.
    const IRect inRoot{0, 0, root.right - root.left, root.bottom - root.top};
    // Each side satisfies a different term. Moved by 60, the frame ends with bottom 60 - 60 = 0 on
    // side 1, top 20 + 60 = 80 on side 2, right 0 on side 3 and left 80 on side 4. The layout
    // offset is negative on all four, so it counts outwards from the docked edge.
    EXPECT_TRUE(frame.right <= 0 || frame.left >= inRoot.right || frame.bottom <= 0 ||
                frame.top >= inRoot.bottom)
        << frame.left << "," << frame.top;
    const IRect expand = Bounds(W(wbi::kExpand));
    EXPECT_TRUE(expand.left >= 0 && expand.top >= 0 && expand.right <= inRoot.right &&
                expand.bottom <= inRoot.bottom);
    // Collapsing again does nothing; expanding slides back in 60 steps.
    EXPECT_TRUE(SlideOffsets(*this, wb, 1).empty());
    const std::vector<int32_t> in = SlideOffsets(*this, wb, 0);
    ASSERT_EQ(in.size(), 60u);
    EXPECT_EQ(in.front(), -60);
    EXPECT_EQ(wb->IsCollapsed(), 0u);
    EXPECT_EQ(Bounds(W(wbi::kFrame)), kDockCases[side - 1].frame);
    tap_.workbench = nullptr;
    workbench_.reset();
    (void)root_->DeleteChild(surface_, 0);
    surface_ = nullptr;
  }
}

TEST_F(WorkbenchDock, CollapsedSurvivesAChangeOfSideAndExpandsFromThere) {
  CKV4Workbench* wb = Open(1);
  (void)SlideOffsets(*this, wb, 1);
  ASSERT_EQ(wb->Dock(4), kStatusOk);
  EXPECT_EQ(wb->IsCollapsed(), 1u);
  // The root carries the offset: on the right only its 20-pixel inner strip is in the window.
  EXPECT_EQ(Bounds(wb->GetRootWidget()), (IRect{1260, 0, 1340, 800}));
  // Expanding must clear the offset wherever it is held, hence the checks on both root and frame:
  // the root returns from 1260 to 1200, and the frame is at its normal 20.
  const std::vector<int32_t> in = SlideOffsets(*this, wb, 0);
  EXPECT_EQ(in.size(), 60u);
  EXPECT_EQ(Bounds(wb->GetRootWidget()), (IRect{1200, 0, 1280, 800}));
  EXPECT_EQ(Bounds(W(wbi::kFrame)), (IRect{20, 0, 80, 800}));
  // Without a side only the flag is stored.
  TrimmedWorkbench loose;
  // This workbench never had Init, so the call has to manage without a frame to move.
  loose.SetCollapsed(1);
  EXPECT_EQ(loose.IsCollapsed(), 1u);
}

}  // namespace
}  // namespace wbtest
