// The scroll bar, slider, popup list, type control and tab strip built over the program's own
// packed trees and skins, as panes will build them; and the tab strip's icon mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTrees.h"
#include "PackedWorld.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/WidgetFactory.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV3TypeControl.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace program_trees {

// Builds five controls over the trees and skins in the packed resource file and checks their
// parts, sizes, drawn pixels and values. A test loads a tree into the window with Load, hands a
// control to Own and calls Attach with the control's record or list id. Lists and icons of the
// test's own go into the pools first, so that Attach can find them by id. Pixels are read back
// with Shown, which draws the window anew each time, and a golden picture shows all five together.
constexpr uint32_t kTabList = 150891;
constexpr uint32_t kTabIcons = 150892;
constexpr uint32_t kShortIcons = 150893;

// Makes one solid 16 by 16 frame for each colour and puts the list into the first pool. Frames and
// list are handed on and not deleted here; the returned pointer is only for looking at.
gCImageList* PoolIcons(CResourcePool* pools, uint32_t id, std::vector<uint32_t> colours) {
  auto* icons = new gCImageList();
  icons->SetId(id);
  for (uint32_t c : colours) {
    auto* frame = new CImage(16, 16);
    FillImage(*frame, c);
    EXPECT_EQ(icons->AddImage(frame), 0u);
  }
  EXPECT_EQ(pools[0].Add(icons), 0u);
  return icons;
}

class ProgramTrees : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    // The base set-up has normally registered this kind already; the lookup keeps it from being
    // registered twice.
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    rowfake::PoolTextList(pools_, kTabList, {{u"Brush", 11}, {u"Paper", 12}, {u"Canvas", 13}});
    PoolIcons(pools_, kTabIcons, {0xFFC03030u, 0xFF30A030u, 0xFF3040C0u});
    // One frame for three tabs, for the case where the icon list runs out.
    PoolIcons(pools_, kShortIcons, {0xFFC03030u});
    SetControlMenuShower(&menus_);
  }
  // Controls go before the base takes the window down, since each holds a pointer to a widget in
  // it.
  void TearDown() override {
    SetControlMenuShower(nullptr);
    controls_.clear();
    PackedControlResources::TearDown();
  }
  // The packed tree of that id and kind, placed in the window.
  template <typename W = CWidget>
  W* Load(uint32_t id, int32_t x, int32_t y) {
    W* widget = W::Create(id, nullptr, nullptr);
    // Creation fails when there is no such tree or its root isn't of the type asked for; the null
    // returned lets the caller stop the test.
    EXPECT_NE(widget, nullptr) << id;
    if (widget == nullptr) return nullptr;
    EXPECT_EQ(root_->AddChild(widget, 0), 0u);
    EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
    return widget;
  }
  // Strings of the test's own over the packed file, which setting them took away.
  void Strings(const std::string& source) {
    UseStrings(source);
    // Read back after UseStrings, so that the new strings stay in the set while the packed file
    // and its index are put in again. Without them trees and skins could no longer be loaded.
    AppResourceSet set = GetAppResources();
    set.systemFile = &file_;
    set.systemIndex = &index_;
    SetAppResources(&set);
  }
  // The window's pixel as drawn now.
  uint32_t Shown(int32_t x, int32_t y) {
    // The whole window is marked and drawn again, so the pixel shows the controls' present state
    // and not an earlier drawing.
    root_->Invalidate(0);
    EXPECT_EQ(root_->RenderInvalidArea(), 0u);
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return 0;
    // The stride of this view counts pixels, so no division is needed.
    return view.pixels[y * view.stride + x];
  }
  template <typename C>
  C* Own(std::unique_ptr<C> control, CWidget* widget, uint32_t id) {
    control->SetWidget(widget);
    control->SetOwner(&owner_);
    control->SetControlId(id);
    // Taken before the move, which empties the pointer; it stays valid until controls_ is cleared.
    C* raw = control.get();
    controls_.push_back(std::move(control));
    return raw;
  }
  // Loads the strip at (20, 300) with the three pooled entries as tabs. An image list id that
  // names no list gives tabs with text. The result is null if the tree couldn't be loaded.
  CKV4TabControl* MakeTabs(uint32_t images, int32_t width = 240) {
    auto* strip = Load<CCoWidget>(150810, 20, 300);
    if (strip == nullptr) return nullptr;
    EXPECT_EQ(strip->SetWidth(width, 0), 0u);
    CKV4TabControl* tabs = Own(std::make_unique<CKV4TabControl>(), strip, 150810);
    CKV4TabControlData data;
    data.textListId = kTabList;
    data.imageListId = images;
    EXPECT_EQ(tabs->Attach(&data), 0u);
    return tabs;
  }
  float Read(CKV2Control* c) {
    // A start value that is no index, so a message left unanswered shows up.
    float v = -7.0f;
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 0), 0);
    return v;
  }
  void Set(CKV2Control* c, float v) {
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 1), 0);
  }

  rowfake::RecordingMenus menus_;
  std::vector<std::unique_ptr<CKV2Control>> controls_;
};

