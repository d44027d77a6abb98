// Every pane the factory makes, built over the program's packed resources: a press, a heartbeat or
// a key is handed down only through parents that take it, and a press only to a widget that a
// point of takes, so a control under a parent that does not, or on a widget that nothing hits,
// never hears a real click, never animates or never takes typing, though a test that calls the
// control directly passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "app/AppMenuHosts.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "app/PaneFactoryTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/textwidgets/CTableWidget.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/CKV3Pane.h"

namespace panetreesreach {

struct Blocked {
  PaneId pane;
  uint32_t widget;
  uint32_t parent;
  const char* kind;
};

using Kind = WidgetCallbackKind;

bool HasCallback(const CWidget* w, Kind kind) {
  return w->GetCallback(static_cast<uint32_t>(kind)) != nullptr;
}
// The text widgets handle presses and heartbeats (the caret) in their own overrides.
bool IsTextWidget(CWidget* w) {
  return dynamic_cast<CTxEdWidget*>(w) != nullptr || dynamic_cast<CTableWidget*>(w) != nullptr ||
         dynamic_cast<CRichTextWidget*>(w) != nullptr;
}
// Whether the widget does something with the delivery `bit`: the mask alone is not enough,
// since the edits and the transform widget take every bit whether they use it or not.
bool Uses(CWidget* w, WidgetEventMask bit) {
  if ((w->GetEventMask() & bit) == 0) return false;
  if (bit == widget_event::kLeftButton)
    return HasCallback(w, Kind::kLeftDown) || HasCallback(w, Kind::kLeftUp) ||
           HasCallback(w, Kind::kAnyMouse) || IsTextWidget(w);
  if (bit == widget_event::kRightButton)
    return HasCallback(w, Kind::kRightDown) || HasCallback(w, Kind::kRightUp) ||
           HasCallback(w, Kind::kAnyMouse);
  return HasCallback(w, Kind::kHeartbeat) || IsTextWidget(w);
}

// Widgets below `top` that use `bit` while a parent between them and `top` does not pass it, or,
// for the left button, that no point of takes a press: a plain widget without a click threshold
// (the menu bar's zoom display, whose click opens the zoom entry).
void FindBlocked(PaneId pane, CWidget* top, WidgetEventMask bit, const char* kind,
                 std::vector<Blocked>* out) {
  std::vector<CWidget*> stack{top};
  while (!stack.empty()) {
    CWidget* widget = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) stack.push_back(widget->GetChild(i));
    if (widget == top || !Uses(widget, bit)) continue;
    if (bit == widget_event::kLeftButton && widget->GetTypeTag() == kWidgetTypeTag &&
        !widget->HitTest(IPoint{widget->GetWidth() / 2, widget->GetHeight() / 2})) {
      out->push_back({pane, widget->GetId(), widget->GetId(), "left button: never hit"});
      continue;
    }
    for (CWidget* up = widget->GetParent(); up != nullptr; up = up->GetParent()) {
      if ((up->GetEventMask() & bit) == 0) {
        out->push_back({pane, widget->GetId(), up->GetId(), kind});
        break;
      }
      if (up == top) break;
    }
  }
}

class PaneTreesReach : public appworld::HeadlessAppWorld {};

