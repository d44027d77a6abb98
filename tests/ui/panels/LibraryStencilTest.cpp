// The stencil library pane with the real stencil manager over the test's collection: the ruler
// item at the front of its category, the active stencils' rows and their refreshes, the
// visibility toggle, and a press on a library cell that clicks or drags an item onto the
// canvas.
#include <filesystem>

#include "LibraryPaneWorld.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Backend.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panels/LibraryStencilPane.h"

namespace librarypanetest {
namespace {

namespace rp = resource_pane_ids;
namespace li = library_ids;
namespace fs = std::filesystem;

// The interface's stencil side in the test: the library is the world's collection.
class LibraryStencilUi final : public StencilUiHost {
 public:
  // The arguments that describe the wanted library are ignored and the borrowed `library` pointer
  // is handed out. Manager() sets that pointer before it builds the manager, so a request made
  // during Init already finds the collection.
  gCStatus MakeLibrary(uint32_t, uint32_t, gCCmdTarget*, const StencilLibraryCallbacks&,
                       CKV3ResourceCollection** out) override {
    *out = library;
    return kStatusOk;
  }
  // Opens nothing and notes what was asked for. The two id lists are copied because they arrive as
  // references to the caller's arrays, while the test reads them after the call has returned. A
  // later call overwrites the earlier one's record.
  gCStatus ShowMenu(uint32_t menuId, const gCArray<uint32_t>& checked,
                    const gCArray<uint32_t>& disabled, CFrisketWidget* owner, IPoint) override {
    shownMenu = menuId;
    shownChecked.assign(checked.begin(), checked.end());
    shownDisabled.assign(disabled.begin(), disabled.end());
    menuOwner = owner;
    return kStatusOk;
  }
  // Borrowed from the world and null until Manager() has run.
  CKV3ResourceCollection* library = nullptr;
  uint32_t shownMenu = 0;
  std::vector<uint32_t> shownChecked, shownDisabled;
  CFrisketWidget* menuOwner = nullptr;
};

// A solid mask of our own for a new stencil.
CImage8* LibraryTestMask() {
  auto* mask = new CImage8(48, 32);
  // Rows lie GetPixelsPerRow() apart, which may be more than the 48 visible pixels, so the offset
  // is built from that and not from the width. With 64 pixels per row, for instance, x = 5 in row
  // 2 would be at 2 * 64 + 5 = 133.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) mask->GetPixels()[y * mask->GetPixelsPerRow() + x] = 255;
  return mask;
}

// The engine as the stencils ask it: the canvas, and every message noted.
class LibraryStencilEngine final : public gCCmdTarget {
 public:
  // The return value is 0 for whatever comes in, so the canvas travels back through `b`, which
  // holds the address of the asker's CCanvas pointer as an integer. The id is noted first, so
  // Count() includes the canvas questions too.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    heard.push_back(id);
    if (id == kMsgFrisketAskCanvas && b != 0) *reinterpret_cast<CCanvas**>(b) = canvas;
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  CCanvas* canvas = nullptr;
  std::vector<uint32_t> heard;
};

// The stencil source is a function without arguments and so cannot reach the fixture; this pointer
// connects the two. It owns nothing: Manager() sets it and TearDown() clears it once the manager
// is gone.
CKV3FrisketManager* gLibraryTestStencils = nullptr;
CKV3FrisketManager* LibraryTestStencils() { return gLibraryTestStencils; }

// The pane is tested against a real manager and a real canvas, with the interface and the engine
// replaced by the two recorders above. The manager is not part of SetUp(): the first call of
// Manager(), direct or through AddStencil() or OpenStencils(), creates it. Tests that need item
// files write them before that call.
class StencilPaneWorld : public LibraryWorld {
 public:
  void SetUp() override {
    LibraryWorld::SetUp();
    SetStencilUiHost(&stencilUi_);
    container_ = new CWidget();
    container_->SetId(7);
    ASSERT_EQ(container_->SetSize(800, 600, 0), kStatusOk);
    ASSERT_EQ(root_->AddChild(container_, 0), kStatusOk);
    SetLibraryStencilSource(&LibraryTestStencils);
    // The canvas asks the pen host; an earlier test's may be gone: the default stands in.
    penBefore_ = GetCanvasPenHost();
    SetCanvasPenHost(nullptr);
    view_ = new CWidget();
    ASSERT_EQ(view_->SetSize(800, 600, 0), kStatusOk);
    ASSERT_EQ(root_->AddChild(view_, 0), kStatusOk);
    canvas_ = std::make_unique<CCanvas>();
    ASSERT_EQ(canvas_->Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 600;
    painting.height = 400;
    ASSERT_EQ(canvas_->SetUp(&painting), kStatusOk);
    ASSERT_EQ(canvas_->AttachView(view_), kStatusOk);
    canvas_->SetZoom(1.0f);
    // At zoom 1 the 600 by 400 painting fills this rectangle exactly: 700 - 100 = 600 across and
    // 500 - 100 = 400 down. It also lies wholly within the 800 by 600 view.
    canvas_->SetViewRect({100, 100, 700, 500});
    // The canvas is filled in before the target is switched, so a canvas question cannot reach the
    // recorder while it still has nothing to answer with.
    stencilEngine_.canvas = canvas_.get();
    SetEngineCommandTarget(&stencilEngine_);
    // The load command makes the stencil as the program's does, through the manager.
    loader_ = [this](uint32_t id, void* parameters) {
      if (id != li::kCmdLoadStencil || parameters == nullptr || !manager_) return;
      auto* request = static_cast<StencilRequest*>(parameters);
      // Name and kind are noted before the stencil is made, so the two lists count load requests
      // whatever AddFrisket returns. The new widget goes back to the sender of the command through
      // `request->widget`.
      loaded_.push_back(LibUtf8(request->name));
      loadedKinds_.push_back(request->kind);
      IPoint at{200, 200};
      request->widget =
          manager_->AddFrisket(LibraryTestMask(), 0, request->kind, at, request->name);
    };
  }
  // Takes things down from the user to the used. The pane goes first, then the stencils while
  // their manager, canvas and engine target still stand, then the manager, and the canvas after
  // that. LibraryWorld's own teardown comes last because the collection and the root widget belong
  // to it.
  void TearDown() override {
    pane_.reset();
    if (manager_) (void)manager_->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    manager_.reset();
    gLibraryTestStencils = nullptr;
    SetLibraryStencilSource(nullptr);
    // `stencilEngine_.canvas` still holds the raw address, so the world's engine becomes the
    // target again before the canvas is destroyed.
    SetEngineCommandTarget(&engine_);
    canvas_.reset();
    SetCanvasPenHost(penBefore_);
    SetStencilUiHost(nullptr);
    LibraryWorld::TearDown();
  }
  CKV3FrisketManager& Manager() {
    // Built once per test and then returned as it is, so stencils added earlier stay in place. The
    // library must be set before the constructor and Init run, and the global last, when there is
    // an initialised manager to give out.
    if (!manager_) {
      stencilUi_.library = &Collection();
      // The counter belongs to the class and outlives a fixture; restarting it keeps a test's
      // stencil ids independent of the tests run before it.
      CFrisketWidget::ResetIdCounter();
      manager_ = std::make_unique<CKV3FrisketManager>();
      // An ASSERT macro returns without a value and would not compile in a function that returns a
      // reference, hence EXPECT.
      EXPECT_EQ(manager_->Init(root_), kStatusOk);
      gLibraryTestStencils = manager_.get();
    }
    return *manager_;
  }
  // Skips the pane and its load command, so `loaded_` stays as it was. The stencils share one
  // position, and tests tell them apart by name or by the returned pointer.
  CFrisketWidget* AddStencil(const char16_t* name) {
    IPoint at{300, 300};
    return Manager().AddFrisket(LibraryTestMask(), 0, 0, at, gCString(name));
  }
  // The manager must exist before the pane opens, or the stencil source would give it null. The
  // load command is connected here too, since loader_ does nothing until the host calls it.
  CKV3FrisketPane* OpenStencils() {
    (void)Manager();
    host_.onCommand = loader_;
    return Open<CKV3FrisketPane>(nullptr, 0);
  }

  LibraryStencilUi stencilUi_;
  LibraryStencilEngine stencilEngine_;
  CanvasPenHost* penBefore_ = nullptr;
  CWidget* view_ = nullptr;
  std::unique_ptr<CCanvas> canvas_;
  CWidget* container_ = nullptr;
  std::unique_ptr<CKV3FrisketManager> manager_;
  std::function<void(uint32_t, void*)> loader_;
  // loader_ appends one entry here and one to loadedKinds_ per load command, names in UTF-8.
  std::vector<std::string> loaded_;
  std::vector<uint32_t> loadedKinds_;
};

TEST_F(StencilPaneWorld, TheRulerStandsFirstInTheGuidesCategoryOnlyAndCannotBeEdited) {
  Png(user_ + "Guides/Arc.png", 40, 40, 0xFF404040u);
  Png(user_ + "Shapes/Star.png", 40, 40, 0xFF404040u);
  CKV3FrisketPane* pane = OpenStencils();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->SelectView(static_cast<int32_t>(CategoryId("Guides")), 0), kStatusOk);
  EXPECT_EQ(ItemNames(*pane), (std::vector<std::string>{"Ruler", "Arc"}));
  // One file gives two cells, because the ruler is an item without a file. It takes index 0 in
  // this category and moves the files to 1 and up.
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  CWidget* rulerCell = pane->ItemControls()[0]->GetWidget();
  EXPECT_EQ(rulerCell->FindChildById(li::kStencilCellPreview), nullptr)
      << "the picture replaces it";
  EXPECT_NE(rulerCell->FindChildById(li::kRulerPicture), nullptr);
  EXPECT_EQ(rulerCell->FindChildById(rp::kProgramMark)->IsVisible(), 1u);
  ASSERT_EQ(pane->ShowItemMenu(0), kStatusOk);
  EXPECT_EQ(Shown(),
            (std::vector<std::pair<std::string, bool>>{{"Delete", true}, {"Rename", true}}));
  ASSERT_EQ(pane->SelectView(static_cast<int32_t>(CategoryId("Shapes")), 0), kStatusOk);
  EXPECT_EQ(ItemNames(*pane), std::vector<std::string>{"Star"});
  // The import button: on in a category, off in the recent view and the active stencils.
  const std::pair<int32_t, bool> views[] = {{static_cast<int32_t>(CategoryId("Shapes")), true},
                                            {rp::kViewRecent, false},
                                            {rp::kViewActiveStencils, false}};
  for (const auto& [view, enabled] : views) {
    ASSERT_EQ(pane->SelectView(view, 0), kStatusOk);
    EXPECT_EQ(pane->FindControl(li::kStencilImport)->IsEnabled() != 0, enabled) << view;
  }
  EXPECT_EQ(pane->ViewButtons().Count(), 2) << "active stencils, then recent";
}

TEST_F(StencilPaneWorld, ActiveRowsFollowTheStencilsAndTheirRefreshSwitch) {
  CFrisketWidget* first = AddStencil(u"Arc");
  CFrisketWidget* second = AddStencil(u"Star");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CKV3FrisketPane* pane = OpenStencils();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->SelectView(rp::kViewActiveStencils, 0), kStatusOk);
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  // Looks the image up anew on each call, because a redraw may have replaced it since the last
  // one.
  const auto preview = [&](int32_t row) {
    return dynamic_cast<CImWidget*>(
               pane->ItemControls()[row]->GetWidget()->FindChildById(li::kStencilRowPreview))
        ->GetImage();
  };
  ASSERT_NE(preview(1), nullptr);
  pane->GetContentWidget()->SetVisible(1, 0);
  struct Step {
    uint32_t message;
    bool redrawn;  // row 1's preview drawn anew
  };
  // Names the second stencil, whose row is the one that preview(1) reads.
  FrisketLookup record{1, second};
  // The order matters, as the refresh switch carries over from step to step. It starts on, so the
  // mirror redraws row 1; the second step turns it off, so the inversion in the third leaves the
  // row alone; the last one rebuilds the list and turns it on again.
  const Step steps[] = {{kMsgFrisketMirrorH, true},
                        {kMsgFrisketAllShown, false},  // with 0: single rows stop
                        {kMsgFrisketInvert, false},
                        {kMsgFrisketListed, true}};  // the list again: refresh back on
  // A pixel no drawing makes marks the preview as it stands; a redrawn row has lost it (an
  // address compared would not do: a new image may take the old one's memory).
  constexpr uint32_t kMark = 0x01020304u;
  // Returns a reference, so the same helper sets the mark and reads it back. It goes through
  // preview(1) each time and thus reads the image the row has now, not one that a redraw has
  // released.
  const auto markedPixel = [&]() -> uint32_t& {
    return reinterpret_cast<uint32_t*>(preview(1)->GetPixels())[0];
  };
  for (const Step& s : steps) {
    // Set again for each step, since a redraw in the step before has wiped it out.
    markedPixel() = kMark;
    // This step sends two messages: the first turns the switch off, and the inversion after it
    // names row 1, whose mark must survive.
    if (s.message == kMsgFrisketAllShown) {
      (void)pane->HandleMessage(s.message, 0, 0, 1);
      EXPECT_EQ(pane->GetRowRefresh(), 0u);
      (void)pane->HandleMessage(kMsgFrisketInvert, 0, LP(&record), 1);
    } else {
      (void)pane->HandleMessage(s.message, 0, LP(&record), 1);
    }
    // markedPixel() indexes row 1, so the pixel is read only while both rows are there.
    if (pane->ItemControls().Count() == 2) {
      EXPECT_EQ(markedPixel() != kMark, s.redrawn) << std::hex << s.message;
    }
  }
  EXPECT_EQ(pane->GetRowRefresh(), 1u);
  // A removed stencil leaves one row.
  (void)Manager().HandleMessage(kMsgFrisketRemove, 0, LP(first), 1);
  (void)pane->HandleMessage(kMsgFrisketRemoved, 0, 0, 1);
  // The recorder standing in for the engine passes no message on, so the test has told the pane of
  // the removal itself. The remaining row is that of the second stencil.
  EXPECT_EQ(pane->ItemControls().Count(), 1);
  // No item menu in view 10.
  EXPECT_FALSE(pane->IsItemMenuAllowed(rp::kViewActiveStencils));
}

TEST_F(StencilPaneWorld, TheToggleHidesTheStencilTellsTheEngineAndStaysOpaque) {
  CFrisketWidget* stencil = AddStencil(u"Arc");
  ASSERT_NE(stencil, nullptr);
  CKV3FrisketPane* pane = OpenStencils();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->SelectView(rp::kViewActiveStencils, 0), kStatusOk);
  ASSERT_EQ(pane->ItemControls().Count(), 1);
  CWidget* row = pane->ItemControls()[0]->GetWidget();
  CWidget* toggle = row->FindChildById(li::kStencilToggle);
  ASSERT_NE(toggle, nullptr);
  // The row keeps its toggle's address as an integer in user data slot 6, and it must be the same
  // widget that the search by id finds.
  EXPECT_EQ(reinterpret_cast<CWidget*>(row->GetUserData(6)), toggle);
  // Adding the stencil and opening the pane may have sent messages already; after clearing, the
  // count of 1 below belongs to the toggle alone.
  stencilEngine_.heard.clear();
  pane->ToggleStencilVisibility(0);
  EXPECT_EQ(stencil->IsVisible(), 0u);
  EXPECT_EQ(stencilEngine_.Count(li::kMsgStencilBeforeChange), 1);
  EXPECT_EQ(toggle->GetOpacity(), 255u);
  EXPECT_EQ(toggle->GetUserData(5), 1u) << "the fade leaves a hidden stencil's toggle alone";
  // The stencil's own menu checks Hidden and its mode.
  ASSERT_EQ(pane->ShowStencilMenu(0), kStatusOk);
  EXPECT_EQ(stencilUi_.shownMenu, li::kStencilMenu);
  EXPECT_EQ(stencilUi_.menuOwner, stencil);
  // Vectors are compared element by element, so the order of the two checked ids counts as well.
  EXPECT_EQ(stencilUi_.shownChecked, (std::vector<uint32_t>{3000000358u, 3000000350u}));
  EXPECT_TRUE(stencilUi_.shownDisabled.empty());
  // The second call undoes the first: the stencil shows again and slot 5 of the toggle goes from 1
  // back to 0.
  pane->ToggleStencilVisibility(0);
  EXPECT_EQ(stencil->IsVisible(), 1u);
  EXPECT_EQ(toggle->GetUserData(5), 0u);
}