TEST_F(ProgramTrees, TheScrollBarGetsItsArrowsSkinsAndThumb) {
  CWidget* view = AddWidget(root_, 9100, 20, 20, 200, 100);
  // The content is four times as high as its view, which gives the thumb a quarter of the track.
  CWidget* content = AddWidget(view, 9101, 0, 0, 200, 400);
  CWidget* bar = Load<CCoWidget>(130480, 230, 20);
  ASSERT_NE(bar, nullptr);
  CKV3ScrollBar* scroll = Own(std::make_unique<CKV3ScrollBar>(), bar, 130480);
  CKV3ScrollBarConstruction record;
  record.view = view;
  record.content = content;
  ASSERT_EQ(scroll->Attach(&record), 0u);
  // Both glyphs went into their holders, each with its arrow mark drawn from its image.
  for (const uint32_t holder : {130455u, 130457u}) {
    CWidget* h = bar->FindChildById(holder);
    ASSERT_NE(h, nullptr) << holder;
    ASSERT_EQ(h->GetChildCount(), 1) << holder;
    // The holder's only child is the glyph, and the glyph's first child is the mark.
    auto* mark = dynamic_cast<CImWidget*>(h->GetChild(0)->GetChild(0));
    ASSERT_NE(mark, nullptr) << holder;
    EXPECT_EQ(mark->GetImage()->GetWidth(), 8) << holder;
  }
  auto* track = dynamic_cast<CImWidget*>(bar->FindChildById(CKV3ScrollBar::kTrackId));
  auto* thumb = dynamic_cast<CImWidget*>(track->FindChildById(CKV3ScrollBar::kThumbId));
  ASSERT_NE(thumb, nullptr);
  // The track fills the bar between the arrows; the thumb is the view's quarter of it.
  EXPECT_EQ(track->GetPosition().y, 16);
  EXPECT_EQ(track->GetHeight(), 168);
  // 168 * 100 / 400 is 42 pixels.
  EXPECT_EQ(thumb->GetHeight(), 168 * 100 / 400);
  EXPECT_EQ(thumb->IsVisible(), 1u);
  // Both skins went in: the groove and the thumb's face cover the bar's own colour, apart.
  root_->SetReady();
  // The bar stands at (230, 20) and its track starts 16 lower, at y 36. With a thumb of 42 pixels
  // at the top, 20 down is on the thumb and 120 down is on the bare groove.
  const uint32_t groove = Shown(238, 36 + 120), face = Shown(238, 36 + 20);
  EXPECT_NE(groove, 0xFFB4B8BEu);
  EXPECT_NE(face, 0xFFB4B8BEu);
  EXPECT_NE(groove, face);
  scroll->ScrollBy(false, 60);
  // Scrolling down by 60 moves the content up by as much, while the thumb moves down.
  EXPECT_EQ(content->GetPosition().y, -60);
  EXPECT_GT(thumb->GetPosition().y, 0);
}