TEST_F(PaneTreesReach, EveryControlHearsThePressesAndHeartbeatsItAsksFor) {
  CKV3UIManager* ui = app_.GetUiManager();
  ASSERT_NE(ui, nullptr);
  std::vector<Blocked> blocked;
  int32_t built = 0;
  for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
    const PaneFactoryRow* row = PaneFactoryRowAt(i);
    ASSERT_NE(row, nullptr);
    if (FindPaneMaker(row->id) == nullptr) continue;  // a pane the program does not make yet
    auto* pane = dynamic_cast<CKV3Pane*>(ui->GetPanel(row->id, nullptr, 1, nullptr));
    ASSERT_NE(pane, nullptr) << row->id << " is made without an opener";
    ASSERT_NE(pane->GetTransformWidget(), nullptr) << row->id;
    ++built;
    CWidget* top = pane->GetTransformWidget();
    FindBlocked(row->id, top, widget_event::kLeftButton, "left button", &blocked);
    FindBlocked(row->id, top, widget_event::kRightButton, "right button", &blocked);
    FindBlocked(row->id, top, widget_event::kHeartbeat, "heartbeat", &blocked);
    // A button takes the presses its widget takes: on a widget without the left button it is
    // attached, quietly, without a press callback, and never answers a click.
    if (auto* controls = dynamic_cast<CKV3ControlPane*>(pane))
      for (CKV2Control* control : controls->Controls())
        if (dynamic_cast<CKV2Button*>(control) != nullptr && control->GetWidget() != nullptr &&
            (control->GetWidget()->GetEventMask() & widget_event::kLeftButton) == 0)
          blocked.push_back({row->id, control->GetWidget()->GetId(), control->GetWidget()->GetId(),
                             "a button on a widget without the left button"});
  }
  EXPECT_GE(built, 29);  // the dialogs and panes the program makes today
  // The main window's own tree: the pods and the panes docked in it.
  CWidget* backdrop = ui->GetBackdrop();
  ASSERT_NE(backdrop, nullptr);
  FindBlocked(0, backdrop, widget_event::kLeftButton, "left button", &blocked);
  FindBlocked(0, backdrop, widget_event::kRightButton, "right button", &blocked);
  FindBlocked(0, backdrop, widget_event::kHeartbeat, "heartbeat", &blocked);
  std::string report;
  for (const Blocked& b : blocked) {
    report += "pane " + std::to_string(b.pane) + ": widget " + std::to_string(b.widget) +
              " under " + std::to_string(b.parent) + " (" + b.kind + ")\n";
  }
  EXPECT_TRUE(blocked.empty()) << report;
}

// The text fields of every pane the factory makes, and of the main window's own tree (the menu
// bar's zoom entry), given the focus as a click gives it: a key handed to the root of the window
// that holds them, as the window hands it on, is typed into the field, and the root holds the
// typing. Keys travel only down a chain of widgets that take them: the preferences' value fields
// under their viewport and list, and the zoom entry under its group, took none.
std::u16string FieldText(CWidget* field) {
  if (auto* line = dynamic_cast<CTxEdWidget*>(field)) {
    gCString text;
    (void)line->GetText(text);
    return text.Text();
  }
  if (auto* lines = dynamic_cast<CMLTxEdWidget*>(field)) return lines->GetTextString().Text();
  return u"?";
}

void ClearField(CWidget* field) {
  if (auto* line = dynamic_cast<CTxEdWidget*>(field)) (void)line->SetText(gCString(), 1, 0);
  if (auto* lines = dynamic_cast<CMLTxEdWidget*>(field)) (void)lines->SetText(u"", 0);
}

void FindFields(CWidget* top, std::vector<CWidget*>* out) {
  std::vector<CWidget*> stack{top};
  while (!stack.empty()) {
    CWidget* widget = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) stack.push_back(widget->GetChild(i));
    if (widget->TakesTyping() != 0) out->push_back(widget);
  }
}