TEST_F(StencilPaneWorld, APressWithoutADragPutsTheItemOnTheCanvasAndAVanishedOneRefreshes) {
  Png(user_ + "Guides/Arc.png", 40, 40, 0xFF404040u);
  Png(user_ + "Guides/Bow.png", 40, 40, 0xFF404040u);
  CKV3FrisketPane* pane = OpenStencils();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->SelectView(static_cast<int32_t>(CategoryId("Guides")), 0), kStatusOk);
  // Two files and the ruler: index 0 is the ruler, 1 is Arc and 2 is Bow. The calls below rely on
  // these places.
  ASSERT_EQ(pane->ItemControls().Count(), 3);
  host_.sent.clear();
  // The button is up: the loop ends at once, a click.
  EXPECT_EQ(pane->DragStencilToCanvas(pane->ItemControls()[1]), kStatusOk);
  EXPECT_EQ(loaded_, std::vector<std::string>{"Arc"});
  EXPECT_EQ(loadedKinds_, std::vector<uint32_t>{1u}) << "the guides category gives the edge too";
  EXPECT_EQ(Manager().GetFrisketCount(), 1);
  // The loaded item has also entered the collection's recent files.
  EXPECT_EQ(Collection().GetRecentFiles().CountNow(), 1);
  EXPECT_EQ(pane->DragStencilToCanvas(pane->ItemControls()[0]), kStatusOk);
  bool ruler = false;
  // Searches all the ids sent since the clearing above, because other commands may have gone out
  // besides this one.
  for (uint32_t id : host_.Ids()) ruler |= id == li::kCmdCreateRuler;
  EXPECT_TRUE(ruler) << "the ruler item runs Create Ruler";
  // The file goes after the list was built, so cell 2 still stands for Bow and the press is what
  // finds it missing. That still returns kStatusOk, and `loaded_` keeps the single entry from Arc.
  fs::remove(user_ + "Guides/Bow.png");
  EXPECT_EQ(pane->DragStencilToCanvas(pane->ItemControls()[2]), kStatusOk);
  EXPECT_EQ(loaded_.size(), 1u) << "nothing loads";
  EXPECT_EQ(ItemNames(*pane), (std::vector<std::string>{"Ruler", "Arc"})) << "the list refreshed";
}

