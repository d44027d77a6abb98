// The reference images panel against a reference list the test keeps: rows made, redrawn and
// removed as the manager's list and the references' notices say, the show button's frames and
// fade, the buttons' commands and menus, and the parts of the tree it cannot do without.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/PopupMenu.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/CKV3TracingPane.h"
#include "ui/panels/ReferenceImagesHook.h"
#include "ui/panels/ReferenceImagesPane.h"
#include "ui/panes/DialogTestSupport.h"

namespace refspanetest {
namespace {

namespace rp = refs_pane_ids;

// Notices carry a reference as a 64-bit number. This gives a fake's address in that form, both for
// sending to the panel and for comparing with what the UI heard.
uint64_t R(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Stands for one reference. The panel knows it only as an untyped pointer and reaches its state
// through the hook, so a test may change a field directly and the panel learns of it only from a
// notice or a rebuild.
struct FakeReference {
  int32_t kind = 0;
  bool shown = true;
  uint32_t colour = 0xFF806040u;
  // How often the hook was asked to open this reference's menu, and below, to bring it forward.
  int menus = 0;
  int fronts = 0;
};

// The references' side: each fake answers for itself and counts what it was asked to do.
class FakeReferences : public ReferenceImagesHook {
 public:
  // The casts from void* in this class hold because the pointers the panel gets, from the list or
  // from a notice, are addresses of FakeReference objects.
  int32_t GetKind(void* r) override { return static_cast<FakeReference*>(r)->kind; }
  bool IsShown(void* r) override { return static_cast<FakeReference*>(r)->shown; }
  // Only stores the flag and sends no notice. Tests that need the panel to react pass kMsgShown to
  // it themselves.
  gCStatus SetShown(void* r, uint32_t shown) override {
    static_cast<FakeReference*>(r)->shown = shown != 0;
    return kStatusOk;
  }
  void BringToFront(void* r) override { ++static_cast<FakeReference*>(r)->fronts; }
  // Fills the whole image with the reference's one colour, so a single sampled pixel tells whose
  // picture it is and whether it was redrawn.
  gCStatus DrawInto(void* r, CImageBase* target) override {
    auto* image = static_cast<CImage*>(target);
    auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
    // Counts whole pixel rows, padding included, so no pixel is left over when a row is longer
    // than the image is wide. The product is taken in 64 bits.
    for (int64_t i = 0; i < int64_t{image->GetPixelsPerRow()} * image->GetHeight(); ++i)
      p[i] = static_cast<FakeReference*>(r)->colour;
    return kStatusOk;
  }
  gCStatus ShowPopupMenu(void* r) override {
    ++static_cast<FakeReference*>(r)->menus;
    return kStatusOk;
  }
};

// The UI's side: the manager's count and lookup from the test's list; every message heard.
class ReferenceUi : public dialogtest::Listener {
 public:
  // For the count and the lookup, b is the address the answer is written through. Both messages
  // still go on to Listener, so they are noted like the others and its result is the one returned.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == rp::kMsgCount && b != 0) *reinterpret_cast<uint32_t*>(b) = list.size();
    if (id == rp::kMsgAtIndex && b != 0) {
      auto* lookup = reinterpret_cast<ReferenceLookup*>(b);
      // An index outside the list leaves the caller's result untouched. With an empty list even
      // index 0 fails, as 0 < 0 is false.
      if (lookup->index >= 0 && static_cast<size_t>(lookup->index) < list.size())
        *lookup->result = list[static_cast<size_t>(lookup->index)];
    }
    return Listener::HandleMessage(id, a, b, flag);
  }
  // The manager's list, in the order the rows should have. It does not own: erasing an entry
  // leaves the fake alive in fakes_, so its address can still go into a removal notice.
  std::vector<FakeReference*> list;
};

// Notes the commands and error messages the panel sends to its host, so tests can check them.
// Commands are still passed on to DialogHost, but errors are only noted.
class RefsHost : public dialogtest::DialogHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, text.Text()});
  }
  uint32_t GetInterfaceTint() const override { return 0xFF3C8C50u; }
  std::vector<uint32_t> commands;
  std::vector<std::pair<gCStatus, std::u16string>> errors;
};

