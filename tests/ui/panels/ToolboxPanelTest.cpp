// The toolbox panel over the real toolbox, swatch manager and menu manager: sections in title
// order, folding, the message table with the pane open and closed, batch mode, captions, pin
// marks, the current layer's thumbnail, both swatch layouts, renaming, clicks, the menus and the
// drop rules of a drag.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "tests/ui/panels/ShownMenu.h"
#include "tests/ui/panels/StencilTestHosts.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxDropIndex.h"
#include "ui/panels/toolbox/ToolboxPanelHost.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace toolboxpaneltest {
namespace {

namespace tb = toolbox_panel_ids;

// Turns an address into the integer form that message parameters have.
uint64_t Tp(const void* p) { return reinterpret_cast<uint64_t>(p); }

// The UI manager's part: the swatch display mode, and every notice handed on to the panel.
class TbRelay : public gCCmdTarget {
 public:
  // Flag 0 asks for the display mode, which is answered here and not recorded. The same id with
  // another flag is the notice that the mode has changed, and that goes on to the panel like the
  // rest.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == tb::kMsgSwatchDisplay && flag == 0 && b != 0) {
      *reinterpret_cast<uint32_t*>(b) = mode;
      return 0;
    }
    heard.push_back(id);
    return pane != nullptr ? pane->HandleMessage(id, a, b, flag) : 0;
  }
  uint32_t mode = 0;  // as a new user starts: names hidden
  gCCmdTarget* pane = nullptr;
  std::vector<uint32_t> heard;
};

// The engine as the panel asks it: three layers by id, the current one, the canvas size, and
// the colours it is given.
class TbEngine : public gCCmdTarget {
 public:
  // Lookups are answered by filling the caller's record in place. Messages that aren't listed get
  // 0 and change nothing.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    switch (id) {
      case tb::kMsgCurrentLayer:
        if (b != 0) *reinterpret_cast<int32_t*>(b) = current;
        return 0;
      case tb::kMsgLayerOfIndex: {
        auto* lookup = reinterpret_cast<LayerLookup*>(b);
        // Cleared first, so an index without a layer gives the id 0 and not what the caller left
        // there.
        lookup->id = 0;
        for (const auto& [layerId, index] : layers)
          if (index == lookup->index) lookup->id = layerId;
        return 0;
      }
      case tb::kMsgIndexOfLayer: {
        auto* lookup = reinterpret_cast<LayerLookup*>(b);
        const auto found = layers.find(lookup->id);
        // -1 tells the caller that the layer no longer exists.
        lookup->found = found != layers.end() ? found->second : -1;
        return 0;
      }
      case tb::kMsgPaintingInfo:
        if (b != 0) *reinterpret_cast<CProjectInfo**>(b) = &painting;
        return 0;
      case tb::kMsgFirstRgb: {
        const auto* rgb = reinterpret_cast<const float*>(b);
        // The three floats are copied, because the address is only good during the call.
        colours.push_back({rgb[0], rgb[1], rgb[2]});
        return 0;
      }
      default:
        return 0;
    }
  }
  // Maps a layer's id to its index. The two number ranges don't overlap, so mixing up an id and an
  // index shows up in a test.
  std::map<uint32_t, int32_t> layers{{11, 0}, {12, 1}, {13, 2}};
  int32_t current = 0;
  CProjectInfo painting{60, 30, gCString(u"p"), gCString(), 0};
  std::vector<std::vector<float>> colours;
};

class TbHost : public dialogtest::DialogHost {
 public:
  // Keeps the sender beside the id, since the same command can come with the pane as its sender or
  // with none.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back({id, sender});
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  // The application's rule for the panel menu's save and clear entries.
  bool IsMenuEntryDisabled(uint32_t menuId, uint32_t value) override {
    (void)menuId;
    // Both entries are greyed while the toolbox is empty. Any other entry is never disabled by
    // this rule, and neither are these two when no toolbox exists.
    CKV4Toolbox* toolbox = CKV4Toolbox::Get();
    return (value == tb::kCmdSaveToolbox || value == tb::kCmdClearToolbox) && toolbox != nullptr &&
           !toolbox->HasContents();
  }
  struct Run {
    uint32_t id;
    gCCmdTarget* sender;
  };
  std::vector<Run> commands;
};

// Each test starts with an empty toolbox, no swatches and the real managers registered. A test
// normally fills the models first and then calls Open, which builds the cells from them. Objects
// added afterwards reach the panel by notice through relay_.
class ToolboxPanelWorld : public dialogtest::DialogWorld {
 public:
  // The targets and the file locations are in place before the swatch manager and the toolbox are
  // made, so those find them when they start.
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    SetUICommandTarget(&relay_);
    SetEngineCommandTarget(&engine_);
    ASSERT_EQ(locations_.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetMenus(&menus_);
    swatches_ = std::make_unique<CKV3SwatchManager>();
    (void)swatches_->Init();
    GetUiDataManagers().SetSwatches(swatches_.get());
    // Tests count sections and cells exactly, so swatches already in lists 0 and 1 after Init must
    // not remain.
    ASSERT_EQ(swatches_->RemoveSwatchInfo(0, 0, 0), kStatusOk);
    ASSERT_EQ(swatches_->RemoveSwatchInfo(0, 1, 0), kStatusOk);
    toolbox_ = std::make_unique<CKV4Toolbox>();
    // The panel and the host find the toolbox through Get, so the object just made has to be the
    // one it returns.
    ASSERT_EQ(CKV4Toolbox::Get(), toolbox_.get());
  }
  // The pane goes before the toolbox and the swatch manager it reads. The swatch manager is taken
  // out of the shared registry before it is freed, so no stale pointer can be fetched there.
  void TearDown() override {
    Drop();
    toolbox_.reset();
    GetUiDataManagers().SetSwatches(nullptr);
    swatches_.reset();
    GetUiDataManagers().SetFileLocations(nullptr);
    GetUiDataManagers().SetMenus(nullptr);
    DialogWorld::TearDown();
  }
  // The relay's pointer is cleared first, so a notice sent while the pane is destroyed isn't
  // forwarded to it.
  void Drop() {
    relay_.pane = nullptr;
    pane_.reset();
  }
  // Always makes a new pane, so calling it twice compares two fresh panels and not one that was
  // reopened. The relay knows the pane before Open, so notices sent during the opening arrive.
  CKV4ToolboxPanel* Open() {
    Drop();
    pane_ = Make<CKV4ToolboxPanel>();
    EXPECT_TRUE(pane_);
    if (!pane_) return nullptr;
    relay_.pane = pane_.get();
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    return pane_.get();
  }
  // Objects go in quietly (no name prompt); with the pane open their notice adds the cell.
  template <typename O>
  O* Hold(O* object, const char16_t* name = nullptr) {
    // The name is set before the object goes in, so a cell made by the notice already shows it.
    // The toolbox takes the object over, and the returned pointer is good only while the toolbox
    // holds it.
    if (name != nullptr) object->SetName(gCString(name));
    EXPECT_EQ(toolbox_->AddObject(object, 1), kStatusOk);
    return object;
  }
  CKV4ToolboxPreset* Preset(const char16_t* path) {
    auto* preset = new CKV4ToolboxPreset();
    (void)preset->SetPreset(gCString(u"Pens"), gCString(path), nullptr, 0xB2DFA0B0u);
    return Hold(preset);
  }
  // Adds to list 1, the one the panel shows. With notify at 0 an open panel doesn't learn of the
  // swatch; with 1 it gets the notice and adds a cell.
  uint32_t Swatch(uint32_t colour, const char16_t* name, uint32_t notify = 0) {
    uint32_t id = 0;
    EXPECT_EQ(swatches_->AddSwatchInfo(1, colour, gCString(name), notify, &id), kStatusOk);
    return id;
  }
  std::vector<uint32_t> SectionKinds() const {
    std::vector<uint32_t> kinds;
    // A section's user value 1 is its kind; user value 2, read elsewhere in these tests, is 1
    // while it is folded.
    for (CWidget* s : pane_->Sections()) kinds.push_back(static_cast<uint32_t>(s->GetUserData(1)));
    return kinds;
  }
  static std::u16string TextOf(CWidget* widget) {
    gCString text;
    // A widget that is missing or isn't a text widget gives an empty string, so the comparison in
    // the test fails and nothing crashes.
    if (auto* t = dynamic_cast<CTxWidget*>(widget)) t->GetText(text);
    return text.Text();
  }
  CWidget* Cell(uint32_t objectId) { return pane_->FindItemCell(objectId); }
  CWidget* SwatchCell(uint32_t id) {
    CKV2Button* c = pane_->FindSwatchControl(id);
    // Null for an unknown swatch, which is how the tests see that a cell is gone.
    return c != nullptr ? c->GetWidget() : nullptr;
  }
  using ShownEntry = menutest::ShownEntry;
  std::vector<ShownEntry> Shown() { return menutest::ShownEntries(menus_); }
  // The middle of a widget in the root's frame, through the pane's transform.
  IPoint RootPointOf(CWidget* widget) {
    // The way up to the pane's root is in whole pixels. The transform then places that root in its
    // container as floats, which are rounded back to pixels.
    CXFormWidget* transform = pane_->GetTransformWidget();
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane_->GetRootWidget()) break;
    }
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    // When the transform hangs directly under root_, its parent's frame is already the root's and
    // no further step is needed.
    if (CWidget* parent = transform->GetParent(); parent != nullptr && parent != root_)
      parent->LocalToRoot(at);
    return at;
  }
  // A real press at `at` held while `step` runs on each tick of its wait (the pointer moved by
  // the test there, the clock advanced 10 ms a tick), let go at tick `release`.
  void HeldPress(IPoint at, int release, const std::function<void(int)>& step) {
    PointAt(at.x, at.y);
    // The tick counter runs on through the whole test, so the start is noted and `step` counts
    // from the press.
    const int start = app_->ticks;
    app_->onTick = [&, start](int tick) {
      Advance(10);
      // `step` runs before the release is looked at, so a movement on the release tick still takes
      // place with the button down.
      if (step) step(tick - start);
      if (tick - start == release) backend_.InjectButton(plat::vk::LButton, false);
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    CWidget* handledBy = nullptr;
    (void)root_->HandleLeftButtonDown(handledBy, at);
    // A second release, so the button is up even when the handler returned before the planned
    // tick.
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    // The hook refers to this call's parameters and must be gone before it returns.
    app_->onTick = nullptr;
  }
  int64_t ClickWith(CKV2Control* control, uint32_t key) {
    // The key is held only while the handler runs, which is when the panel asks for its state.
    if (key != 0) backend_.InjectKey(key, true);
    const int64_t r = pane_->OnControlChanged(control, 0);
    if (key != 0) backend_.InjectKey(key, false);
    return r;
  }

  // The order of these members counts. The folder exists before the variable that names it, and
  // both exist before the file location manager, so its files end up in the temporary folder.
  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  TbHost host_;
  TbRelay relay_;
  TbEngine engine_;
  CKV3FileLocationManager locations_;
  CKV3MenuManager menus_;
  std::unique_ptr<CKV3SwatchManager> swatches_;
  std::unique_ptr<CKV4Toolbox> toolbox_;
  std::unique_ptr<CKV4ToolboxPanel> pane_;
};