TEST_F(StencilPaneWorld, ADragOfFivePixelsHidesThePaneAndPlacesTheStencilAtThePointer) {
  Png(user_ + "Shapes/Star.png", 40, 40, 0xFF404040u);
  CKV3FrisketPane* pane = OpenStencils();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 1);
  struct Case {
    int32_t dx, dy;
    bool drag;
  };
  // The limit holds for each axis by itself, not for the length of the way. (4, 4) is about 5.7
  // pixels long and still a click, while 5 pixels along one axis are a drag, in the negative
  // direction too.
  const Case cases[] = {{4, 4, false}, {5, 0, true}, {0, -5, true}};
  for (const Case& c : cases) {
    // Gives each case its own number in a failure message: 404, 500 and -5.
    SCOPED_TRACE(c.dx * 100 + c.dy);
    (void)Manager().HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    loaded_.clear();
    host_.sent.clear();
    // A case before this one may have left the pane closed, and the cell is needed again.
    if (pane->open == 0) {
      ASSERT_EQ(pane->Open(0, 0, 0, &owner_), 0u);
    }
    CWidget* cell = pane->ItemControls()[0]->GetWidget();
    // A point 10 pixels inside the cell's corner. The bounds are in the parent's coordinates, so
    // it is the parent that converts the point, in place, to the window's.
    IPoint at{cell->GetContentBounds().left + 10, cell->GetContentBounds().top + 10};
    cell->GetParent()->LocalToWindow(at);
    backend_.InjectPointerMove(at.x, at.y);
    // The button must be down before DragStencilToCanvas starts; with the button up its loop ends
    // at once as a click.
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    int step = 0;
    bool hiddenDuringDrag = false;
    uint32_t placingDuringDrag = 0;
    // DragStencilToCanvas does not return until its loop ends, so the pointer has to be worked
    // from the tick. Step 2 moves it, step 3 leaves time for the move to take effect, step 4 looks
    // at pane and manager in mid-drag, and from step 5 on the button is released.
    app_->onTick = [&](int) {
      Advance(20);
      ++step;
      if (step == 2) backend_.InjectPointerMove(at.x + c.dx, at.y + c.dy);
      if (step == 4) {
        hiddenDuringDrag = pane->open == 0 || pane->GetContentWidget()->IsVisible() == 0;
        placingDuringDrag = Manager().IsPlacing();
      }
      if (step >= 5) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    EXPECT_EQ(pane->DragStencilToCanvas(pane->ItemControls()[0]), kStatusOk);
    // The tick above refers to locals of this round, such as `step` and `at`, so it is replaced
    // before they go out of scope.
    app_->onTick = [this](int) { Advance(20); };
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    EXPECT_EQ(loaded_, std::vector<std::string>{"Star"});
    // Collects the values in the order sent: a drag turns solo mode on and then off again, 1 and
    // 0, and a click leaves it untouched.
    std::vector<uint32_t> solo;
    for (const LibraryHost::Sent& s : host_.sent)
      if (s.id == li::kCmdPanelSoloMode) solo.push_back(s.value);
    const std::vector<uint32_t> wanted =
        c.drag ? std::vector<uint32_t>{1u, 0u} : std::vector<uint32_t>{};
    EXPECT_EQ(solo, wanted);
    EXPECT_EQ(hiddenDuringDrag, c.drag);
    // The manager knows a stencil is being dragged in only while the drag lasts.
    EXPECT_EQ(placingDuringDrag, c.drag ? 1u : 0u);
    EXPECT_EQ(Manager().IsPlacing(), 0u);
    // Click and drag both end with exactly one stencil; the removal at the start of the round
    // keeps earlier cases out of the count.
    EXPECT_EQ(Manager().GetFrisketCount(), 1);
  }
}