// A panel whose trees lose the widgets of `missing` (the pane's) or `missingInRow` as they
// load, and whose rows may be made taller.
class TrimmedRefsPane : public CKV3RefsPane {
 public:
  // These are read each time a tree loads, so they must be set before Create. A tree that is
  // already loaded is not trimmed later.
  std::vector<uint32_t> missing;
  std::vector<uint32_t> missingInRow;
  // Zero keeps the height the row was loaded with.
  int32_t rowHeight = 0;

 protected:
  // Lets the panel load the real tree, then cuts it down before the panel sees it, so the panel
  // meets the missing widgets in its normal loading path.
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = CKV3RefsPane::LoadWidget(id);
    if (tree == nullptr) return tree;
    const auto& gone = id == rp::kRow ? missingInRow : missing;
    // Only the row and the pane's own content are trimmed. Other trees pass through whole, even if
    // they hold a widget with a listed id.
    if (id != rp::kRow && id != contentId) return tree;
    // A listed widget may sit deep in the tree, so its direct parent is asked to delete it. An id
    // that is not found is skipped.
    for (uint32_t w : gone)
      if (CWidget* child = tree->FindChildById(w))
        if (CWidget* parent = child->GetParent()) (void)parent->DeleteChild(child, 0);
    // The height is set before the tree is handed back, because the panel works out the
    // thumbnail's side from the row's height.
    if (id == rp::kRow && rowHeight > 0) (void)tree->SetHeight(rowHeight, 0);
    return tree;
  }
};

// Puts the test's host, command target, references and menus in place of the application's, and
// keeps the fakes and the panel under test.
class RefsPaneWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    SetUICommandTarget(&ui_);
    SetReferenceImagesHook(&references_);
    GetUiDataManagers().SetMenus(&menus_);
  }
  // The panel goes first, while the hook, menus and command target it uses are still set. Those
  // are then cleared, since they point at members that die with the fixture.
  void TearDown() override {
    pane_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    SetReferenceImagesHook(nullptr);
    SetUICommandTarget(nullptr);
    DialogWorld::TearDown();
  }
  // Creates a fake and appends it to the manager's list without any notice. An open panel gets a
  // row for it only after kMsgAdded or a rebuild.
  FakeReference* Add(int32_t kind, bool shown = true, uint32_t colour = 0xFF806040u) {
    fakes_.push_back(std::make_unique<FakeReference>());
    FakeReference* r = fakes_.back().get();
    r->kind = kind;
    r->shown = shown;
    r->colour = colour;
    ui_.list.push_back(r);
    return r;
  }
  // Creates and opens a panel over the current list and keeps it in pane_. If Create fails it
  // returns null, leaves the status in lastCreate_ and does not touch pane_.
  TrimmedRefsPane* OpenPane(std::vector<uint32_t> missing = {}, int32_t rowHeight = 0) {
    auto pane = std::make_unique<TrimmedRefsPane>();
    pane->missing = std::move(missing);
    pane->rowHeight = rowHeight;
    const gCStatus created = pane->Create(&owner_, root_, 0);
    if (created != 0) {
      lastCreate_ = created;
      return nullptr;
    }
    // This has to be an EXPECT: a failing ASSERT returns without a value, which a function
    // returning a pointer cannot do.
    EXPECT_EQ(pane->Open(0, 0, 0, nullptr), 0u);
    pane_ = std::move(pane);
    return pane_.get();
  }
  // The rows' tops, from the first row button down.
  std::vector<int32_t> Tops() {
    std::vector<int32_t> out;
    for (CKV2Button* b : pane_->RowButtons())
      out.push_back(static_cast<int32_t>(b->GetWidget()->GetLayout()->y));
    return out;
  }
  // The reference must have a row with a drawn thumbnail, as neither is checked here.
  uint32_t ThumbPixel(const void* reference) {
    auto* thumb =
        dynamic_cast<CImWidget*>(pane_->FindRow(reference)->FindChildById(rp::kThumbnail));
    CImage* image = thumb->GetImage();
    // Reads row 1, column 1, just inside the top left corner. With 64 pixels to a row that is
    // index 65.
    return reinterpret_cast<const uint32_t*>(image->GetPixels())[image->GetPixelsPerRow() + 1];
  }
  CWidget* ShowWidget(const void* reference) {
    return pane_->FindRow(reference)->FindChildById(rp::kShowButton);
  }
  // Where the middle of a widget lies in the window.
  static IPoint MiddleOf(CWidget* widget) {
    // Mapping the window's origin into the widget gives the widget's own place negated. A 100 by
    // 20 widget at (30, 50) yields (-30, -50), so the middle is 50 + 30 = 80 across and 10 + 50 =
    // 60 down. This holds for widgets that are moved but not scaled.
    IPoint origin{0, 0};
    widget->WindowToLocal(origin);
    return {widget->GetWidth() / 2 - origin.x, widget->GetHeight() / 2 - origin.y};
  }
  // Only plain items count. An empty result means either that no menu is current or that it has no
  // plain item.
  std::vector<std::string> MenuLabels() {
    std::vector<std::string> out;
    if (const plat::PopupMenu* menu = menus_.CurrentMenu())
      for (const plat::PopupMenuItem& item : menu->items)
        if (item.kind == plat::PopupMenuItem::Kind::Plain) out.push_back(item.label);
    return out;
  }

  RefsHost host_;
  ReferenceUi ui_;
  FakeReferences references_;
  CKV3MenuManager menus_;
  // Owns every fake until the fixture ends. Each is allocated on its own, so its address stays the
  // same as the vector grows.
  std::vector<std::unique_ptr<FakeReference>> fakes_;
  std::unique_ptr<TrimmedRefsPane> pane_;
  // Written only when Create fails, so a test that checks it in a loop must clear it before each
  // round.
  gCStatus lastCreate_ = 0;
};