TEST_F(ProgramTrees, TheSliderRowHasEveryPartAndItsSkins) {
  CWidget* row = Load(150320, 20, 20);
  ASSERT_NE(row, nullptr);
  // The label is looked up by the control's id and the units by their own; both have to be there
  // before Attach.
  Strings("150320 \"Opacity\" \"Opacity\"\n3000000272 \"DefaultUnits\" \"%\"\n");
  CKV4Slider* slider = Own(std::make_unique<CKV4Slider>(), row, 150320);
  CKV4SliderCreator record(CKV4SliderCreator::kNoText, 1, 1, 0.0f, 1.0f);
  ASSERT_EQ(slider->Attach(&record), 0u);
  ASSERT_NE(slider->GetValueField(), nullptr);
  ASSERT_NE(slider->ValueEdit(), nullptr);
  // The bar keeps 92 pixels of the 320 for the label and value; the span is less the thumb.
  CWidget* bar = row->FindChildById(CKV4Slider::kBarId);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetWidth(), 228);
  // The thumb is 12 wide, so its left edge can travel 216 pixels.
  EXPECT_EQ(slider->GetTrackEnd() - slider->GetTrackStart(), 228 - 12);
  slider->SetPosition(0.5f, 0, nullptr);
  CWidget* thumb = row->FindChildById(CKV4Slider::kThumbId);
  // Half of 216 is 108, and the fill reaches 4 pixels further, to 112.
  EXPECT_EQ(thumb->GetPosition().x, slider->GetTrackStart() + 108);
  EXPECT_EQ(row->FindChildById(CKV4Slider::kFillId)->GetWidth(), 108 + 4);
  gCString text;
  // The position 0.5 is shown as a percentage because the default units are "%".
  EXPECT_EQ(std::u16string(slider->ValueEdit()->GetText(text).Text()), u"50%");
  gCString label;
  dynamic_cast<CTxWidget*>(row->FindChildById(CKV4Slider::kLabelId))->GetText(label);
  EXPECT_EQ(std::u16string(label.Text()), u"Opacity:");
  // On black: the groove past the fill, the lit fill, the thumb and the value field's
  // 24-pixel text edit skin all show, each its own.
  root_->SetBackgroundColour(0xFF000000u);
  root_->SetReady();
  // The bar's corner in the window, from the row at (20, 20). Within the bar, 40 lies on the fill
  // of 112 pixels and 200 lies past it. The knob is sampled 6 pixels into the thumb, its middle.
  const int32_t barX = 20 + 84, barY = 20 + 20;
  const uint32_t groove = Shown(barX + 200, barY + 10), fill = Shown(barX + 40, barY + 10),
                 knob = Shown(barX + slider->GetTrackStart() + 108 + 6, barY + 4),
                 field = Shown(20 + 4 + 36, 20 + 18 + 12);
  for (const uint32_t shown : {groove, fill, knob, field}) EXPECT_NE(shown, 0xFF000000u);
  EXPECT_NE(groove, fill);
  // Keys reach the value field through the row: a press on it, a typed value and Enter.
  PressAt(20 + 4 + 20, 20 + 18 + 12, 1);
  ASSERT_TRUE(slider->IsInValueEntry());
  ASSERT_EQ(slider->ValueEdit()->SetText(gCString(u"80"), 1, 0), 0u);
  (void)root_->HandleKeyDown(13);
  // Enter, key 13, ends the entry and takes the text over: 80 percent becomes the position 0.8.
  EXPECT_FALSE(slider->IsInValueEntry());
  EXPECT_FLOAT_EQ(slider->GetPosition(), 0.8f);
  // Stops the test here when the log is empty, because back() needs an element.
  ASSERT_FALSE(owner_.heard.empty());
  EXPECT_EQ(owner_.heard.back().id, control_msg::kValueChanged);
}

TEST_F(ProgramTrees, TheTypeControlLaysOutItsEntriesOnTheRowSkin) {
  rowfake::PoolTextList(pools_, 150894, {{u"Round", 1}, {u"Flat", 2}, {u"Fan", 3}});
  CWidget* widget = Load(130400, 20, 80);
  ASSERT_NE(widget, nullptr);
  CKV3TypeControl* type = Own(std::make_unique<CKV3TypeControl>(), widget, 130400);
  CKV3TypeControlData data;
  data.textListId = 150894;
  // Names no image list, so the entries below are expected to be the text kind.
  data.imageListId = 0xFFFFFFFFu;
  ASSERT_EQ(type->Attach(&data), 0u);
  ASSERT_EQ(type->GetEntryCount(), 3);
  auto* row = dynamic_cast<CImWidget*>(widget->FindChildById(CKV3TypeControl::kRowId));
  ASSERT_NE(row, nullptr);
  // The row takes what the first 94 pixels of the control leave: 206 of 300.
  EXPECT_EQ(row->GetWidth(), 300 - 94);
  // Three entries and the two separators between them.
  EXPECT_EQ(row->GetChildCount(), 5);
  // Counting by id shows that the two children beyond the three entries are separators and not
  // something else.
  int32_t separators = 0;
  for (int32_t i = 0; i < row->GetChildCount(); ++i)
    separators += row->GetChild(i)->GetId() == CKV3TypeControl::kSeparatorId ? 1 : 0;
  EXPECT_EQ(separators, 2);
  for (int32_t i = 0; i < 3; ++i) {
    CWidget* entry = type->FindEntryButton(i)->GetWidget();
    EXPECT_EQ(entry->GetId(), CKV3TypeControl::kTextEntryId) << i;
    EXPECT_NE(entry->FindChildById(CKV3TypeControl::kCaptionId), nullptr) << i;
  }
  root_->SetBackgroundColour(0xFF000000u);
  root_->SetReady();
  EXPECT_NE(Shown(20 + 94 + 100, 80 + 15), 0xFF000000u);  // the row's skin under the entries
  // The value is an index, so 2 chooses Fan, the last of the three.
  Set(type, 2.0f);
  EXPECT_EQ(Read(type), 2.0f);
}