TEST_F(StencilPaneWorld, TheActiveViewShowsAHiddenStencilsToggleOpaque) {
  ASSERT_NE(AddStencil(u"Arc"), nullptr);
  CFrisketWidget* hidden = AddStencil(u"Star");
  ASSERT_NE(hidden, nullptr);
  (void)hidden->Show(0, 0, 0);
  // Set before the pane opens, so that it is in force for the whole of the picture compared at the
  // end.
  host_.tint = 0xFF80B0E0u;
  CKV3FrisketPane* pane = OpenStencils();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->SelectView(rp::kViewActiveStencils, 1), kStatusOk);
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  // The pointer stays off the rows: the shown stencil's buttons fade out, the hidden one's
  // toggle stays.
  backend_.InjectPointerMove(5, 5);
  Drain();
  // Gives the fade time to finish, so the opacities and the picture below are taken at rest. Row 0
  // is the shown stencil and row 1 the hidden one.
  Run(600);
  EXPECT_EQ(pane->ItemControls()[0]->GetWidget()->FindChildById(li::kStencilToggle)->GetOpacity(),
            0u);
  EXPECT_EQ(pane->ItemControls()[1]->GetWidget()->FindChildById(li::kStencilToggle)->GetOpacity(),
            255u);
  EXPECT_TRUE(Matches("library-stencils-active.png"));
}

}  // namespace
}  // namespace librarypanetest