// Without objects and swatches there are no sections and the content has no height. The menu still
// opens, with the entries that need sections or contents greyed.
TEST_F(ToolboxPanelWorld, AnEmptyToolboxShowsNoSectionsAndGreysTheSectionEntries) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(pane_->Sections().Count(), 0);
  EXPECT_EQ(pane_->GetContent()->GetHeight(), 0);
  EXPECT_EQ(pane_->GetContent()->GetPosition().y, 0);
  CKV2Control* button = pane_->FindControl(tb::kMenuButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(pane_->OnControlPressed(button, 0), 2);
  const std::vector<ShownEntry> first = Shown();
  // Each entry is its label, whether it is greyed, and whether it is ticked.
  EXPECT_EQ(first, (std::vector<ShownEntry>{{"Expand All Groups", true, false},
                                            {"Collapse All Groups", true, false},
                                            {"Save Toolbox", true, false},
                                            {"Load Toolbox", false, false},
                                            {"Clear Toolbox", true, false},
                                            {"More Toolbox Commands", true, false},
                                            {"Show Swatches With Names", false, false}}));
  // The shared list keeps its added entries: a second opening adds none.
  EXPECT_EQ(pane_->OnControlPressed(button, 0), 2);
  EXPECT_EQ(Shown(), first);
  relay_.mode = 1;
  EXPECT_EQ(pane_->OnControlPressed(button, 0), 2);
  // The tick is worked out at each opening, although the entries themselves are kept from the
  // first one.
  EXPECT_TRUE(Shown().back().checked) << "ticked while the mode is not 0";
}

// A panel whose content tree loses the widgets of `missing` as it loads.
class TbTrimmed : public CKV4ToolboxPanel {
 public:
  std::vector<uint32_t> missing;

 protected:
  // Only the pane's own tree is trimmed; other trees load whole. A widget is deleted through its
  // direct parent because it may lie deeper in the tree. `missing` must be filled before Create,
  // which loads the tree.
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = CKV4ToolboxPanel::LoadWidget(id);
    if (tree == nullptr || id != tb::kPane) return tree;
    for (uint32_t gone : missing)
      if (CWidget* child = tree->FindChildById(gone))
        if (CWidget* parent = child->GetParent()) (void)parent->DeleteChild(child, 0);
    return tree;
  }
};

// Without the viewport or the content the pane is not built (24); the scroll bar, the rename
// field and the two buttons may be missing and only their features go; without a toolbox 6.
TEST_F(ToolboxPanelWorld, CreatingNeedsTheToolboxTheViewportAndTheContent) {
  relay_.mode = 1;  // the rename asks for its field only while names are shown
  const struct {
    const char* what;
    std::vector<uint32_t> missing;
    gCStatus status;
  } cases[] = {
      {"no viewport", {tb::kViewport}, kStatusCreateFailed},
      {"no content", {tb::kContent}, kStatusCreateFailed},
      {"optional parts",
       {tb::kScrollBar, tb::kRenameEdit, tb::kMenuButton, tb::kAddSwatchButton, tb::kHeader},
       kStatusOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TbTrimmed pane;
    pane.missing = c.missing;
    EXPECT_EQ(pane.Create(&owner_, root_, 0), c.status);
    // The refused panes end here. Only the last case goes on, so exactly one swatch is added and
    // the count of 1 below holds.
    if (c.status != kStatusOk) continue;
    EXPECT_EQ(pane.GetScrollBar(), nullptr);
    EXPECT_EQ(pane.GetRenameEdit(), nullptr);
    EXPECT_EQ(pane.FindControl(tb::kMenuButton), nullptr);
    (void)Swatch(0x102030u, u"A", 0);
    EXPECT_EQ(pane.Open(0, 0, 0, nullptr), 0u);
    EXPECT_EQ(pane.SwatchControls().Count(), 1);
    // The swatch exists and names are shown, so the only thing missing is the field, and the
    // rename says so.
    EXPECT_EQ(pane.StartSwatchRename(pane.SwatchControls()[0]->GetWidget()->GetUserData(0), 1),
              kStatusResourceNotFound);
  }
  toolbox_.reset();
  CKV4ToolboxPanel orphan;
  EXPECT_EQ(orphan.CreateControls(0), kStatusBadParameter);
  EXPECT_NE(orphan.Create(&owner_, root_, 0), kStatusOk) << "the control pane fails the build";
}

// The objects go in as layer, preset, picker, stencil and swatch, which is neither the order of
// the titles nor that of the kind numbers. Only sorting by title gives the expected sequence.
TEST_F(ToolboxPanelWorld, SectionsStandInTheOrderOfTheirTitlesWhateverTheKind) {
  (void)Hold(new CKV4ToolboxLayer(11), u"Sky");
  (void)Preset(u"/p/round.kvp");
  (void)Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"a.png")));
  (void)Hold(new CKV4ToolboxStencil(7), u"Leaf");
  (void)Swatch(0x336699u, u"Blue");
  ASSERT_NE(Open(), nullptr);
  // CUSTOM PICKER, LAYERS, PAINTING SWATCHES, STENCILS, TOOL PRESETS.
  EXPECT_EQ(SectionKinds(), (std::vector<uint32_t>{6, 2, 1, 3, 0}));
  // Sections are stacked with one pixel between them. After the loop y stands one past the last
  // section's bottom, so the content's height is y - 1.
  int32_t y = 0;
  for (CWidget* section : pane_->Sections()) {
    EXPECT_EQ(section->GetPosition().y, y);
    y = section->GetContentBounds().bottom + 1;
  }
  EXPECT_EQ(pane_->GetContent()->GetHeight(), y - 1);
  EXPECT_EQ(TextOf(pane_->Sections()[1]->FindChildById(tb::kSectionTitle)), u"LAYERS");
  // A kind without a title (above 7) goes last, titled sections keep their order.
  ASSERT_NE(pane_->GetSection(9, true), nullptr);
  EXPECT_EQ(SectionKinds(), (std::vector<uint32_t>{6, 2, 1, 3, 0, 9}));
}