TEST_F(RefsPaneWorld, RowsFollowTheManagersListInOrderAndStackWithoutGaps) {
  ASSERT_NE(OpenPane(), nullptr);
  EXPECT_TRUE(pane_->RowButtons().Count() == 0);
  EXPECT_EQ(pane_->GetList()->GetHeight(), 0);
  EXPECT_EQ(pane_->GetList()->GetLayout()->y, 0.0f);
  pane_.reset();

  FakeReference* a = Add(0, true, 0xFF102030u);
  FakeReference* b = Add(1, false, 0xFF405060u);
  FakeReference* c = Add(2, true, 0xFF708090u);
  ASSERT_NE(OpenPane(), nullptr);
  ASSERT_EQ(pane_->RowButtons().Count(), 3);
  const int32_t h = pane_->FindRow(a)->GetHeight();
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, h, 2 * h}));
  // The list is one pixel shorter than its rows together. With rows of 84 the tops are 0, 84 and
  // 168 and the height is 251.
  EXPECT_EQ(pane_->GetList()->GetHeight(), 3 * h - 1);
  // Each row shows its own reference drawn into a square thumbnail.
  const struct {
    FakeReference* r;
    uint32_t colour;
  } rows[] = {{a, 0xFF102030u}, {b, 0xFF405060u}, {c, 0xFF708090u}};
  for (const auto& row : rows) {
    EXPECT_EQ(ThumbPixel(row.r), row.colour);
    CWidget* thumb = pane_->FindRow(row.r)->FindChildById(rp::kThumbnail);
    // The side is the row's height less 20, capped at 100.
    EXPECT_EQ(thumb->GetWidth(), std::min(h - 20, 100));
    EXPECT_EQ(thumb->GetHeight(), thumb->GetWidth());
  }
  // Two push buttons a row, each keeping its reference.
  EXPECT_EQ(pane_->RowControls().Count(), 6);
  for (CKV3PushButton* control : pane_->RowControls())
    EXPECT_NE(control->GetWidget()->GetUserData(0), 0u);
}