TEST_F(ProgramTrees, ThePopupListShowsItsChoiceOnTheButtonSkin) {
  rowfake::PoolTextList(pools_, 150895, {{u"Small", 1}, {u"Large", 2}});
  // Strings puts the packed file back into the set, so the tree can still be loaded after it.
  Strings("130425 \"Size\" \"Size\"\n");
  auto* widget = Load<CImWidget>(130425, 20, 150);
  ASSERT_NE(widget, nullptr);
  CKV3PopupListControl* popup = Own(std::make_unique<CKV3PopupListControl>(), widget, 130425);
  ASSERT_EQ(popup->Attach(150895), 0u);
  // Index 1 is Large; the entry's own value, 2, plays no part here.
  Set(popup, 1.0f);
  EXPECT_EQ(Read(popup), 1.0f);
  EXPECT_NE(widget->FindChildById(CKV3PopupListControl::kCaptionId), nullptr);
  root_->SetBackgroundColour(0xFF000000u);
  root_->SetReady();
  EXPECT_NE(Shown(20 + 100, 150 + 20), 0xFF000000u);
}

TEST_F(ProgramTrees, TheTabStripDrawsTheCurrentTabFromItsOwnFace) {
  CKV4TabControl* tabs = MakeTabs(0xFFFFFFFFu);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetTabCount(), 3);
  Set(tabs, 1.0f);
  // Tab 1 was chosen above, so tab 0 serves as the one that is not current.
  auto* current = dynamic_cast<CImWidget*>(tabs->FindTab(1)->GetWidget());
  auto* other = dynamic_cast<CImWidget*>(tabs->FindTab(0)->GetWidget());
  EXPECT_EQ(current->GetId(), CKV4TabControl::kTextTabId);
  EXPECT_NE(current->FindChildById(CKV4TabControl::kCaptionId), nullptr);
  root_->SetReady();
  // Low on each tab, under the captions: the current face is the lighter.
  const uint32_t lit = Shown(20 + current->GetPosition().x + 6, 300 + 24),
                 dim = Shown(20 + other->GetPosition().x + 6, 300 + 24);
  EXPECT_NE(lit, 0xFFB8BCC4u);
  // Compares the lowest byte only, which is blue in these colours, as a measure of lightness.
  EXPECT_GT(lit & 0xFFu, dim & 0xFFu);
}

TEST_F(ProgramTrees, IconTabsShowTheirFramesAndNameThemselvesInTheirTips) {
  struct Case {
    const char* name;
    uint32_t images;
    uint32_t iconMode;
    std::vector<int32_t> frames;  // the frame each tab's icon shows; -1 none
  };
  // The row without a list falls back to text tabs, so it has no frames to compare.
  const Case cases[] = {
      {"one icon each", kTabIcons, 1, {0, 1, 2}},
      // A list shorter than the tabs leaves the later tabs without an icon.
      {"a short list", kShortIcons, 1, {0, -1, -1}},
      {"no such list", 150899, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKV4TabControl* tabs = MakeTabs(c.images);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetIconMode(), c.iconMode);
    ASSERT_EQ(tabs->GetTabCount(), 3);
    const char16_t* tips[] = {u"Brush", u"Paper", u"Canvas"};
    for (int32_t i = 0; i < 3; ++i) {
      CKV2Button* button = tabs->FindTab(i);
      CWidget* tab = button->GetWidget();
      if (c.iconMode == 0) {
        EXPECT_EQ(tab->GetId(), CKV4TabControl::kTextTabId) << i;
        // A text tab already shows its name as a caption, so its button carries no label; an icon
        // tab has no caption and names itself through the label.
        EXPECT_TRUE(button->GetLabel().IsEmpty()) << i;
        continue;
      }
      EXPECT_EQ(tab->GetId(), CKV4TabControl::kIconTabId) << i;
      EXPECT_EQ(tab->FindChildById(CKV4TabControl::kCaptionId), nullptr) << i;
      EXPECT_EQ(std::u16string(button->GetLabel().Text()), tips[i]) << i;
      auto* icon = dynamic_cast<CImWidget*>(tab->FindChildById(CKV4TabControl::kIconId));
      ASSERT_NE(icon, nullptr) << i;
      const int32_t frame = c.frames[static_cast<size_t>(i)];
      if (frame >= 0) {
        EXPECT_EQ(icon->GetFrame(), frame) << i;
      } else {
        // Past the end of the list the tab still has its icon widget; what must not happen is that
        // it shows a frame numbered like the tab.
        EXPECT_NE(icon->GetFrame(), i) << i;
      }
    }
    // A click on the last tab chooses it in either mode.
    owner_.heard.clear();
    // The strip runs from x 20 to 260, so 240 is near its right end, on the last tab.
    PressAt(240, 314, 2);
    EXPECT_EQ(Read(tabs), 2.0f);
    // The control goes before its strip, and the strip before the next row, which loads another
    // tree with the same id in the same place.
    controls_.clear();
    ASSERT_EQ(root_->DeleteChild(root_->FindChildById(150810), 0), 0u);
  }
}