// Two pickers and one preset give two sections, the pickers first. Folding hides only the grid, so
// the section below moves up by exactly the grid's height while the folded title stays.
TEST_F(ToolboxPanelWorld, FoldingASectionMovesTheLaterOnesByItsGridHeight) {
  (void)Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"a.png")));
  (void)Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"b.png")));
  (void)Preset(u"/p/round.kvp");
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(SectionKinds(), (std::vector<uint32_t>{6, 0}));
  CWidget* pickers = pane_->Sections()[0];
  CWidget* presets = pane_->Sections()[1];
  // The layout runs from 1 in steps of 41, a cell of 40 and a gap of 1, and drops the last gap: 1
  // + 82 - 1 = 82.
  const int32_t grid = pickers->FindChildById(tb::kSectionGrid)->GetHeight();
  EXPECT_EQ(grid, 1 + 2 * 41 - 1) << "two cells of 40 from y 1, one pixel apart";
  const int32_t before = presets->GetPosition().y;
  pane_->ToggleSection(6, 0);
  // The presets move at once, and the second toggle brings them back to the same y, so no pixel is
  // lost in the round trip.
  EXPECT_EQ(presets->GetPosition().y, before - grid);
  EXPECT_FALSE(pickers->FindChildById(tb::kSectionGrid)->IsVisible());
  // User value 2 keeps the folded state, which Expand All and Collapse All change for all
  // sections.
  EXPECT_EQ(pickers->GetUserData(2), 1u);
  pane_->ToggleSection(6, 0);
  EXPECT_EQ(presets->GetPosition().y, before);
  // Expand all and collapse all from the panel menu.
  EXPECT_EQ(pane_->OnPopupCommand(tb::kPanelMenu, tb::kEntryCollapseAll), 2);
  for (CWidget* s : pane_->Sections()) EXPECT_EQ(s->GetUserData(2), 1u);
  EXPECT_EQ(pane_->OnPopupCommand(tb::kPanelMenu, tb::kEntryExpandAll), 2);
  for (CWidget* s : pane_->Sections()) EXPECT_EQ(s->GetUserData(2), 0u);
  // An object added to a folded section unfolds it.
  pane_->ToggleSection(0, 0);
  (void)Preset(u"/p/flat.kvp");
  // The preset was added while its section was folded; the value is back to 0, so the new cell can
  // be seen.
  EXPECT_EQ(presets->GetUserData(2), 0u);
}

// When cells go from a list scrolled to its end, the content gets shorter and its bottom would
// rise above the viewport's. The panel must pull the content down so the two stay level.
TEST_F(ToolboxPanelWorld, RemovingCellsAtTheEndOfAScrolledListPullsTheContentDown) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < 14; ++i) {
    // Gives each preset a path of its own, from "/p/a" to "/p/n".
    const std::u16string path = u"/p/" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    ids.push_back(Preset(path.c_str())->GetId());
  }
  ASSERT_NE(Open(), nullptr);
  CWidget* content = pane_->GetContent();
  CWidget* viewport = pane_->GetViewport();
  // The test means something only if the list is taller than the viewport and can be scrolled.
  ASSERT_GT(content->GetHeight(), viewport->GetHeight());
  pane_->ScrollCellIntoView(pane_->FindItemControl(ids.back()), 0);
  EXPECT_EQ(content->GetContentBounds().bottom, viewport->GetHeight());
  // Removes from the end: i = 0 takes ids[13], i = 4 takes ids[9]. Nine presets remain.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(toolbox_->RemoveObject(ids[13 - i], 1), kStatusOk);
  EXPECT_EQ(content->GetContentBounds().bottom, viewport->GetHeight())
      << "no empty space below the list";
  // Goes on from ids[8] down to ids[0], until nothing is left to scroll and the content is back at
  // y 0.
  for (int i = 5; i < 14; ++i) ASSERT_EQ(toolbox_->RemoveObject(ids[13 - i], 1), kStatusOk);
  EXPECT_EQ(pane_->Sections().Count(), 0) << "the last object took its section along";
  EXPECT_EQ(content->GetPosition().y, 0);
  EXPECT_EQ(content->GetHeight(), 0);
}

// Each row: a message, whether it acts while the pane is closed, and what it changes.
TEST_F(ToolboxPanelWorld, TheMessageTableOpenAndClosed) {
  // The swatch and the layer object exist before the opening, so the first row has a cell to lose
  // and the last has a caption to change.
  const uint32_t a = Swatch(0x102030u, u"A");
  auto* layer = Hold(new CKV4ToolboxLayer(12), u"Ground");
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(SwatchCell(a), nullptr);
  // `send` causes the change, `acted` looks at the panel for it, and `closedActs` says whether it
  // must already show while the pane is closed.
  struct Row {
    const char* what;
    bool closedActs;
    std::function<void()> send;
    std::function<bool()> acted;
  };
  // Filled in by the second row's `send`. The lambdas capture it by reference, so `acted` sees the
  // new id.
  uint32_t b = 0;
  const std::vector<Row> rows = {
      {"swatch removed 0xFF00114C", false,
       [&] { ASSERT_EQ(swatches_->RemoveSwatchInfo(a, 0xFFFFFFFFu, 1), kStatusOk); },
       [&] { return SwatchCell(a) == nullptr; }},
      {"swatch added 0xFF00114F", true, [&] { b = Swatch(0x405060u, u"B", 1); },
       [&] { return SwatchCell(b) != nullptr; }},
      {"current layer 0xFF001005", false,
       [&] { (void)pane_->HandleMessage(tb::kMsgCurrentLayerChanged, 0, 1, 0); },
       [&] { return pane_->CurrentLayerItem() != nullptr; }},
      {"object renamed 0xFF00119E", true,
       [&] {
         layer->SetName(gCString(u"Earth"));
         (void)pane_->HandleMessage(tb::kMsgObjectRenamed, 0, layer->GetId(), 0);
       },
       [&] { return TextOf(Cell(layer->GetId())->FindChildById(tb::kItemCaption)) == u"Earth"; }},
  };
  ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
  // First round, with the pane closed. The models change in every case where there is one, but
  // only some rows show in the panel straight away. The removed swatch, for example, still has its
  // cell here.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.send();
    EXPECT_EQ(row.acted(), row.closedActs);
  }
  // The opening catches up with a rebuild.
  ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  // Index 1 is the layer with id 12, the one that has an item. Set after the opening, so the panel
  // has not seen it yet.
  engine_.current = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Second round. The other rows are not sent again, because the opening must have caught up
    // with them. The current layer changed only after the opening, so its message is sent once
    // more.
    if (std::string(row.what).find("current") != std::string::npos)
      (void)pane_->HandleMessage(tb::kMsgCurrentLayerChanged, 0, 1, 0);
    EXPECT_TRUE(row.acted());
  }
}

// The rows that rebuild from the model: a list change, a replaced toolbox, all cells removed.
TEST_F(ToolboxPanelWorld, RebuildingRowsReadTheModelAgain) {
  // Model changes are made without a notice here, so a cell can only appear when a message makes
  // the panel read the model again.
  ASSERT_NE(Open(), nullptr);
  const uint32_t quiet = Swatch(0x112233u, u"Quiet");  // no notice: no cell yet
  EXPECT_EQ(SwatchCell(quiet), nullptr);
  (void)pane_->HandleMessage(tb::kMsgSwatchListChanged, 0, 0, 0);
  EXPECT_EQ(SwatchCell(quiet), nullptr) << "list 0 is not the panel's";
  (void)pane_->HandleMessage(tb::kMsgSwatchListChanged, 0, 1, 0);
  EXPECT_NE(SwatchCell(quiet), nullptr);
  auto* preset = new CKV4ToolboxPreset();
  (void)preset->SetPreset(gCString(u"Pens"), gCString(u"/p/quiet"), nullptr, 0xB2DFA0B0u);
  // Appending to the holder goes past AddObject and its notice, so the open panel doesn't know of
  // the preset until the next message.
  ASSERT_EQ(toolbox_->GetHolder(tbx::kKindPreset, true)->Append(preset), kStatusOk);
  EXPECT_EQ(Cell(preset->GetId()), nullptr);
  (void)pane_->HandleMessage(tb::kMsgToolboxReplaced, 0, 0, 0);
  ASSERT_NE(Cell(preset->GetId()), nullptr);
  (void)pane_->HandleMessage(tb::kMsgObjectRemoved, 0, 0xFFFFFFFFu, 0);
  EXPECT_NE(Cell(preset->GetId()), nullptr) << "the rebuild shows what the toolbox holds";
  // One cell and no more: the rebuild replaced the old cells and did not add to them.
  EXPECT_EQ(pane_->ItemControls().Count(), 1);
  EXPECT_EQ(SectionKinds(), (std::vector<uint32_t>{1, 0}));
}