TEST_F(RefsPaneWorld, TheThumbnailIsAHundredSquareOnlyInRowsOfAtLeastOneHundredAndTwenty) {
  // 119 gives 99, the last side below the cap, and 120 is the first height to reach it. 160 shows
  // that the side then stops growing.
  const struct { int32_t rowHeight, side; } cases[] = {{84, 64}, {119, 99}, {120, 100}, {160, 100}};
  FakeReference* r = Add(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rowHeight);
    ASSERT_NE(OpenPane({}, c.rowHeight), nullptr);
    CWidget* thumb = pane_->FindRow(r)->FindChildById(rp::kThumbnail);
    EXPECT_EQ(thumb->GetWidth(), c.side);
    EXPECT_EQ(thumb->GetHeight(), c.side);
    auto* image = dynamic_cast<CImWidget*>(thumb)->GetImage();
    ASSERT_NE(image, nullptr);
    // The image has as many pixels across as the widget is wide, so it is drawn at the thumbnail's
    // size.
    EXPECT_EQ(image->GetWidth(), c.side);
    pane_.reset();
  }
}

TEST_F(RefsPaneWorld, NoticesAddRedrawRemoveAndWaitWhileThePanelIsHidden) {
  FakeReference* a = Add(0);
  FakeReference* b = Add(1);
  FakeReference* c = Add(2);
  ASSERT_NE(OpenPane(), nullptr);
  const int32_t h = pane_->FindRow(a)->GetHeight();
  // The middle one goes: the lower row moves up against the upper.
  ui_.list.erase(ui_.list.begin() + 1);  // the manager lets it go
  // The list was changed before the notice, so it and the panel agree once the row is gone. The
  // fake itself still lives in fakes_, which keeps its address valid here.
  EXPECT_EQ(pane_->HandleMessage(rp::kMsgRemoved, R(b), R(b), 1), 0);
  EXPECT_EQ(pane_->FindRow(b), nullptr);
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, h}));
  EXPECT_EQ(pane_->RowControls().Count(), 4);
  // A changed picture is drawn again; a new reference gets its row at the end.
  c->colour = 0xFF00FF00u;
  // Changing the fake's colour alone does not reach the thumbnail. This notice makes the panel
  // call DrawInto again.
  EXPECT_EQ(pane_->HandleMessage(rp::kMsgChanged, R(c), 0, 1), 0);
  EXPECT_EQ(ThumbPixel(c), 0xFF00FF00u);
  FakeReference* d = Add(0, true, 0xFF0000FFu);
  EXPECT_EQ(pane_->HandleMessage(rp::kMsgAdded, R(d), 0, 1), 0);
  ASSERT_NE(pane_->FindRow(d), nullptr);
  EXPECT_EQ(ThumbPixel(d), 0xFF0000FFu);
  EXPECT_EQ(Tops(), (std::vector<int32_t>{0, h, 2 * h}));
  // Hidden, the panel lets changes and removals pass; its next opening rebuilds from the list.
  ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
  ui_.list.erase(ui_.list.begin());
  (void)pane_->HandleMessage(rp::kMsgRemoved, R(a), R(a), 1);
  EXPECT_NE(pane_->FindRow(a), nullptr) << "a hidden panel keeps its rows";
  FakeReference* e = Add(1);
  (void)pane_->HandleMessage(rp::kMsgAdded, R(e), 0, 1);
  EXPECT_EQ(pane_->FindRow(e), nullptr);
  ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(pane_->FindRow(a), nullptr);
  ASSERT_NE(pane_->FindRow(e), nullptr);
  // The list lost a and gained e while the panel was hidden, so it now holds c, d and e.
  EXPECT_EQ(pane_->RowButtons().Count(), 3);
  // A new painting size rebuilds too.
  ui_.list.pop_back();
  (void)pane_->HandleMessage(rp::kMsgPaintingSize, 0, 0, 1);
  EXPECT_EQ(pane_->FindRow(e), nullptr);
  EXPECT_EQ(pane_->RowButtons().Count(), 2);
}

