// The menu bar pop-up: the zoom typed in its editor, the zoom buttons at the limits, undo and
// redo, the titles laid out edge to edge, the grey-tint rule and its clicks.
#include "PodWorld.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/pods/CKV3PodMenuBar.h"

namespace {

using podtest::PodWorld;

// The bar under test gets its widget trees from code here, under the ids it looks up, so the pixel
// positions and colours expected below follow from numbers in this file. The pooled title list
// must exist before the bar is created, because each entry becomes a title control under the
// entry's own id. Tests then drive the bar by direct calls, key events or messages, and read the
// outcome from the widgets, the fake engine and the fake host. Engine state meant to be seen at
// creation has to be set before MakeBar.
CWidget* Box(CWidget* widget, uint32_t id, int32_t w, int32_t h, uint32_t colour = 0xFF505A6Au) {
  widget->SetId(id);
  (void)widget->SetSize(w, h, 0);
  widget->SetVisible(1, 0);
  widget->SetEventMask(0x50, 0);
  // Plain CWidget groups carry no colour, so the cast fails for them and the colour argument is
  // dropped.
  if (auto* coloured = dynamic_cast<CCoWidget*>(widget)) (void)coloured->SetColour(colour, 0);
  return widget;
}

// The bar's trees made here: a 30-pixel-high content with its handle, titles of a label, a zoom
// group and the seven buttons, each 30 x 30.
class CodeMenuBar : public CKV3PodMenuBar {
 protected:
  // Builds a fresh tree on each call, so one title id can serve every entry of the list. Ids
  // without a tree here give null.
  CWidget* LoadWidget(uint32_t id) override {
    switch (id) {
      case pod_id::kMenuBarPane: {
        CWidget* content = Box(new CCoWidget(), id, 900, 30, 0xFF303848u);
        (void)content->AddChild(Box(new CCoWidget(), 109147u, 16, 30), 0);
        return content;
      }
      case 109105u: {
        CWidget* title = Box(new CCoWidget(), id, 10, 30);
        auto* label = new CTxWidget();
        label->SetSizeToText(1);
        (void)label->SetPointSize(12.0f, 0, 0);
        Box(label, 109106u, 10, 16);
        // Box has just set the mask to 0x50, so clearing it has to come afterwards.
        label->SetEventMask(0, 0);
        (void)label->SetPosition(10, 7, 0);
        (void)title->AddChild(label, 0);
        return title;
      }
      case 109110u: {
        CWidget* group = Box(new CWidget(), id, 150, 30);
        (void)group->AddChild(Box(new CCoWidget(), 109113u, 30, 30), 0);
        // The group's 150 pixels divide into 30 for the out button, 90 for this display and 30 for
        // the in button at x 120. The text and the editor are children of the group, not of the
        // display, so their x of 50 and 40 are measured from the group's left edge.
        CWidget* display = Box(new CWidget(), 109114u, 90, 30);
        (void)display->SetX(30, 0);
        (void)group->AddChild(display, 0);
        CWidget* in = Box(new CCoWidget(), 109115u, 30, 30);
        (void)in->SetX(120, 0);
        (void)group->AddChild(in, 0);
        auto* text = new CTxWidget();
        text->SetSizeToText(1);
        Box(text, 109116u, 40, 16)->SetEventMask(0, 0);
        (void)text->SetPosition(50, 7, 0);
        (void)group->AddChild(text, 0);
        auto* editor = new CTxEdWidget();
        Box(editor, 109117u, 70, 20);
        (void)editor->SetPosition(40, 5, 0);
        (void)group->AddChild(editor, 0);
        return group;
      }
      default:
        break;
    }
    if (id >= 109120u && id <= 109126u) {
      CWidget* button = Box(new CCoWidget(), id, 30, 30);
      // The undo and redo marks are numbered 20 above their buttons, 109140 and 109141; the
      // history test reads their opacity.
      if (id == 109120u || id == 109121u)
        (void)button->AddChild(Box(new CCoWidget(), id + 20, 20, 20, 0xFFFFFFFFu), 0);
      // The mark is given a child on purpose: the layout test expects the bar to have removed it.
      if (id == 109126u) {
        CWidget* mark = Box(new CCoWidget(), 109146u, 20, 20);
        (void)mark->AddChild(Box(new CWidget(), 109112u, 4, 4), 0);
        (void)button->AddChild(mark, 0);
      }
      return button;
    }
    return nullptr;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

class MenuBar : public PodWorld {
 protected:
  void SetUp() override {
    PodWorld::SetUp();
    auto* titles = new CTextList();
    titles->SetId(pod_id::kMenuTitles);
    ASSERT_EQ(titles->AddEntry(gCString(u"File"), 0xB2DFA1F7u), 0u);
    ASSERT_EQ(titles->AddEntry(gCString(u">Edit"), 0xB2DFA1F8u), 0u);
    ASSERT_EQ(pools_[0].Add(titles), 0u);
    container_->SetVisible(1, 0);
  }
  void TearDown() override {
    // The bar goes first, while the world it was created in still stands. Left to the fixture's
    // destructor, it would outlive the base TearDown.
    bar_.reset();
    PodWorld::TearDown();
  }
  // Kept out of SetUp so that a test can prepare the engine before the bar reads it.
  void MakeBar() {
    bar_ = std::make_unique<CodeMenuBar>();
    ASSERT_EQ(bar_->Create(nullptr, container_, 0), 0u);
  }
  // Null when the bar has no control of that id, so a test that is unsure must check before using
  // the result.
  CWidget* Item(uint32_t id) {
    CKV2Control* control = bar_->FindControl(id);
    return control != nullptr ? control->GetWidget() : nullptr;
  }
  gCString ZoomText() {
    gCString text;
    dynamic_cast<CTxWidget*>(Item(109110u)->FindChildById(109116u))->GetText(text);
    return text;
  }
  // Types a zoom into the editor and ends it with the key.
  void TypeZoom(const char16_t* text, uint32_t key) {
    ASSERT_EQ(bar_->OpenZoomEditor(), 0u);
    ASSERT_TRUE(bar_->IsEditingZoom());
    // The text is put in whole; only the ending key passes through the editor's key handling.
    ASSERT_EQ(bar_->GetZoomEditor()->SetText(gCString(text), 1, 0), 0u);
    CWidget* handledBy = nullptr;
    (void)bar_->GetZoomEditor()->HandleKeyDown(handledBy, key);
  }
  std::unique_ptr<CodeMenuBar> bar_;
};

TEST_F(MenuBar, AZoomTypedInTheEditorIsAppliedHeldToItsRange) {
  MakeBar();
  struct Case {
    const char16_t* text;
    uint32_t key;
    float zoom;  // what the engine holds after
    bool applied;
  };
  // The rows share one bar and one engine, so a row that applies nothing expects the zoom left by
  // the row before. 1000 would be 10.0 and is held to 8.0; 2 would be 0.02 and is raised to 0.05,
  // which then survives "abc" and Escape. Enter (13) and Tab (9) both apply.
  const Case cases[] = {
      {u"250", 13, 2.5f, true},    {u"1000", 13, 8.0f, true},
      {u"2", 9, 0.05f, true},      {u"abc", 13, 0.05f, false},  // no number: nothing applied
      {u"120", 27, 0.05f, false},                               // Escape: nothing applied
      {u"37.5", 13, 0.375f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // Cleared per row, so the count below covers this edit alone.
    engine_.heard.clear();
    TypeZoom(c.text, c.key);
    EXPECT_FALSE(bar_->IsEditingZoom());
    EXPECT_EQ(bar_->GetZoomEditor()->IsVisible(), 0u);
    EXPECT_FLOAT_EQ(engine_.zoom, c.zoom);
    // Applied: the view change is bracketed, begun (0) and ended (1).
    EXPECT_EQ(engine_.Count(pod_msg::kViewChange), c.applied ? 2 : 0);
  }
}

TEST_F(MenuBar, KeysTypedAtTheWindowReachTheOpenEditor) {
  MakeBar();
  ASSERT_EQ(bar_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_EQ(bar_->OpenZoomEditor(), 0u);
  // The keys go to the root widget rather than the editor, so this also proves that the open
  // editor has the keyboard.
  for (uint32_t key : {uint32_t{'3'}, uint32_t{'0'}, uint32_t{'0'}}) {
    CWidget* handledBy = nullptr;
    (void)root_->HandleKeyDown(handledBy, key);
  }
  gCString typed;
  bar_->GetZoomEditor()->GetText(typed);
  EXPECT_EQ(typed, gCString(u"300"));  // the selected "100" was replaced
  CWidget* handledBy = nullptr;
  (void)root_->HandleKeyDown(handledBy, 13);
  EXPECT_FALSE(bar_->IsEditingZoom());
  EXPECT_FLOAT_EQ(engine_.zoom, 3.0f);
}

TEST_F(MenuBar, ThePercentageShowsAndTheButtonsStopAtTheLimits) {
  MakeBar();
  struct Case {
    float zoom;
    const char16_t* text;
    uint32_t inEnabled, outEnabled;
  };
  // 0.125 is 12.5 percent and rounds up to 13. A zoom of 9.0 is past the limit yet is shown as it
  // is, with the in button still off. The rows after a limit also show that a disabled button is
  // enabled again.
  const Case cases[] = {{1.0f, u"100%", 1, 1},
                        {8.0f, u"800%", 0, 1},
                        {0.05f, u"5%", 1, 0},
                        {0.125f, u"13%", 1, 1},
                        {9.0f, u"900%", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    ASSERT_EQ(bar_->RefreshZoom(0, c.zoom), 0u);
    EXPECT_EQ(ZoomText(), gCString(c.text));
    EXPECT_EQ(bar_->FindControl(109115u)->IsEnabled(), c.inEnabled);
    EXPECT_EQ(bar_->FindControl(109113u)->IsEnabled(), c.outEnabled);
  }
  // A zoom change from the engine is shown.
  float told = 2.0f;
  (void)bar_->HandleMessage(pod_msg::kZoom, 0, reinterpret_cast<uintptr_t>(&told), 1);
  EXPECT_EQ(ZoomText(), gCString(u"200%"));
}

TEST_F(MenuBar, WithoutHistoryUndoIsDimmedAndCannotBePressed) {
  engine_.canUndo = 0;
  engine_.canRedo = 1;
  MakeBar();
  EXPECT_EQ(bar_->FindControl(109120u)->IsEnabled(), 0u);
  EXPECT_EQ(Item(109120u)->FindChildById(109140u)->GetOpacity(), 48u);
  EXPECT_EQ(bar_->FindControl(109121u)->IsEnabled(), 1u);
  EXPECT_EQ(Item(109121u)->FindChildById(109141u)->GetOpacity(), 150u);
  // The notice carries no value, so the bar has to ask the engine again to learn of the change.
  engine_.canUndo = 1;
  (void)bar_->HandleMessage(pod_msg::kUndoChanged, 0, 0, 1);
  EXPECT_EQ(bar_->FindControl(109120u)->IsEnabled(), 1u);
  EXPECT_EQ(Item(109120u)->FindChildById(109140u)->GetOpacity(), 150u);
}

TEST_F(MenuBar, TitlesStandEdgeToEdgeTwentyPixelsWiderThanTheirText) {
  MakeBar();
  CWidget* file = Item(0xB2DFA1F7u);
  CWidget* edit = Item(0xB2DFA1F8u);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(edit, nullptr);
  auto* fileLabel = dynamic_cast<CTxWidget*>(file->FindChildById(109106u));
  auto* editLabel = dynamic_cast<CTxWidget*>(edit->FindChildById(109106u));
  gCString text;
  editLabel->GetText(text);
  EXPECT_EQ(text, gCString(u"Edit"));  // its first ">" removed
  EXPECT_GT(fileLabel->GetWidth(), 0);
  // The label starts 10 pixels in, which leaves the same margin on its right.
  EXPECT_EQ(file->GetWidth(), fileLabel->GetWidth() + 20);
  EXPECT_EQ(edit->GetWidth(), editLabel->GetWidth() + 20);
  // Handle, titles, zoom group, then the buttons, each where the one before it ends.
  EXPECT_EQ(Item(109147u)->GetPosition().x, 0);
  EXPECT_EQ(file->GetPosition().x, 16);
  EXPECT_EQ(edit->GetPosition().x, 16 + file->GetWidth());
  // 16 is the handle's width.
  const int32_t group = 16 + file->GetWidth() + edit->GetWidth();
  EXPECT_EQ(Item(109110u)->GetPosition().x, group);
  for (uint32_t id = 109120u; id <= 109126u; ++id)
    EXPECT_EQ(Item(id)->GetPosition().x, group + 150 + static_cast<int32_t>(id - 109120u) * 30)
        << id;
  // The zoom buttons keep their places inside the group; the pane is as wide as the row.
  EXPECT_EQ(Item(109115u)->GetPosition().x, 120);
  // The row's own width replaces the 900 the content was made with.
  EXPECT_EQ(bar_->GetRootWidget()->GetWidth(), group + 150 + 7 * 30);
  // The close button's mark loses its child.
  EXPECT_EQ(Item(109126u)->FindChildById(109146u)->FindChildById(109112u), nullptr);
}

TEST_F(MenuBar, AGreyOrDarkTintMakesTheButtonsLightGrey) {
  MakeBar();
  struct Case {
    uint32_t tint;
    uint32_t shown;
    uint32_t blend;
  };
  // 0xFF200808 has clear saturation, its channels being 32, 8 and 8, so darkness alone turns it
  // grey. The coloured rows come after the grey ones and so also check that the blend mode returns
  // from 5 to 27.
  const Case cases[] = {{0xFF808080u, 0xFFD0D0D0u, 5},   // no saturation
                        {0xFF200808u, 0xFFD0D0D0u, 5},   // too dark
                        {0xFFD3FF4Cu, 0xFFD3FF4Cu, 27},  // the default tint
                        {0xFF3060C0u, 0xFF3060C0u, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tint);
    ASSERT_EQ(bar_->SetColour(c.tint, 0), 0u);
    for (uint32_t id : {109113u, 109115u, 0xB2DFA1F7u, 109120u, 109122u, 109124u, 109125u}) {
      auto* widget = dynamic_cast<CCoWidget*>(Item(id));
      uint32_t colour = 0;
      EXPECT_EQ(widget->GetColour(colour), c.shown) << id;
      EXPECT_EQ(widget->GetBlendMode(), c.blend) << id;
    }
    // The handle and the close mark always take the tint itself.
    uint32_t handle = 0;
    EXPECT_EQ(dynamic_cast<CCoWidget*>(Item(109147u))->GetColour(handle), c.tint);
  }
}

TEST_F(MenuBar, ClicksOpenTheEditorCloseTheProgramAndCloseADockedBar) {
  MakeBar();
  ASSERT_EQ(bar_->Open(0, 1, 0, nullptr), 0u);
  IPoint at{};
  // A click message carries the control's address first and the address of the point second.
  auto click = [&](uint32_t id) {
    return bar_->HandleMessage(control_msg::kClick,
                               reinterpret_cast<uintptr_t>(bar_->FindControl(id)),
                               reinterpret_cast<uintptr_t>(&at), 1);
  };
  // Set without a notice, so the 150 in the editor must have been read from the engine when the
  // click opened it.
  engine_.zoom = 1.5f;
  (void)click(109114u);
  ASSERT_TRUE(bar_->IsEditingZoom());
  gCString text;
  bar_->GetZoomEditor()->GetText(text);
  EXPECT_EQ(text, gCString(u"150"));
  bar_->EndZoomEdit(false);
  (void)click(109126u);
  // The whole list is compared, so the click on the zoom display must have sent no command.
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{pod_cmd::kCloseApplication}));
  // Closing the program leaves the bar showing; the click on the handle is what hides it.
  EXPECT_EQ(bar_->GetTransformWidget()->IsVisible(), 1u);
  (void)click(109147u);
  EXPECT_EQ(bar_->GetTransformWidget()->IsVisible(), 0u);
}

}  // namespace