// The batch message has 0 as its second parameter at the start and 1 at the end. The cells are
// made as each object arrives, and only the painting is put off.
TEST_F(ToolboxPanelWorld, ABatchOfAHundredAdditionsPaintsOnlyAtItsEnd) {
  ASSERT_NE(Open(), nullptr);
  // Paints what the opening left to do, so the frame count taken next is a clean starting point.
  root_->Update();
  const uint32_t frames = root_->GetFrameCount();
  (void)pane_->HandleMessage(tb::kMsgBatch, 0, 0, 0);
  EXPECT_EQ(pane_->InBatch(), 1u);
  for (int i = 0; i < 100; ++i) {
    std::u16string path = u"/p/";
    for (char c : std::to_string(i)) path += static_cast<char16_t>(c);
    (void)Preset(path.c_str());
  }
  EXPECT_EQ(root_->GetFrameCount(), frames) << "nothing painted during the batch";
  // All the cells exist before the batch ends, so other messages can find them in the meantime.
  EXPECT_EQ(pane_->ItemControls().Count(), 100);
  (void)pane_->HandleMessage(tb::kMsgBatch, 0, 1, 0);
  EXPECT_EQ(pane_->InBatch(), 0u);
  EXPECT_GT(root_->GetFrameCount(), frames) << "the end of the batch paints what changed";
}

// A caption begins at 14 points and y 11 and is made smaller only when it is too wide for its
// cell. The layers are added with the pane open, so the fitting is done for a cell added by
// notice.
TEST_F(ToolboxPanelWorld, CaptionsShrinkAtMostSixPointsAndNeverBelowNine) {
  ASSERT_NE(Open(), nullptr);
  const struct {
    const char16_t* name;
    float points;
    int32_t y;
  } cases[] = {{u"Sky", 14.0f, 11},
               {u"A rather long layer name", 0.0f, 0},
               {u"A very very very long layer name that never fits its cell", 9.0f, 15}};
  // Counts up for each case, so no two objects stand for the same layer.
  uint32_t layerId = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(gCString(c.name).ToUtf8().CStr()));
    auto* layer = Hold(new CKV4ToolboxLayer(layerId++), c.name);
    (void)toolbox_;
    auto* caption = dynamic_cast<CTxWidget*>(Cell(layer->GetId())->FindChildById(tb::kItemCaption));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(TextOf(caption), std::u16string(c.name));
    // The zeros in the middle case mean that the exact size isn't fixed. That caption must have
    // shrunk, must not be below 9 points and must fit into the cell's width less 60 pixels.
    if (c.points > 0) {
      EXPECT_FLOAT_EQ(caption->GetPointSize(), c.points);
      EXPECT_EQ(caption->GetPosition().y, c.y);
    } else {
      EXPECT_LT(caption->GetPointSize(), 14.0f);
      EXPECT_GE(caption->GetPointSize(), 9.0f);
      EXPECT_LE(caption->GetWidth(), Cell(layer->GetId())->GetWidth() - 60);
    }
  }
}

TEST_F(ToolboxPanelWorld, PinMarksFollowThePinNotices) {
  auto* first = Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"a.png")));
  auto* second = Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"b.png")));
  ASSERT_NE(Open(), nullptr);
  // The pin image shows frame 0 for an unpinned object and frame 1 for a pinned one. -1 means that
  // the cell has no such image.
  auto frame = [&](CKV4ToolboxObject* o) {
    auto* image = dynamic_cast<CImWidget*>(Cell(o->GetId())->FindChildById(tb::kItemPinImage));
    return image != nullptr ? image->GetFrame() : -1;
  };
  EXPECT_EQ(frame(first), 0);
  ASSERT_EQ(first->PinToWorkbench(), kStatusOk);  // the toolbox sends 0xFF0011A1
  EXPECT_EQ(frame(first), 1);
  // Pinning one object must leave the other cell's mark alone.
  EXPECT_EQ(frame(second), 0);
  ASSERT_EQ(first->UnpinFromWorkbench(), kStatusOk);
  EXPECT_EQ(frame(first), 0);
  // Null stands for every cell.
  second->SetWorkbenchPosition(0);
  // Setting the position sends no notice, so the marks change only with the message below. Its
  // object parameter is 0, and the panel then reads the state of each object.
  first->SetWorkbenchPosition(1);
  (void)pane_->HandleMessage(tb::kMsgObjectPinned, 0, 0, 0);
  EXPECT_EQ(frame(first), 1);
  EXPECT_EQ(frame(second), 1);
  // -1 is the position of an object that isn't pinned.
  first->SetWorkbenchPosition(-1);
  second->SetWorkbenchPosition(-1);
  // The pin button's click toggles through the toolbox.
  auto* pin = dynamic_cast<CKV2Control*>(Cell(second->GetId())->GetAttachment(1));
  // The cell keeps its pin button as attachment 1, apart from the control that takes clicks on the
  // cell itself.
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pane_->OnControlChanged(pin, 0), 0);
  EXPECT_NE(second->GetWorkbenchPosition(), -1);
  EXPECT_EQ(frame(second), 1);
}

// The message carries the layer's index, while the objects hold layer ids. The panel asks the
// engine to translate: index 0 is id 11 and index 1 is id 12.
TEST_F(ToolboxPanelWorld, TheCurrentLayersThumbnailFollowsTheLayerAndTheCanvasSize) {
  auto* ground = Hold(new CKV4ToolboxLayer(11), u"Ground");
  auto* sky = Hold(new CKV4ToolboxLayer(12), u"Sky");
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(pane_->CurrentLayerItem(), nullptr);
  EXPECT_EQ(pane_->CurrentLayerItem()->GetWidget(), Cell(ground->GetId()));
  (void)pane_->HandleMessage(tb::kMsgCurrentLayerChanged, 0, 1, 0);
  // Index 1 leads to id 12, so the mark moves from the ground's cell to the sky's.
  EXPECT_EQ(pane_->CurrentLayerItem()->GetWidget(), Cell(sky->GetId()));
  (void)pane_->HandleMessage(tb::kMsgCurrentLayerChanged, 0, 2, 0);
  EXPECT_EQ(pane_->CurrentLayerItem(), nullptr) << "layer 2 has no item";
  // The thumbnail fits into 30 by 30 and keeps the canvas's proportions. 60 by 30 is halved to 30
  // by 15, and 300 by 600 is scaled by 0.05 to 15 by 30. 20 by 10 already fits and is not
  // enlarged.
  const struct {
    uint32_t w, h;
    int32_t tw, th;
  } sizes[] = {{60, 30, 30, 15}, {20, 10, 20, 10}, {300, 600, 15, 30}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.w);
    CProjectInfo info(s.w, s.h, gCString(u"p"), gCString(), 0);
    (void)pane_->HandleMessage(tb::kMsgNewCanvasSize, 0, Tp(&info), 0);
    // Both layer cells take the new size, not just the current layer's.
    for (CKV4ToolboxObject* o :
         {static_cast<CKV4ToolboxObject*>(ground), static_cast<CKV4ToolboxObject*>(sky)}) {
      CWidget* t = Cell(o->GetId())->FindChildById(tb::kItemThumbnail);
      EXPECT_EQ(t->GetWidth(), s.tw);
      EXPECT_EQ(t->GetHeight(), s.th);
    }
  }
}