TEST_F(RefsPaneWorld, TheShowButtonHidesAndShowsAndAHiddenOneStaysInFullView) {
  FakeReference* r = Add(0, true);
  ASSERT_NE(OpenPane(), nullptr);
  CWidget* show = ShowWidget(r);
  // A row's controls come in a fixed order, the show button first and the kind button second.
  auto* control = dynamic_cast<CKV3PushButton*>(pane_->RowControls()[0]);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->GetWidget(), show);
  // Slot 5 holds the button's frame: 0 while the reference is shown, 1 while it is hidden.
  EXPECT_EQ(show->GetUserData(5), 0u);
  // Over the row the button fades in, and out again when the pointer leaves.
  CWidget* hover = pane_->FindRow(r)->FindChildById(rp::kHoverArea);
  const IPoint over = MiddleOf(hover);
  backend_.InjectPointerMove(over.x, over.y);
  // The fade takes time, so the opacity is read only after it has had time to finish.
  Run(400);
  EXPECT_EQ(show->GetOpacity(), 255u);
  backend_.InjectPointerMove(2, 2);
  Run(400);
  EXPECT_EQ(show->GetOpacity(), 0u);
  // A click hides the reference and says so from the reference to the UI.
  ui_.heard.clear();
  EXPECT_EQ(Click(*pane_, control), 2);
  EXPECT_FALSE(r->shown);
  const auto said = ui_.Of(rp::kMsgShown);
  // One click must give exactly one message, with the reference in a and its new state, 0 for
  // hidden, in b.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].a, R(r));
  EXPECT_EQ(said[0].b, 0u);
  (void)pane_->HandleMessage(rp::kMsgShown, R(r), 0, 1);
  // The fake sends no notice of its own, so the test passed it on above. The frame and the opacity
  // are checked only after that.
  EXPECT_EQ(show->GetUserData(5), 1u);
  EXPECT_EQ(show->GetOpacity(), 255u);
  Run(400);
  EXPECT_EQ(show->GetOpacity(), 255u) << "a hidden reference's button does not fade out";
  // And again: shown, the frame and the fade come back.
  EXPECT_EQ(Click(*pane_, control), 2);
  EXPECT_TRUE(r->shown);
  (void)pane_->HandleMessage(rp::kMsgShown, R(r), 1, 1);
  EXPECT_EQ(show->GetUserData(5), 0u);
  Run(400);
  EXPECT_EQ(show->GetOpacity(), 0u);
}

TEST_F(RefsPaneWorld, ButtonsRunTheirCommandsAndOpenTheirMenus) {
  FakeReference* r = Add(1);
  ASSERT_NE(OpenPane(), nullptr);
  const struct {
    uint32_t id, command;
  } commands[] = {{rp::kLoadButton, rp::kCmdLoad},
                  {rp::kScrapButton, rp::kCmdAddScrap},
                  {rp::kViewButton, rp::kCmdAddView}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.id);
    CKV2Control* button = pane_->FindControl(c.id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetCommandID(), c.command);
    // The command's id also serves as the id of the button's text.
    EXPECT_EQ(button->GetTextID(), c.command);
    // Cleared for each button, so the comparison below also catches a press that runs more than
    // one command.
    host_.commands.clear();
    PressWidget(*pane_, button->GetWidget());
    EXPECT_EQ(host_.commands, (std::vector<uint32_t>{c.command}));
  }
  // The menu button opens the panel's menu at itself.
  EXPECT_EQ(Click(*pane_, pane_->FindControl(rp::kMenuButton)), 0);
  const auto labels = MenuLabels();
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), "Load Reference Image");
  // The kind button asks the reference for its own menu; the hover area brings it forward.
  CKV3PushButton* kind = pane_->RowControls()[1];
  ASSERT_EQ(kind->GetControlId(), rp::kKindButton);
  EXPECT_EQ(Click(*pane_, kind), 2);
  EXPECT_EQ(r->menus, 1);
  CWidget* hover = pane_->FindRow(r)->FindChildById(rp::kHoverArea);
  PressWidget(*pane_, hover);
  // This is the total for the whole test, so the click on the kind button above did not bring the
  // reference forward.
  EXPECT_EQ(r->fronts, 1);
}

