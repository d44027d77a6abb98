/*
 * Implements one collapsible entry of the preferences list: a frame with a title button and a page
 * widget below it. Create loads both, calls BuildControls to fill the page, and adds the frame to
 * the list as the last step. Controls made through the Attach helpers end up in controls_, which
 * owns them and serves FindControl, ApplyColour and the value access. HandleMessage offers each
 * message to the entry's hooks first and falls back on folding the entry when its title is
 * clicked.
 */
#include "ui/panels/CKV3PreferenceEntry.h"

#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefsIds.h"

namespace {

uint64_t EntryPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

// Ignores case for the letters A to Z only; other characters, accented letters and separators
// included, must match exactly. "Abc" equals "aBC", and two empty paths are equal.
bool SamePrefsPath(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i) {
    char16_t x = a.CharAt(i), y = b.CharAt(i);
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// The bar is not put into controls_, so the caller owns it and must delete it, and FindControl and
// ApplyColour do not reach it. Null means no bar widget or a failed Attach.
CKV3ScrollBar* CKV3PreferenceEntry::MakeListScrollBar(CWidget* bar, CWidget* view,
                                                      CWidget* content) {
  if (bar == nullptr) return nullptr;
  auto* scroll = new CKV3ScrollBar();
  scroll->SetWidget(bar);
  scroll->SetOwner(this);
  scroll->SetControlId(bar->GetId());
  CKV3ScrollBarConstruction construction;
  construction.view = view;
  construction.content = content;
  if (scroll->Attach(&construction) != 0) {
    delete scroll;
    return nullptr;
  }
  return scroll;
}

CKV3PreferenceEntry::CKV3PreferenceEntry(uint32_t pageId) : pageId_(pageId) {}

// Deletes the controls but not the frame, which Create has handed to the list as a child.
CKV3PreferenceEntry::~CKV3PreferenceEntry() {
  for (int32_t i = 0; i < controls_.Count(); ++i) delete controls_.GetAtChecked(i);
  (void)controls_.RemoveAll();
}

// Takes the control over whatever the result: on false it has already been deleted, so the caller
// must not touch it again.
bool CKV3PreferenceEntry::AdoptControl(CKV2Control* control) {
  if (control == nullptr) return false;
  if (controls_.Add(control) != 0) {
    delete control;
    return false;
  }
  return true;
}

// Owns the control from the moment it is passed in, and deletes it if the widget is missing or
// attaching fails. It looks the widget up in the page, so it works only after Create has loaded
// that, which is the case inside BuildControls.
CKV2Control* CKV3PreferenceEntry::AttachControl(CKV2Control* control, uint32_t id,
                                                uint32_t argument) {
  if (control == nullptr) return nullptr;
  CWidget* widget = pageWidget_ != nullptr ? pageWidget_->FindChildById(id) : nullptr;
  if (widget == nullptr) {
    delete control;
    return nullptr;
  }
  control->SetWidget(widget);
  control->SetOwner(this);
  control->SetControlId(id);
  if (control->Attach(argument) != 0) {
    delete control;
    return nullptr;
  }
  return AdoptControl(control) ? control : nullptr;
}

CKV2Control* CKV3PreferenceEntry::AttachToggle(uint32_t id) {
  // AttachControl returns the pointer it was given or null, so the cast back to the toggle type
  // holds. The id serves as widget id, control id and text id at once.
  auto* toggle = static_cast<CKV4ToggleControl*>(AttachControl(new CKV4ToggleControl(), id, 0));
  if (toggle == nullptr) return nullptr;
  gCString label;
  GetAppString(&label, id, 0);
  (void)toggle->SetLabel(label, 0, 0);
  return toggle;
}

// The widget is looked up before the slider is made, so a page without it costs nothing and gives
// null. The range and texts travel in a record that Attach receives.
CKV4Slider* CKV3PreferenceEntry::AttachSlider(uint32_t id, const gCString& label, uint32_t percent,
                                              float low, float high, uint32_t whole,
                                              const gCString& units) {
  CWidget* widget = pageWidget_ != nullptr ? pageWidget_->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  CKV4SliderCreator record(CKV4SliderCreator::kNoText, percent, whole != 0 ? 1 : 0, low, high);
  record.label = label;
  // A percent slider gets no units text from here; for the others an empty text is replaced by
  // "_".
  if (percent == 0) record.unitsText = units.IsEmpty() ? gCString(u"_") : units;
  auto* slider = new CKV4Slider();
  slider->SetWidget(widget);
  slider->SetOwner(this);
  slider->SetControlId(id);
  if (slider->Attach(&record) != 0) {
    delete slider;
    return nullptr;
  }
  return AdoptControl(slider) ? slider : nullptr;
}

gCStatus CKV3PreferenceEntry::Create(CWidget* list, CKV3PreferencesPane* pane) {
  // Refused before a member is touched, so a bad call leaves the entry as it was.
  if (pageId_ == 0xFFFFFFFFu || list == nullptr || pane == nullptr) return kStatusBadParameter;
  pane_ = pane;
  frame_ = pane->LoadPageWidget(prefs_ids::kFrame);
  if (frame_ == nullptr) return kStatusCreateFailed;
  // Undoes a partly built entry. The controls go before the frame because they are bound to
  // widgets inside it. The page widget is only forgotten, as deleting the frame takes its children
  // along.
  const auto fail = [&]() {
    for (int32_t i = 0; i < controls_.Count(); ++i) delete controls_.GetAtChecked(i);
    (void)controls_.RemoveAll();
    delete frame_;
    frame_ = nullptr;
    pageWidget_ = nullptr;
    return kStatusCreateFailed;
  };
  CWidget* title = frame_->FindChildById(prefs_ids::kTitleButton);
  if (title == nullptr) return fail();
  auto* button = new CKV2Button();
  button->SetWidget(title);
  button->SetOwner(this);
  button->SetControlId(prefs_ids::kTitleButton);
  if (button->Attach(0) != 0 || !AdoptControl(button)) return fail();
  gCString text;
  GetAppString(&text, pageId_, 0);
  // A missing text comes back as "%%..."; the resource's own title stays then.
  const bool missing = text.GetLength() >= 2 && text.CharAt(0) == u'%' && text.CharAt(1) == u'%';
  if (!missing && text.GetLength() > 0)
    if (auto* label = dynamic_cast<CTxWidget*>(frame_->FindChildById(prefs_ids::kTitleText)))
      (void)label->SetText(text, 1, 0);
  pageWidget_ = pane->LoadPageWidget(pageId_);
  if (pageWidget_ == nullptr) return fail();
  if (frame_->AddChild(pageWidget_, 0) != 0) {
    // The page did not become a child of the frame, so fail() would not reach it and it has to be
    // deleted here.
    delete pageWidget_;
    return fail();
  }
  (void)pageWidget_->SetPosition(0, title->GetHeight(), 0);
  // The frame is widened for a broad page but not narrowed for a slim one.
  if (pageWidget_->GetWidth() > frame_->GetWidth())
    (void)frame_->SetSize(pageWidget_->GetWidth(), frame_->GetHeight(), 0);
  // Comes after the page is loaded and placed, since the Attach helpers search pageWidget_ for
  // their widgets.
  if (BuildControls() != 0) return fail();
  (void)SetCollapsed(1, 0);
  // Joining the list is the last step that can fail, so fail() can delete the frame while the list
  // does not hold it.
  if (list->AddChild(frame_, 0) != 0) return fail();
  return kStatusOk;
}

// Folding changes just the frame's height; the page stays loaded beneath the title. With a title
// of 30 and a page of 200 the frame is 30 high when folded and 231 when open. Create passes 0 for
// relayout, which leaves the pane's other entries where they are.
gCStatus CKV3PreferenceEntry::SetCollapsed(uint32_t collapsed, uint32_t relayout) {
  if (frame_ == nullptr) return kStatusOk;
  CWidget* title = frame_->FindChildById(prefs_ids::kTitleButton);
  const int32_t titleHeight = title != nullptr ? title->GetHeight() : 0;
  const int32_t pageHeight = pageWidget_ != nullptr ? pageWidget_->GetHeight() : 0;
  (void)frame_->SetSize(frame_->GetWidth(),
                        collapsed != 0 ? titleHeight : titleHeight + pageHeight + 1, 0);
  if (auto* arrow = dynamic_cast<CImWidget*>(frame_->FindChildById(prefs_ids::kArrow)))
    (void)arrow->ShowFrame(collapsed != 0 ? 0 : 1, 0, 0);
  // Worked out before collapsed_ is overwritten: it is true for a change from folded to open, not
  // for opening an entry that is open already.
  const bool opened = collapsed_ != 0 && collapsed == 0;
  collapsed_ = collapsed != 0 ? 1 : 0;
  if (relayout != 0 && pane_ != nullptr) {
    pane_->LayoutEntries(pane_->IndexOfEntry(pageId_), 0, opened ? 1 : 0);
    frame_->Invalidate(1);
  }
  return kStatusOk;
}

// OnMessage decides first: 0 lets the handling below go on, 2 ends it with a result of 0, 3 ends
// it with a result of 2, and other values are returned as they are. Until it has declined, a is
// not taken for a control.
int64_t CKV3PreferenceEntry::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const int64_t first = OnMessage(id, a, b, flag);
  if (first == 2) return 0;
  if (first == 3) return 2;
  if (first != 0) return first;
  auto* control = reinterpret_cast<CKV2Control*>(a);
  switch (id) {
    case control_msg::kPress:
      return OnControlPressed(control, b);
    case control_msg::kClick: {
      const int64_t clicked = OnControlClicked(control);
      // A 2 from the hook means the click is used up, so the caller sees 0 and a title click does
      // not fold the entry.
      if (clicked == 2) return 0;
      if (clicked == 0 && control != nullptr && control->GetControlId() == prefs_ids::kTitleButton)
        (void)SetCollapsed(collapsed_ != 0 ? 0 : 1, 1);
      return clicked;
    }
    case control_msg::kRightClick: {
      IPoint point{};
      // Without a point the hook gets {0, 0}.
      if (b != 0) point = *reinterpret_cast<const IPoint*>(b);
      return OnControlChanged(control, point);
    }
    default:
      return 0;
  }
}

// Returns the first control with this id, or null. The title button is in the same array, so it
// can be found as well.
CKV2Control* CKV3PreferenceEntry::FindControl(uint32_t id) const {
  for (int32_t i = 0; i < controls_.Count(); ++i)
    if (CKV2Control* control = controls_.GetAtChecked(i))
      if (control->GetControlId() == id) return control;
  return nullptr;
}

// The controls get the address of the local colour. SetListColour follows for parts that are not
// in controls_, such as a bar from MakeListScrollBar.
void CKV3PreferenceEntry::ApplyColour(uint32_t colour) {
  for (int32_t i = 0; i < controls_.Count(); ++i)
    if (CKV2Control* control = controls_.GetAtChecked(i)) (void)control->SetColour(&colour);
  (void)SetListColour(colour);
}

// These defaults answer 0, meaning not handled, so HandleMessage carries on and a title click
// still folds the entry.
int64_t CKV3PreferenceEntry::OnMessage(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }
int64_t CKV3PreferenceEntry::OnControlPressed(CKV2Control*, uint64_t) { return 0; }
int64_t CKV3PreferenceEntry::OnControlClicked(CKV2Control*) { return 0; }
int64_t CKV3PreferenceEntry::OnControlChanged(CKV2Control*, IPoint) { return 0; }
gCStatus CKV3PreferenceEntry::SetListColour(uint32_t) { return 0; }

// The last argument picks the direction of the value message: 0 reads, 1 writes, as in
// WriteControl. A missing control reads as 0, which cannot be told from a real 0.
float CKV3PreferenceEntry::ReadControl(uint32_t id) const {
  float value = 0.0f;
  if (CKV2Control* control = FindControl(id))
    (void)control->HandleMessage(control_msg::kValue, EntryPtr(this), EntryPtr(&value), 0);
  return value;
}

void CKV3PreferenceEntry::WriteControl(uint32_t id, float value) const {
  if (CKV2Control* control = FindControl(id))
    (void)control->HandleMessage(control_msg::kValue, EntryPtr(this), EntryPtr(&value), 1);
}

// True means the status was 0. On false the caller should rely on the value it put in beforehand,
// not on an answer.
bool CKV3PreferenceEntry::QueryUI(uint32_t message, uint32_t* value) {
  return ForwardToUINoFlag(message, EntryPtr(this), EntryPtr(value)) == 0;
}

bool CKV3PreferenceEntry::QueryEngine(uint32_t message, uint32_t* value) {
  return ForwardToEngineNoFlag(message, EntryPtr(this), EntryPtr(value)) == 0;
}

// The receiver gets the address of this call's own copy, which is valid only until the call
// returns. The status is dropped.
void CKV3PreferenceEntry::SetUI(uint32_t message, uint32_t value) {
  (void)ForwardToUI(message, EntryPtr(this), EntryPtr(&value));
}

void CKV3PreferenceEntry::SetEngine(uint32_t message, uint32_t value) {
  (void)ForwardToEngine(message, EntryPtr(this), EntryPtr(&value));
}

void CKV3PreferenceEntry::RedrawPage() const {
  // There is no page before Create or after it has failed, and then nothing is drawn.
  if (pageWidget_ != nullptr) pageWidget_->Invalidate(1);
}