// Nine swatches are one more than a grid row holds, so both the wrap to a second row and the place
// of the new-swatch cell after it can be seen.
TEST_F(ToolboxPanelWorld, SwatchesAsNamedRowsOrAGridOfEightWithTheNewSwatchCellLast) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 9; ++i) ids.push_back(Swatch(0x101010u * (i + 1), u"Tone"));
  (void)swatches_->RenameSwatchInfo(ids[1], gCString(u"%%"));
  relay_.mode = 1;
  ASSERT_NE(Open(), nullptr);
  // With false as the second argument GetSection only looks the section up. With true it would
  // create one that is missing.
  CWidget* section = pane_->GetSection(1, false);
  ASSERT_NE(section, nullptr);
  auto* add = dynamic_cast<CKV2Control*>(section->GetAttachment(0));
  ASSERT_NE(add, nullptr);
  // Rows: one pixel apart from y 1, the new-swatch cell after the ninth.
  EXPECT_EQ(SwatchCell(ids[0])->GetPosition().y, 1);
  // A row is 30 high with a gap of 1. The ninth stands at 1 + 8 * 31 = 249 and the new-swatch cell
  // one step lower, at 280.
  EXPECT_EQ(SwatchCell(ids[8])->GetPosition().y, 1 + 8 * 31);
  EXPECT_EQ(add->GetWidget()->GetPosition().y, 1 + 9 * 31);
  EXPECT_EQ(add->GetWidget()->GetId(), tb::kNewSwatchCell);
  EXPECT_EQ(add->GetWidget()->GetOpacity(), 180u);
  CWidget* unnamed = SwatchCell(ids[1])->FindChildById(tb::kSwatchName);
  // "%%" is stored for a swatch without a name. The row shows a placeholder in its place, and
  // fainter.
  EXPECT_EQ(TextOf(unnamed), u"Unnamed");
  EXPECT_EQ(unnamed->GetOpacity(), 80u);
  // The grid: eight to a row, the ninth on a new row at x 4, the new-swatch cell after it.
  relay_.mode = 0;
  (void)pane_->HandleMessage(tb::kMsgSwatchDisplay, 0, 0, 1);
  // Cells are 22 wide from x 4 without gaps: the eighth is at 4 + 7 * 22 = 158, and index 8 begins
  // the second row at y 4 + 22 = 26.
  const struct {
    size_t index;
    int32_t x, y;
  } cells[] = {{0, 4, 4}, {1, 26, 4}, {7, 158, 4}, {8, 4, 26}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.index);
    CWidget* w = SwatchCell(ids[c.index]);
    EXPECT_EQ(w->GetPosition().x, c.x);
    EXPECT_EQ(w->GetPosition().y, c.y);
    EXPECT_EQ(w->GetWidth(), 22);
  }
  // Fetched again, because the switch lays the section out anew and the pointer from before may be
  // stale. It follows the ninth swatch, so it is second in the second row: x 4 + 22 = 26.
  add = dynamic_cast<CKV2Control*>(pane_->GetSection(1, false)->GetAttachment(0));
  EXPECT_EQ(add->GetWidget()->GetPosition().x, 26);
  EXPECT_EQ(add->GetWidget()->GetPosition().y, 26);
  // The layout ends at y 4 + 22 + 22 + 4; the grid, like every section's, one pixel less.
  EXPECT_EQ(pane_->GetSection(1, false)->FindChildById(tb::kSectionGrid)->GetHeight(),
            4 + 22 + 22 + 4 - 1);
  // Removing the last swatch takes the section and its new-swatch cell.
  for (uint32_t id : ids) ASSERT_EQ(swatches_->RemoveSwatchInfo(id, 0xFFFFFFFFu, 1), kStatusOk);
  // The new-swatch cell alone doesn't keep the section alive.
  EXPECT_EQ(pane_->GetSection(1, false), nullptr);
}

// Switched from chips to rows the panel lays itself out as one opened straight into rows: each
// row takes its full height again, not the chip's, and the last row is not cut.
TEST_F(ToolboxPanelWorld, SwitchingFromChipsToRowsLaysOutAsOpeningInRows) {
  // The panel opened straight into rows gives the measurements, and the panel that was switched is
  // compared with them. No coordinate other than the row height is written down here.
  for (uint32_t i = 0; i < 5; ++i) (void)Swatch(0x202020u * (i + 1), u"Tone");
  struct Laid {
    std::vector<std::array<int32_t, 4>> cells;  // left, top, right, bottom
    int32_t grid = 0;
    int32_t content = 0;
  };
  // Reads the cells in list order and puts the new-swatch cell last, so five swatches give six
  // entries.
  const auto see = [this] {
    Laid laid;
    CWidget* section = pane_->GetSection(1, false);
    EXPECT_NE(section, nullptr);
    if (section == nullptr) return laid;
    std::vector<CWidget*> cells;
    for (CKV2Button* c : pane_->SwatchControls()) cells.push_back(c->GetWidget());
    if (auto* add = dynamic_cast<CKV2Control*>(section->GetAttachment(0)))
      cells.push_back(add->GetWidget());
    for (CWidget* w : cells) {
      const IPoint at = w->GetPosition();
      laid.cells.push_back({at.x, at.y, at.x + w->GetWidth(), at.y + w->GetHeight()});
    }
    laid.grid = section->FindChildById(tb::kSectionGrid)->GetHeight();
    laid.content = pane_->GetContent()->GetHeight();
    return laid;
  };
  relay_.mode = 1;
  ASSERT_NE(Open(), nullptr);
  const Laid straight = see();
  ASSERT_EQ(straight.cells.size(), 6u);
  // Guards the measurements themselves: if the straight opening also cut the last row, the two
  // would agree and prove nothing.
  EXPECT_EQ(straight.cells.back()[3] - straight.cells.back()[1], 30) << "the row's height";
  relay_.mode = 0;
  // A new pane, opened as chips, so nothing of the first layout can help the switched one.
  ASSERT_NE(Open(), nullptr);
  relay_.mode = 1;
  (void)pane_->HandleMessage(tb::kMsgSwatchDisplay, 0, 0, 1);
  const Laid switched = see();
  EXPECT_EQ(switched.cells, straight.cells);
  EXPECT_EQ(switched.grid, straight.grid);
  EXPECT_EQ(switched.content, straight.content);
  // And back to chips and rows again: the switch holds both ways.
  relay_.mode = 0;
  (void)pane_->HandleMessage(tb::kMsgSwatchDisplay, 0, 0, 1);
  relay_.mode = 1;
  (void)pane_->HandleMessage(tb::kMsgSwatchDisplay, 0, 0, 1);
  EXPECT_EQ(see().grid, straight.grid);
}

// A swatch name too wide for its row shrinks from 14 points, at most six, and moves down by
// its final size; one that fits keeps 14 points and its place.
TEST_F(ToolboxPanelWorld, LongSwatchNamesShrinkAndMoveDown) {
  // The display mode stays at 0 here. The name widgets exist in the cells and are fitted to size
  // in that mode too.
  const uint32_t shortName = Swatch(0x101010u, u"Ink");
  const uint32_t longName =
      Swatch(0x202020u, u"A swatch with a name far too long for any row of the panel");
  ASSERT_NE(Open(), nullptr);
  auto* fits = dynamic_cast<CTxWidget*>(SwatchCell(shortName)->FindChildById(tb::kSwatchName));
  auto* shrunk = dynamic_cast<CTxWidget*>(SwatchCell(longName)->FindChildById(tb::kSwatchName));
  ASSERT_NE(fits, nullptr);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_FLOAT_EQ(fits->GetPointSize(), 14.0f);
  EXPECT_EQ(fits->GetPosition().y, 5) << "the resource's place";
  EXPECT_FLOAT_EQ(shrunk->GetPointSize(), 9.0f) << "six points at the most";
  // The shrunk name stands 4 pixels lower than the one that fits, at y 9 against 5.
  EXPECT_EQ(shrunk->GetPosition().y, 9);
  EXPECT_EQ(shrunk->GetOpacity(), 170u);
}