TEST_F(RefsPaneWorld, EveryPaneButtonIsRequiredAndAMissingListOnlyLeavesTheRowsOut) {
  for (uint32_t id : {rp::kLoadButton, rp::kMenuButton, rp::kScrapButton, rp::kViewButton}) {
    SCOPED_TRACE(id);
    // OpenPane leaves the old status in place on success, so a 24 from the round before could
    // otherwise pass for this one's.
    lastCreate_ = 0;
    EXPECT_EQ(OpenPane({id}), nullptr);
    EXPECT_EQ(lastCreate_, 24u);
  }
  // With one reference in the list, the absence of rows below can only come from the missing
  // widget and not from an empty list.
  Add(0);
  for (uint32_t id : {rp::kViewport, rp::kList}) {
    SCOPED_TRACE(id);
    host_.errors.clear();
    ASSERT_NE(OpenPane({id}), nullptr);
    EXPECT_EQ(pane_->GetList(), nullptr);
    EXPECT_EQ(pane_->RowButtons().Count(), 0);
    // The panel still opens, and it reports the missing list once.
    ASSERT_EQ(host_.errors.size(), 1u);
    EXPECT_EQ(host_.errors[0].first, 24u);
    EXPECT_FALSE(host_.errors[0].second.empty());
    pane_.reset();
  }
}

TEST_F(RefsPaneWorld, ARowWithoutItsThumbnailIsLeftOutAndReported) {
  FakeReference* r = Add(0);
  // Built by hand because OpenPane has no parameter for widgets missing from a row. The panel is
  // local, so it is gone before TearDown clears the hook.
  auto pane = std::make_unique<TrimmedRefsPane>();
  pane->missingInRow = {rp::kThumbnail};
  ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane->Open(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(pane->FindRow(r), nullptr);
  EXPECT_EQ(pane->RowControls().Count(), 0);
  // The row's tree must not stay in the list after the row was given up.
  EXPECT_EQ(pane->GetList()->GetChildCount(), 0);
  ASSERT_FALSE(host_.errors.empty());
  EXPECT_EQ(host_.errors.back().first, 24u);
}

TEST_F(RefsPaneWorld, SidePanelsOpenWithTheirCornerAtThePointer) {
  const IPoint points[] = {{333, 144}, {12, 40}};
  for (const IPoint at : points) {
    SCOPED_TRACE(at.x);
    // The pointer's place, in the terms the application reads it in, is the corner's.
    auto pane = std::make_unique<CKV3RefsPane>();
    ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
    backend_.InjectPointerMove(at.x, at.y);
    Drain();
    WidgetLayout layout{};
    // Starts at a value other than the expected 0, so the check below proves that the call wrote
    // it.
    uint32_t area = 4;
    EXPECT_EQ(pane->GetSizeLimits(layout, area), 2u);
    EXPECT_EQ(area, 0u);
    IPoint pointer{};
    GetApp()->GetPointerPosition(pointer);
    EXPECT_EQ(layout.x, static_cast<float>(pointer.x));
    EXPECT_EQ(layout.y, static_cast<float>(pointer.y));
    // With centring off in both directions, x and y place the corner.
    EXPECT_EQ(layout.centreX, 0u);
    EXPECT_EQ(layout.centreY, 0u);
  }
}

// Each side panel shows its title from the string of its pane id and a drawn close box, both
// in the control pane's handle and in the pane frame's title bar.
TEST_F(RefsPaneWorld, SidePanelsShowTheirTitleAndADrawnCloseBox) {
  auto layers = std::make_unique<CKV3LayerPane>();
  auto tracing = std::make_unique<CKV3TracingPane>();
  auto refs = std::make_unique<CKV3RefsPane>();
  const struct {
    CKV3ControlPane* pane;
    const char16_t* title;
  } cases[] = {
      {layers.get(), u"Layers"}, {tracing.get(), u"Tracing"}, {refs.get(), u"Reference Images"}};
  for (const auto& c : cases) {
    // The title's length, 6, 7 or 16, tells the three panels apart in a failure message.
    SCOPED_TRACE(std::u16string(c.title).size());
    ASSERT_EQ(c.pane->Create(&owner_, root_, 0), 0u);
    auto* title =
        dynamic_cast<CTxWidget*>(c.pane->GetTransformWidget()->FindChildById(kPaneTitleTextId));
    ASSERT_NE(title, nullptr);
    gCString text;
    title->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), c.title);
    EXPECT_EQ(title->IsVisible(), 1u);
    EXPECT_GT(c.pane->GetTitleWidth(), 0);
    for (uint32_t id : {kControlPaneCloseId, kPaneCloseButtonId}) {
      SCOPED_TRACE(id);
      auto* close = dynamic_cast<CImWidget*>(c.pane->GetTransformWidget()->FindChildById(id));
      ASSERT_NE(close, nullptr);
      CImage* image = close->GetImage();
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(image->GetWidth(), 14);
      const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
      const int32_t stride = image->GetPixelsPerRow();
      // The top byte of a pixel is its alpha. The image is 14 wide, so pixel 0 lies in the corner
      // outside the disc, while row 7, column 3 lies well inside it.
      EXPECT_EQ(p[0] >> 24, 0u) << "the corner stays clear";
      EXPECT_EQ(p[7 * stride + 3] >> 24, 0xFFu) << "the disc is inked";
      EXPECT_LT(close->GetOpacity(), 255u) << "below full opacity it brightens under the pointer";
    }
  }
}

}  // namespace
}  // namespace refspanetest