TEST_F(PaneTreesReach, EveryTextFieldTakesTheKeysTypedIntoIt) {
  CKV3UIManager* ui = app_.GetUiManager();
  ASSERT_NE(ui, nullptr);
  auto* mainRoot = dynamic_cast<CBackdrop*>(ui->GetBackdrop());
  ASSERT_NE(mainRoot, nullptr);
  struct Holder {
    PaneId pane;
    CWidget* top;
    CKV3Pane* open;
  };
  std::vector<Holder> holders{{0, mainRoot, nullptr}};
  for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
    const PaneFactoryRow* row = PaneFactoryRowAt(i);
    if (row == nullptr || FindPaneMaker(row->id) == nullptr) continue;
    auto* pane = dynamic_cast<CKV3Pane*>(ui->GetPanel(row->id, nullptr, 1, nullptr));
    if (pane == nullptr || pane->GetTransformWidget() == nullptr) continue;
    holders.push_back({row->id, pane->GetTransformWidget(), pane});
  }
  std::string report;
  int32_t fields = 0;
  std::string unopened;
  for (const Holder& holder : holders) {
    // Open as a person opens it: a pane that needs its opener's set-up block stays closed and
    // is shown as it stands.
    if (holder.open != nullptr) {
      (void)holder.open->Open(0, 0, 0, nullptr);
      if (holder.open->GetTransformWidget()->IsVisible() == 0) {
        unopened += " " + std::to_string(holder.pane);
        continue;
      }
    }
    std::vector<CWidget*> found;
    FindFields(holder.top, &found);
    for (CWidget* field : found) {
      // A field under a group that is off for now (no tracing image, no script chosen) takes
      // no click either.
      bool off = false;
      for (CWidget* up = field; up != nullptr; up = up->GetParent())
        off = off || up->IsActive() == 0;
      if (off) continue;
      auto* root = dynamic_cast<CBackdrop*>(field->GetBackdrop());
      if (root == nullptr) {
        report += "pane " + std::to_string(holder.pane) + ": field " +
                  std::to_string(field->GetId()) + " in no window\n";
        continue;
      }
      ++fields;
      // The field as a person reaches it: its pane open, its page unfolded, and a field shown
      // only while it is edited (the zoom entry) shown.
      std::vector<std::pair<CWidget*, uint32_t>> shown;
      for (CWidget* up = field; up != nullptr; up = up->GetParent()) {
        shown.emplace_back(up, up->IsVisible());
        up->SetVisible(1, 0);
      }
      ClearField(field);
      field->TakeFocus(1);
      const uint32_t holds = root->HoldsTyping();
      CWidget* handledBy = nullptr;
      (void)root->HandleKeyDown(handledBy, '7');
      const std::u16string text = FieldText(field);
      if (text != u"7" || holds == 0) {
        report += "pane " + std::to_string(holder.pane) + ": field " +
                  std::to_string(field->GetId()) + (holds == 0 ? " holds no typing" : "") +
                  (text != u"7" ? " took no key" : "") + "\n";
      }
      root->TakeFocus(0);
      for (const auto& [widget, visible] : shown) widget->SetVisible(visible, 0);
    }
    if (holder.open != nullptr) (void)holder.open->Close(0, 0, 0);
  }
  EXPECT_GE(fields, 60);  // the value fields, entries and dialogs the program has today
  // These open only with their opener's set-up block (the text prompts, the add-to-category and
  // font dialogs, the script and stylus panes): their fields have tests of their own.
  EXPECT_EQ(unopened,
            " 101000 122122 122200 124800 124820 124850 128800 129000 129500 140300 150800 150900 "
            "151000");
  EXPECT_TRUE(report.empty()) << report;
}

// A right click on the canvas that neither drags nor meets a sticker asks for the canvas's menu:
// the packed resources hold it, and no error box stands in its place.
TEST_F(PaneTreesReach, TheCanvasMenuShowsAtThePointer) {
  const size_t before = backend_.ShownMenus().size();
  TheAppCanvasInterfaceHost().ShowCanvasMenu(nullptr, IPoint{40, 40});
  ASSERT_EQ(backend_.ShownMenus().size(), before + 1);
  EXPECT_TRUE(boxes_.Shown().empty());
  const plat::HeadlessBackend::ShownMenu& shown = backend_.ShownMenus().back();
  EXPECT_TRUE(shown.anchor.atPointer);
  std::vector<std::string> labels;
  for (const plat::PopupMenuItem& item : shown.menu.items)
    if (item.kind == plat::PopupMenuItem::Kind::Plain) labels.push_back(item.label);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels.front(), "Undo");
  EXPECT_EQ(labels.back(), "Toggle Clear Canvas Mode");
  ASSERT_TRUE(backend_.DismissPopupMenu());
}

}  // namespace panetreesreach