// The cases run one after the other on the same swatch, so the order counts: escape must leave the
// "Sea" that enter stored just before. Typing the placeholder text counts as giving no name, so it
// is not stored as a real one.
TEST_F(ToolboxPanelWorld, RenamingASwatchCommitsCancelsAndStoresNoNameAsPercentPercent) {
  const uint32_t id = Swatch(0x336699u, u"Old");
  relay_.mode = 1;  // the field shows over a row only while names are shown
  ASSERT_NE(Open(), nullptr);
  CKV3TextEdit* edit = pane_->GetRenameEdit();
  ASSERT_NE(edit, nullptr);
  CTxEdWidget* field = edit->Field();
  ASSERT_NE(field, nullptr);
  const struct {
    const char* how;
    std::u16string typed;
    uint32_t key;
    std::u16string after;
  } cases[] = {{"enter", u"Sea", 13, u"Sea"},
               {"escape", u"Lake", 27, u"Sea"},
               {"emptied", u"", 13, u"%%"},
               {"placeholder", u"Unnamed", 13, u"%%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The UI manager's request starts it, as the swatch manager's command does.
    (void)pane_->HandleMessage(tb::kMsgSwatchRename, Tp(&relay_), id, 0);
    // The request must come from the UI's command target, here relay_. The field then keeps the
    // swatch's id in its user value 0, which tells the panel which swatch to rename at the end.
    ASSERT_TRUE(edit->GetWidget()->IsVisible());
    EXPECT_EQ(edit->GetWidget()->GetUserData(0), id);
    ASSERT_EQ(field->SetText(gCString(c.typed.c_str()), 1, 0), kStatusOk);
    CWidget* handledBy = nullptr;
    (void)field->HandleKeyDown(handledBy, c.key);
    // The field goes away after both keys; only the stored name tells a commit from a cancel.
    EXPECT_FALSE(edit->GetWidget()->IsVisible());
    EXPECT_EQ(std::u16string(swatches_->GetSwatchInfo(id)->name.Text()), c.after);
  }
  EXPECT_EQ(TextOf(SwatchCell(id)->FindChildById(tb::kSwatchName)), u"Unnamed");
  // A request from anyone else is not the panel's; without names nothing starts.
  (void)pane_->HandleMessage(tb::kMsgSwatchRename, Tp(&engine_), id, 0);
  EXPECT_FALSE(edit->GetWidget()->IsVisible());
  relay_.mode = 0;
  // With names hidden there is no row to put the field over. The call reports success and does
  // nothing, so callers need not check the mode.
  EXPECT_EQ(pane_->StartSwatchRename(id, 1), kStatusOk);
  EXPECT_FALSE(edit->GetWidget()->IsVisible());
}

// A plain click on a swatch picks its colour, and the same click with the Menu key held removes
// the swatch or the object. The number of colours sent to the engine tells the two apart.
TEST_F(ToolboxPanelWorld, ClicksActivateRemovePickAndAdd) {
  const uint32_t orange = Swatch(0xFF8000u, u"Orange");
  const uint32_t white = Swatch(0xFFFFFFu, u"White");
  auto* picker = Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"a.png")));
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ClickWith(pane_->FindSwatchControl(orange), 0), 2);
  ASSERT_EQ(engine_.colours.size(), 1u);
  EXPECT_FLOAT_EQ(engine_.colours[0][0], 1.0f);
  // Channels are sent as fractions of 255: 0xFF8000 becomes 1, 128 / 255 and 0.
  EXPECT_FLOAT_EQ(engine_.colours[0][1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(engine_.colours[0][2], 0.0f);
  EXPECT_EQ(ClickWith(pane_->FindSwatchControl(white), 0), 0) << "white does nothing";
  EXPECT_EQ(engine_.colours.size(), 1u);
  // The swatch must leave both the manager and the panel, and no colour may be picked on the way.
  EXPECT_EQ(ClickWith(pane_->FindSwatchControl(orange), plat::vk::Menu), 2);
  EXPECT_EQ(swatches_->GetSwatchInfo(orange), nullptr);
  EXPECT_EQ(pane_->FindSwatchControl(orange), nullptr);
  // Read before the click, because the picker must not be touched once the toolbox has let go of
  // it.
  const uint32_t pickerId = picker->GetId();
  EXPECT_EQ(ClickWith(pane_->FindItemControl(pickerId), plat::vk::Menu), 0);
  EXPECT_EQ(toolbox_->FindObject(pickerId), nullptr);
  EXPECT_EQ(pane_->FindItemControl(pickerId), nullptr);
  auto* add = dynamic_cast<CKV2Control*>(pane_->GetSection(1, false)->GetAttachment(0));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(pane_->OnControlChanged(add, 0), 0);
  EXPECT_EQ(pane_->OnControlChanged(pane_->FindControl(tb::kAddSwatchButton), 0), 0);
  ASSERT_EQ(host_.commands.size(), 2u);
  EXPECT_EQ(host_.commands[0].id, tb::kCmdAddLocalSwatch);
  // Both ways of adding run a command, but the cell in the section names the pane as the sender
  // and the button in the header sends none.
  EXPECT_EQ(host_.commands[0].sender, pane_.get());
  EXPECT_EQ(host_.commands[1].sender, nullptr);
}

// A menu command carries only the menu's id and the entry, so the panel has to remember which
// object the last right click was on. Each group of commands here therefore follows a right click.
TEST_F(ToolboxPanelWorld, ItemAndSwatchMenusShowTheirEntriesAndActOnTheirObject) {
  auto* layer = Hold(new CKV4ToolboxLayer(12), u"Ground");
  auto* picker = Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"a.png")));
  const uint32_t swatch = Swatch(0x123456u, u"Ink");
  ASSERT_NE(Open(), nullptr);
  // The object menu of a picker: pin ticked once pinned.
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(picker->GetId()), 0), 0);
  EXPECT_EQ(Shown(), (std::vector<ShownEntry>{{"Show in Toolbox", false, false},
                                              {"Remove from Toolbox", false, false}}));
  EXPECT_EQ(pane_->OnPopupCommand(tb::kItemMenu, tb::kEntryPinned), 2);
  EXPECT_NE(picker->GetWorkbenchPosition(), -1);
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(picker->GetId()), 0), 0);
  // The entry list is shared by all objects, so the tick has to be set again from the object's
  // state at each opening.
  EXPECT_TRUE(Shown()[0].checked);
  // Taken first, since the next command removes the picker.
  const uint32_t pickerId = picker->GetId();
  EXPECT_EQ(pane_->OnPopupCommand(tb::kItemMenu, tb::kEntryRemove), 2);
  EXPECT_EQ(toolbox_->FindObject(pickerId), nullptr);
  // The same command again finds its object gone: 2, nothing done.
  EXPECT_EQ(pane_->OnPopupCommand(tb::kItemMenu, tb::kEntryPinned), 2);
  // A layer's menu: the toolbox entries in front, its own after them, added once.
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(layer->GetId()), 0), 0);
  const std::vector<ShownEntry> layerMenu = Shown();
  ASSERT_GE(layerMenu.size(), 2u);
  EXPECT_EQ(layerMenu[0].label, "Show in Toolbox");
  EXPECT_EQ(layerMenu[1].label, "Remove from Toolbox");
  // The layer's own entries work with its index. The object holds id 12, which the engine
  // translates to 1.
  EXPECT_EQ(menus_.GetMenuEntry(tb::kKeySource)->value, 1u) << "the layer's index";
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(layer->GetId()), 0), 0);
  // The second opening gives the same list, so the toolbox entries were not put in front a second
  // time.
  EXPECT_EQ(Shown(), layerMenu);
  // A layer that is gone opens no menu and ends the event.
  engine_.layers.erase(12);
  // Layer 12 was taken out of the engine, but its object is still in the toolbox. The lookup gives
  // -1 and the panel stops there.
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(layer->GetId()), 0), 2);
  // The swatch menu: rename greyed without names, pin ticked while pinned.
  (void)toolbox_->Pin(swatch);
  relay_.mode = 0;
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindSwatchControl(swatch), 0), 2);
  // Only the middle entry is greyed, because renaming needs the names to be shown. The tick on the
  // last one comes from the pin made just before.
  EXPECT_EQ(Shown(), (std::vector<ShownEntry>{{"Remove Swatch", false, false},
                                              {"Rename Swatch", true, false},
                                              {"Show in Toolbox", false, true}}));
  EXPECT_EQ(pane_->OnPopupCommand(tb::kSwatchMenu, tb::kEntryPinned), 2);
  EXPECT_FALSE(toolbox_->IsPinned(swatch));
  EXPECT_EQ(pane_->OnPopupCommand(tb::kSwatchMenu, tb::kEntryDeleteSwatch), 2);
  EXPECT_EQ(swatches_->GetSwatchInfo(swatch), nullptr);
  // The swatch is gone already, so the second delete finds nothing and still answers 2.
  EXPECT_EQ(pane_->OnPopupCommand(tb::kSwatchMenu, tb::kEntryDeleteSwatch), 2) << "gone: 2";
}

// A reference that exists, and the pane side that runs its own entries.
class TbReferences : public ToolboxHost, public ToolboxPanelHost {
 public:
  // Only reference 5 exists. Any other id stands for a reference that was deleted while its
  // toolbox object stayed.
  bool ReferenceExists(uint32_t id) override { return id == 5; }
  // Records the call before it answers, so a call for an unknown reference would show up in the
  // test too.
  bool RunReferenceEntry(uint32_t referenceId, uint32_t entry) override {
    ran.push_back({referenceId, entry});
    return referenceId == 5;
  }
  std::vector<std::vector<uint32_t>> ran;
};

TEST_F(ToolboxPanelWorld, AReferenceMenuPinsAndHandsItsOwnEntriesToTheReference) {
  // One object plays both hosts: the one that knows which references exist and the one that runs
  // their menu entries.
  TbReferences references;
  SetToolboxHost(&references);
  SetToolboxPanelHost(&references);
  auto* gone = Hold(new CKV4ToolboxRef(6), u"Gone");
  auto* photo = Hold(new CKV4ToolboxRef(5), u"Photo");
  ASSERT_NE(Open(), nullptr);
  // A reference the manager no longer has opens no menu.
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(gone->GetId()), 0), 0);
  EXPECT_EQ(menus_.CurrentMenu(), nullptr);
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(photo->GetId()), 0), 0);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown()[0].label, "Show in Toolbox");
  // The entry carries the reference's id, so the receiver knows which reference is meant.
  EXPECT_EQ(menus_.GetMenuEntry(tb::kKeySource)->value, 5u);
  // The panel doesn't know the entry 777, so it passes the number on unchanged with the id of the
  // reference that was right-clicked.
  EXPECT_EQ(pane_->OnPopupCommand(tb::kReferenceMenu, 777u), 2);
  EXPECT_EQ(references.ran, (std::vector<std::vector<uint32_t>>{{5u, 777u}}));
  EXPECT_EQ(pane_->OnPopupCommand(tb::kReferenceMenu, tb::kEntryPinned), 2);
  EXPECT_NE(photo->GetWorkbenchPosition(), -1);
  EXPECT_EQ(references.ran.size(), 1u) << "the pin is the panel's own entry";
  // The hosts are locals of this test and must be unset before they go out of scope.
  SetToolboxPanelHost(nullptr);
  SetToolboxHost(nullptr);
}