namespace refspanetest {
namespace {

// Compares the whole panel with stored pictures, using the same fakes and hosts.
class RefsPaneGolden : public RefsPaneWorld {
 public:
  void Centre() {
    // Side panels open at the pointer; the picture wants the panel where a reader looks.
    WidgetLayout middle{};
    middle.centreX = middle.centreY = 1;
    CXFormWidget* transform = pane_->GetTransformWidget();
    // The placement is first stored and then applied. A failing ASSERT here ends only Centre, not
    // the test that called it.
    ASSERT_EQ(transform->SetPlacement(middle, 4, 0), 0u);
    ASSERT_EQ(transform->ApplyPlacement(0), 0u);
  }
};

// A host whose tint can be changed between two openings of the panel.
class TintedRefsHost : public RefsHost {
 public:
  uint32_t GetInterfaceTint() const override { return tint; }
  uint32_t tint = 0xFF3C8C50u;
};

TEST_F(RefsPaneGolden, ThreeKindsOneHiddenUnderTwoTints) {
  TintedRefsHost tinted;
  SetUiHost(&tinted);
  Add(0, true, 0xFF6A8CB4u);
  Add(1, false, 0xFFF2EEDCu);
  Add(2, true, 0xFF8CA86Au);
  const struct {
    uint32_t tint;
    const char* file;
  } cases[] = {{0xFF3C8C50u, "refs-panel-green.png"}, {0xFF9A9A9Au, "refs-panel-grey.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The tint reaches the panel in two ways: the host must already answer with it when the panel
    // opens, and ApplyValueToControls then hands it to the controls.
    tinted.tint = c.tint;
    ASSERT_NE(OpenPane(), nullptr);
    Centre();
    ASSERT_EQ(pane_->ApplyValueToControls(c.tint), 0u);
    EXPECT_TRUE(Matches(c.file));
    pane_.reset();
  }
  // tinted lives only in this function, so the fixture's own host takes its place again before it
  // goes.
  SetUiHost(&host_);
}

}  // namespace
}  // namespace refspanetest