TEST_F(ProgramTrees, GoldenProgramControls) {
  root_->SetBackgroundColour(0xFFD8DCE2u);
  root_->SetReady();
  // Called before the controls attach, so that the slider finds its label and units.
  Strings("150320 \"Opacity\" \"Opacity\"\n3000000272 \"DefaultUnits\" \"%\"\n");
  CWidget* view = AddWidget(root_, 9100, 20, 200, 200, 60);
  CWidget* content = AddWidget(view, 9101, 0, 0, 200, 240);
  CWidget* bar = Load<CCoWidget>(130480, 380, 20);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->SetHeight(240, 0), 0u);
  CKV3ScrollBar* scroll = Own(std::make_unique<CKV3ScrollBar>(), bar, 130480);
  CKV3ScrollBarConstruction record;
  record.view = view;
  record.content = content;
  ASSERT_EQ(scroll->Attach(&record), 0u);
  // The content is 240 high in a view of 60 and can move by 180, so 90 puts the thumb halfway.
  scroll->ScrollBy(false, 90);
  CWidget* row = Load(150320, 20, 20);
  CKV4Slider* slider = Own(std::make_unique<CKV4Slider>(), row, 150320);
  CKV4SliderCreator percent(CKV4SliderCreator::kNoText, 1, 1, 0.0f, 1.0f);
  ASSERT_EQ(slider->Attach(&percent), 0u);
  // Short of the middle, so that both the coloured fill and the bare groove appear in the picture.
  slider->SetPosition(0.35f, 0, nullptr);
  const uint32_t blue = 0xFF3F6FB0u;
  ASSERT_EQ(slider->SetColour(&blue), 0u);
  rowfake::PoolTextList(pools_, 150894, {{u"Round", 1}, {u"Flat", 2}, {u"Fan", 3}});
  CWidget* typeWidget = Load(130400, 20, 80);
  CKV3TypeControl* type = Own(std::make_unique<CKV3TypeControl>(), typeWidget, 130400);
  CKV3TypeControlData data;
  data.textListId = 150894;
  data.imageListId = 0xFFFFFFFFu;
  ASSERT_EQ(type->Attach(&data), 0u);
  Set(type, 1.0f);
  rowfake::PoolTextList(pools_, 150895, {{u"Small", 1}, {u"Large", 2}});
  auto* popupWidget = Load<CImWidget>(130425, 20, 140);
  CKV3PopupListControl* popup = Own(std::make_unique<CKV3PopupListControl>(), popupWidget, 130425);
  ASSERT_EQ(popup->Attach(150895), 0u);
  Set(popup, 1.0f);
  CKV4TabControl* tabs = MakeTabs(0xFFFFFFFFu, 300);
  ASSERT_NE(tabs, nullptr);
  Set(tabs, 0.0f);
  // The picture covers x 10 to 410 and y 10 to 340, which takes in the scroll bar from x 380 and
  // the tab strip from y 300.
  EXPECT_TRUE(shot::WindowMatches(root_, "program-controls.png", 10, 10, 400, 330));
}

}  // namespace program_trees
}  // namespace controltest