// A stencil object's menu: the toolbox entries, a break, then the stencil's own, which the
// stencil runs under its menu id; a stencil that is gone opens no menu.
TEST_F(ToolboxPanelWorld, AStencilMenuRunsTheStencilsOwnEntriesOnIt) {
  // The manager is declared before the stencils that point to it, so it outlives them.
  stenciltest::QuietStencilHost manager;
  stenciltest::OneStencil stencils;
  // The stencil needs its manager before its menu is used, since it runs its own entries.
  stencils.stencil.SetManager(&manager);
  SetToolboxHost(&stencils);
  auto* gone = Hold(new CKV4ToolboxStencil(9), u"Gone");
  auto* leaf = Hold(new CKV4ToolboxStencil(8), u"Leaf");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(gone->GetId()), 0), 0);
  EXPECT_EQ(menus_.CurrentMenu(), nullptr);
  EXPECT_EQ(pane_->OnControlRightClick(pane_->FindItemControl(leaf->GetId()), 0), 0);
  const std::vector<ShownEntry> shown = Shown();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0].label, "Show in Toolbox");
  EXPECT_EQ(shown[1].label, "Remove from Toolbox");
  EXPECT_EQ(menus_.GetMenuEntry(tb::kKeySource)->value, 8u);
  // The state is compared with what it was before, so the test doesn't depend on whether the
  // stencil starts visible.
  const uint32_t before = stencils.stencil.IsVisible();
  EXPECT_EQ(pane_->OnPopupCommand(tb::kStencilMenu, tbx::kItemShowHide), 2);
  EXPECT_NE(stencils.stencil.IsVisible(), before) << "the stencil ran its own entry";
  EXPECT_EQ(pane_->OnPopupCommand(tb::kStencilMenu, tb::kEntryRemove), 2);
  // Removing takes only the leaf's object. The one left is the object whose stencil doesn't exist.
  EXPECT_EQ(toolbox_->GetHolder(tbx::kKindStencil, false)->Objects().Count(), 1);
  SetToolboxHost(nullptr);
}

// The panel as the program draws it from its packed resources.
class ToolboxPanelGolden : public ToolboxPanelWorld {
 public:
  void Fill() {
    // Draws a filled disc as the preset's icon: pixels whose squared distance from (15, 15) is
    // below 140 are blue, a radius of nearly 12, and the rest are transparent.
    CImage icon(30, 30);
    auto* px = reinterpret_cast<uint32_t*>(icon.GetPixels());
    // The stride is in bytes and the pixels are addressed as 32-bit values, so it is divided by 4.
    // Using the width instead would go wrong if rows are padded.
    const int64_t stride = icon.GetStride() / 4;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 30; ++x)
        px[y * stride + x] = (x - 15) * (x - 15) + (y - 15) * (y - 15) < 140 ? 0xFF2F6FB0u : 0u;
    auto* preset = new CKV4ToolboxPreset();
    (void)preset->SetPreset(gCString(u"Pens"), gCString(u"Round Soft"), &icon, 0xB2DFA0B0u);
    (void)Hold(preset);
    (void)Hold(new CKV4ToolboxLayer(11), u"Background");
    (void)Hold(new CKV4ToolboxStencil(7), u"Leaf Stencil");
    (void)Hold(new CKV4ToolboxRef(5), u"Model Photo");
    (void)Hold(new CKV4ToolboxTracing(), u"Trace");
    (void)Hold(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"Sunset")));
    (void)Swatch(0xC02020u, u"Brick");
    (void)Swatch(0x2060C0u, u"%%");
    (void)Swatch(0x30A040u, u"Moss");
  }
  // Needs an open pane, because it takes the first item from the pane's cells. A cell's user value
  // 0 is the id of its object.
  void PinFirstSwatchAndItem() {
    (void)toolbox_->Pin(swatches_->GetList(1)->front()->id);
    (void)toolbox_->FindObject(pane_->ItemControls()[0]->GetWidget()->GetUserData(0))
        ->PinToWorkbench();
  }
};

TEST_F(ToolboxPanelGolden, AllSixKindsWithSwatchesAsRowsAndAsAGrid) {
  Fill();
  relay_.mode = 1;
  ASSERT_NE(Open(), nullptr);
  // Pinned after the opening, so the marks in the picture come from the notices.
  PinFirstSwatchAndItem();
  EXPECT_TRUE(Matches("toolbox-panel-rows.png"));
  relay_.mode = 0;
  (void)pane_->HandleMessage(tb::kMsgSwatchDisplay, 0, 0, 1);
  EXPECT_TRUE(Matches("toolbox-panel-grid.png"));
  // The end of the list: the presets (the first one pinned) and the tracing image.
  pane_->ScrollCellIntoView(pane_->ItemControls()[pane_->ItemControls().Count() - 1], 1);
  pane_->ScrollCellIntoView(pane_->ItemControls()[4], 1);
  EXPECT_TRUE(Matches("toolbox-panel-grid-end.png"));
}

// Opened as chips and switched to rows it draws as the panel opened straight into rows.
TEST_F(ToolboxPanelGolden, RowsAfterChipsDrawAsRowsOpenedStraight) {
  // Compared with the same picture as the rows in the test above, so any difference between
  // switching and opening straight fails here.
  Fill();
  relay_.mode = 0;
  ASSERT_NE(Open(), nullptr);
  PinFirstSwatchAndItem();
  relay_.mode = 1;
  (void)pane_->HandleMessage(tb::kMsgSwatchDisplay, 0, 0, 1);
  EXPECT_TRUE(Matches("toolbox-panel-rows.png"));
}

TEST_F(ToolboxPanelGolden, AFoldedSectionAndTheRenameFieldOverASwatch) {
  Fill();
  relay_.mode = 1;
  ASSERT_NE(Open(), nullptr);
  // Kind 2 is the layers section. Folding it moves the sections below, and the rename field must
  // stand over the swatch's new place.
  pane_->ToggleSection(2, 1);
  ASSERT_EQ(pane_->StartSwatchRename(swatches_->GetList(1)->front()->id, 1), kStatusOk);
  EXPECT_TRUE(Matches("toolbox-panel-folded-rename.png"));
}

// The drop rules, by the pointer's place in the grid; the last rows are the mended divisions.
TEST(ToolboxDropIndexTest, ItemRowsGiveThePlaceAndTheTarget) {
  // `index` is the gap the pointer is at, from 0 to the count, and is where the marker goes.
  // `target` is the item's place once it has been taken out, so it is one less when the item came
  // from above that gap. Below the last of three, started at 0, gives index 3 and target 2.
  const struct {
    const char* what;
    int32_t y, height, count, start;
    int32_t index, target;
  } cases[] = {
      {"top of the first cell", 1, 122, 3, 2, 0, 0},
      {"lower half of the first", 30, 122, 3, 2, 1, 1},
      {"below the last", 200, 122, 3, 0, 3, 2},
      {"its own place", 10, 122, 3, 0, 0, 0},
      {"just after itself", 30, 122, 3, 0, 1, 0},
      {"above the grid", -30, 122, 3, 1, 0, 0},
      {"a 10-pixel grid of 12 cells", 5, 10, 12, 0, 4, 3},
      {"a grid of 12 cells and no height", 0, 0, 12, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only y decides in a single column, so x is the same in all cases. The last cases have fewer
    // pixels than cells, where a height per cell in whole pixels would be 10 / 12 = 0 and could
    // not be divided by.
    const ToolboxDrop d = ToolboxItemDrop({10, c.y}, c.height, c.count, c.start, 3);
    EXPECT_EQ(d.index, c.index);
    EXPECT_EQ(d.target, c.target);
  }
}

TEST(ToolboxDropIndexTest, SwatchListAndGridDrops) {
  // Rows of 31 pixels.
  EXPECT_EQ(ToolboxSwatchListDrop({5, 40}, 93, 3, 0, 3).index, 1);
  // With three rows the largest index is 2, however far below the list the pointer is.
  EXPECT_EQ(ToolboxSwatchListDrop({5, 500}, 93, 3, 0, 3).index, 2) << "clamped to the last";
  // The grid of a 224-pixel section: cells of 27; beyond the last swatch lands last.
  EXPECT_EQ(ToolboxSwatchGridCell(224), 27);
  // x 200 lies in the eighth column, but there are only three swatches, so the index is held at 3.
  // Swatch 0 leaves its place in front, which makes the target 2.
  const ToolboxDrop beyond = ToolboxSwatchGridDrop({200, 5}, 27, 60, 3, 0, 3);
  EXPECT_EQ(beyond.index, 3);
  EXPECT_EQ(beyond.target, 2) << "the end of the list, before the new-swatch cell";
  // x 30 is past the first cell of 27, so the index is 1. The swatch comes from place 5, behind
  // the gap, so nothing shifts and the target is 1 as well.
  const ToolboxDrop second = ToolboxSwatchGridDrop({30, 5}, 27, 60, 9, 5, 3);
  EXPECT_EQ(second.index, 1);
  EXPECT_EQ(second.target, 1);
  EXPECT_EQ(ToolboxSwatchGridDrop({5, 30}, 27, 60, 9, 0, 3).index, 8) << "second row, first column";
  EXPECT_EQ(ToolboxSwatchGridDrop({30, 30}, 27, 60, 9, 0, 3).index, 9) << "past the last: the end";
  // A section 12 pixels wide: the cell is taken as 1, never 0 or below.
  EXPECT_EQ(ToolboxSwatchGridCell(12), 1);
  EXPECT_EQ(ToolboxSwatchGridCell(4), 1);
  // With cells of one pixel the column worked out from x would be large for the width, so the
  // index has to stay within 0 and the count.
  const ToolboxDrop narrow = ToolboxSwatchGridDrop({3, 2}, ToolboxSwatchGridCell(12), 30, 4, 0, 3);
  EXPECT_GE(narrow.index, 0);
  EXPECT_LE(narrow.index, 4);
}

// A real press moved 4 pixels is a click (the swatch's colour is picked); 5 pixels start a drag
// (nothing picked), which dropped on its own place moves nothing.
TEST_F(ToolboxPanelWorld, FourPixelsAreAClickAndFiveStartADrag) {
  // The swatches are told apart by whether a colour was picked, and the list's order must be the
  // same after each press.
  const uint32_t red = Swatch(0xFF0000u, u"Red");
  (void)Swatch(0x00FF00u, u"Green");
  ASSERT_NE(Open(), nullptr);
  const IPoint at = RootPointOf(SwatchCell(red));
  // `picked` is the running total: the first and third cases add one, the drags add none. (4, 4)
  // is still a click although its straight distance is more than 5, so each axis is measured by
  // itself.
  const struct {
    int32_t dx, dy;
    size_t picked;
  } cases[] = {{4, 4, 1}, {0, 5, 1}, {-4, 0, 2}, {5, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx * 100 + c.dy);
    HeldPress(at, 20, [&](int tick) {
      // The pointer moves while the button is held, well before the release at tick 20.
      if (tick == 3) PointAt(at.x + c.dx, at.y + c.dy);
    });
    EXPECT_EQ(engine_.colours.size(), c.picked);
    EXPECT_EQ((*swatches_->GetList(1))[0]->id, red);
    // A cell that was dragged must be fully opaque again after the drop.
    EXPECT_EQ(SwatchCell(red)->GetOpacity(), 255u);
  }
}

// A drag held above the list scrolls it by steps that grow with the time held there.
TEST_F(ToolboxPanelWorld, ADragHeldAboveTheListScrollsFasterTheLongerItStays) {
  // Thirty presets make the list long enough to keep scrolling for the whole press.
  std::vector<uint32_t> ids;
  for (int i = 0; i < 30; ++i) {
    std::u16string path = u"/p/";
    for (char c : std::to_string(i)) path += static_cast<char16_t>(c);
    ids.push_back(Preset(path.c_str())->GetId());
  }
  ASSERT_NE(Open(), nullptr);
  CWidget* content = pane_->GetContent();
  // Scrolled to the end, so there is room to scroll back up. The press point is worked out after
  // this, since scrolling moves the cell.
  pane_->ScrollCellIntoView(pane_->FindItemControl(ids.back()), 0);
  const IPoint from = RootPointOf(Cell(ids.back()));
  IPoint above{0, 0};
  pane_->GetViewport()->LocalToRoot(above);
  std::vector<int32_t> steps;
  int32_t last = content->GetPosition().y;
  HeldPress(from, 200, [&](int tick) {
    // Ten pixels are past the limit of a click, so this starts the drag while the pointer is still
    // inside the list.
    if (tick == 2) PointAt(from.x, from.y - 10);  // the drag starts in place
    if (tick == 4) PointAt(from.x, above.y - 20);
    if (tick > 4) {
      const int32_t y = content->GetPosition().y;
      // Ticks that did not scroll are left out, so the list holds only real steps. They are
      // positive because the content moves down as the list goes back to its start.
      if (y != last) steps.push_back(y - last);
      last = y;
    }
  });
  ASSERT_GE(steps.size(), 20u);
  EXPECT_EQ(steps.front(), 1);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[i - 1]) << i;
  EXPECT_GE(steps.back(), 2) << "the steps grew";
  // The steps level off, so a long hold doesn't make the list jump.
  EXPECT_LE(steps.back(), 6);
}

// The third preset dragged onto the first one's upper half lands first; while it is held its
// picture follows the pointer and the marker shows where it would land.
TEST_F(ToolboxPanelGolden, ADraggedItemShowsItsPictureAndTheMarker) {
  Fill();
  auto* second = Preset(u"Second");
  auto* third = Preset(u"Third");
  ASSERT_NE(Open(), nullptr);
  CKV4ToolboxObjectHolder* holder = toolbox_->GetHolder(tbx::kKindPreset, false);
  // One preset comes from Fill and two are added here, so the order after the drop can be checked
  // for the whole holder.
  ASSERT_EQ(holder->Objects().Count(), 3);
  CKV4ToolboxObject* first = holder->Objects()[0];
  pane_->ScrollCellIntoView(pane_->FindItemControl(third->GetId()), 1);
  // Both points are taken after the scrolling, which moves the cells. The first preset's cell may
  // lie outside the view and still has a place to aim at.
  const IPoint from = RootPointOf(Cell(third->GetId()));
  const IPoint to = RootPointOf(Cell(first->GetId()));
  // Counted before the press, to see what the drag adds and whether it is all taken away again.
  const int32_t children = pane_->GetContentWidget()->GetChildCount();
  bool shot = false;
  int32_t during = 0;
  HeldPress(from, 40, [&](int tick) {
    // Moves in ten equal parts: tick 2 is still at the start and tick 12 is at the end, 12 pixels
    // above the middle of the first cell and so in its upper half.
    if (tick >= 2 && tick <= 12) PointAt(from.x, from.y + (to.y - 12 - from.y) * (tick - 2) / 10);
    // The pointer has been still since tick 12 and the button is up only at tick 40, so the
    // picture is taken in a settled state.
    if (tick == 20) {
      shot = Matches("toolbox-panel-drag.png");
      during = pane_->GetContentWidget()->GetChildCount();
    }
  });
  EXPECT_TRUE(shot);
  // The other two keep their order and move down by one place.
  EXPECT_EQ(holder->Objects()[0], third);
  EXPECT_EQ(holder->Objects()[1], first);
  EXPECT_EQ(holder->Objects()[2], second);
  EXPECT_EQ(Cell(third->GetId())->GetOpacity(), 255u);
  EXPECT_EQ(during, children + 2) << "the picture and the marker while it is held";
  EXPECT_EQ(pane_->GetContentWidget()->GetChildCount(), children) << "both gone with the release";
}

// Held above the list, the steps grow every 100 ms from 1 to 6 and stay there; back inside the
// list the speed starts again.
TEST(ToolboxDropIndexTest, AutoscrollStepsGrowFromOneToSixAndResetInside) {
  // The helper takes the time as a parameter, so no clock has to run. The second argument says
  // whether the pointer is held outside the list.
  ToolboxAutoscroll scroll;
  std::vector<int32_t> steps;
  // Calls come 101 ms apart, just over the 100 ms between two increases. There are 30 of them,
  // enough to reach the limit.
  for (uint32_t t = 50; t <= 3050; t += 101) steps.push_back(scroll.Step(t, true));
  EXPECT_EQ(steps.front(), 1);
  EXPECT_EQ(steps[3], 1) << "speed 0.4 still rounds to 1";
  EXPECT_EQ(steps[4], 2) << "speed 0.6 rounds to 2";
  EXPECT_EQ(steps.back(), 6);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[i - 1]);
  // The step is the rounded speed and one more, so the highest speed of 5 gives the largest step
  // of 6.
  EXPECT_FLOAT_EQ(scroll.speed, 5.0f);
  // Moves within 100 ms keep the speed.
  EXPECT_EQ(scroll.Step(3060, true), 6);
  // Inside the list the step is 0, which means no scrolling, and the speed is forgotten. The next
  // call outside therefore begins at 1 again, although only 10 ms have passed.
  EXPECT_EQ(scroll.Step(3070, false), 0);
  EXPECT_EQ(scroll.Step(3080, true), 1);
}

}  // namespace
}  // namespace toolboxpaneltest
