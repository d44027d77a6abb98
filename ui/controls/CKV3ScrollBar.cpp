/*
 * Scrolls a content widget inside a view by changing the content's y, which runs from 0 at the top
 * to view height minus content height, a negative number, at the end. The thumb's size and place
 * are derived from the two heights and that offset; only a thumb drag goes the other way, from
 * thumb to content. Attach() finds the parts and wraps them in buttons, whose messages return
 * through HandleMessage() either as a press served in a held loop or as separate drag phases that
 * share gDrag. Wheel, button and drag scrolling report the new offset to the owner, while range
 * repair and ScrollIntoView() do not. A sorted item list for type-ahead search is kept alongside
 * and does not touch the scrolling.
 */
#include "ui/controls/CKV3ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"

namespace {

// The drag phases arrive one message at a time, from any scroll bar: one state for all.
struct SharedDrag {
  // Set once the track has paged during this drag; the release then counts as used up.
  bool moved = false;
  // The paging direction, fixed at the press so that it cannot flip when the thumb passes the
  // pointer.
  bool back = false;
  CTimer stamp;
  // The press point inside the thumb, while `last` is the latest pointer position inside the
  // track.
  IPoint grip;
  IPoint last;
  // The free travel of the thumb and the two heights are frozen at the press, so one drag keeps
  // one scale.
  int32_t range = 0;
  int32_t viewH = 0;
  int32_t contentH = 0;
  // Pixels per message for a held arrow; grows by 1 up to 10.
  int32_t step = 1;
};
SharedDrag gDrag;

// Folds A to Z only, so 'B' (66) becomes 'b' (98) and accented letters stay distinct.
char16_t ScrollBarFold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The first `n` units of both, ASCII letters folded; shorter texts end with zeros.
int32_t CompareFolded(const gCString& a, const gCString& b, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const char16_t x = i < a.GetLength() ? ScrollBarFold(a.CharAt(i)) : u'\0';
    const char16_t y = i < b.GetLength() ? ScrollBarFold(b.CharAt(i)) : u'\0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Comparing to the longer length keeps a prefix from being equal: "bar" against "bart" meets 0
// against 't' and sorts first.
int32_t CompareFolded(const gCString& a, const gCString& b) {
  return CompareFolded(a, b, std::max(a.GetLength(), b.GetLength()));
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalf(double v) {
  return static_cast<int32_t>(v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Reads the pointer afresh instead of using a message's point, since a held press gets no point
// with its ticks.
IPoint PointerInBar(const CWidget* widget) {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  if (widget != nullptr) widget->WindowToLocal(point);
  return point;
}

// Resamples the skin of `skinId` into the widget's own image, keeping its top and bottom.
void DressWith(CWidget* widget, uint32_t skinId) {
  // Only an image widget that already holds an image can be dressed, because the skin is drawn
  // into that image at its present size.
  auto* im = dynamic_cast<CImWidget*>(widget);
  if (im == nullptr || im->GetImage() == nullptr) return;
  CImage* skin = CImage::Get(skinId, nullptr, nullptr);
  if (skin == nullptr) return;  // the widget's own image stays
  (void)ResampleImageThreeSlice(im->GetImage(), skin, false, false);  // failed: image unchanged
  (void)im->Refresh(0);
}

}  // namespace

CKV3ScrollBar::CKV3ScrollBar() : CKV3Control(ControlKind::kScrollBar) {}

CKV3ScrollBar::~CKV3ScrollBar() {
  // The bar owns its items and its button objects; the widgets behind the buttons are not deleted
  // here.
  ClearItems();
  for (CKV2Button* button : buttons_) delete button;
  (void)buttons_.RemoveAll();
}

// A resource id alone is not enough: the bar needs the view and content that the construction
// record carries.
gCStatus CKV3ScrollBar::Attach(uint32_t) { return kStatusBadParameter; }

gCStatus CKV3ScrollBar::Attach(const CKV3ScrollBarConstruction* c) {
  if (c == nullptr || c->view == nullptr || c->content == nullptr) return kStatusBadParameter;
  refused_ = c->refused;
  view_ = c->view;
  content_ = c->content;
  bottomAnchor_ = c->bottomAnchor;
  // Content and track share one wheel handler, so the wheel scrolls over either.
  content_->SetEventMask(widget_event::kWheel, 1);
  content_->SetWheelCallback(OnWheel, this);
  // A plain content widget takes the pointer over all of itself, so the wheel reaches it.
  if (content_->GetTypeTag() == kWidgetTypeTag) content_->SetClickThreshold(1);
  CWidget* widget = GetWidget();
  track_ = widget != nullptr ? widget->FindChildById(kTrackId) : nullptr;
  thumb_ = track_ != nullptr ? track_->FindChildById(kThumbId) : nullptr;
  // Both parts are required, unlike the arrow glyphs, which may be absent.
  if (track_ == nullptr || thumb_ == nullptr) return kStatusResourceNotFound;
  track_->SetEventMask(widget_event::kWheel, 1);
  track_->SetWheelCallback(OnWheel, this);
  if (auto* co = dynamic_cast<CCoWidget*>(thumb_)) (void)co->SetBlendMode(27, 0);
  AddButton(thumb_);
  CWidget* downHolder = nullptr;
  if (!AddArrow(kDownHolderIds, kDownGlyphId, downHolder)) return kStatusCreateFailed;
  if (refused_ != 0) return kStatusCreateFailed;
  CWidget* upHolder = nullptr;
  if (!AddArrow(kUpHolderIds, kUpGlyphId, upHolder)) return kStatusCreateFailed;
  // The track fills what the arrows leave, and follows the scroll bar's height.
  const int32_t top = upHolder->GetContentBounds().bottom;
  WidgetLayout* layout = track_->GetLayout();
  // The y is made a plain offset from the top by clearing the relative and anchoring flags;
  // otherwise `top` would be read differently.
  layout->y = static_cast<float>(top);
  layout->relativeY = 0;
  layout->yFromBottom = 0;
  layout->growUp = 0;
  layout->centreY = 0;
  // With insetHeight set, this is the amount taken off the parent's height. An up holder ending at
  // 16 and a down holder 16 high give y 16 and height 32, so a bar of 232 has a track of 200.
  layout->height = static_cast<float>(top + downHolder->GetHeight());
  layout->relativeHeight = 0;
  layout->insetHeight = 1;
  (void)track_->UpdateLayout(0);  // a failed image rebuild leaves the old look
  AddButton(track_);
  return BuildImages(0);
}

// Makes a widget act as a part of the bar: the button reports to this object as its owner, and
// PartOf() later recognises it by address.
void CKV3ScrollBar::AddButton(CWidget* widget) {
  auto* button = new CKV2Button();
  if (button == nullptr) return;
  widget->SetEventMask(widget_event::kLeftButton, 1);
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(widget->GetId());
  // buttons_ takes ownership only when both steps succeed; a button that fails to attach is not
  // added.
  if (button->Attach(0) != 0 || buttons_.Add(button) != 0) delete button;
}

// False means that neither holder id exists. A glyph that cannot be made still gives true with
// `holder` set, because Attach() needs the holder's size for the track layout.
bool CKV3ScrollBar::AddArrow(const uint32_t (&holders)[2], uint32_t glyphId, CWidget*& holder) {
  CWidget* widget = GetWidget();
  holder = widget->FindChildById(holders[0]);
  if (holder == nullptr) holder = widget->FindChildById(holders[1]);
  if (holder == nullptr) return false;
  CWidget* glyph = CWidget::Create(glyphId, nullptr, nullptr);
  if (glyph == nullptr) return true;  // the bar works on without this arrow
  if (holder->AddChild(glyph, 0) != 0) {
    delete glyph;
    return true;
  }
  (glyphId == kUpGlyphId ? upGlyph_ : downGlyph_) = glyph;
  AddButton(glyph);
  return true;
}

gCStatus CKV3ScrollBar::BuildImages(uint32_t redraw) {
  if (track_ != nullptr) DressWith(track_, kTrackSkinId);
  // Size comes before position, since the position is computed from the thumb's height.
  UpdateThumbSize();
  UpdateThumbPosition(redraw);
  return kStatusOk;
}

gCStatus CKV3ScrollBar::RebuildImages(uint32_t redraw) {
  // The heights may have changed, so the content is brought back into range before the thumb is
  // derived from it.
  UpdateRange();
  return BuildImages(redraw);
}

bool CKV3ScrollBar::Scrollable() const {
  return view_ != nullptr && content_ != nullptr && content_->GetHeight() > view_->GetHeight();
}

int32_t CKV3ScrollBar::Clamp(int64_t y) const {
  // A view of 300 and content of 1200 allow -900 to 0. Content shorter than the view would give a
  // positive limit, which the inner min turns into 0, keeping the bounds in order for std::clamp.
  const int64_t least = int64_t{view_->GetHeight()} - content_->GetHeight();
  return static_cast<int32_t>(std::clamp<int64_t>(y, std::min<int64_t>(least, 0), 0));
}

void CKV3ScrollBar::UpdateThumbSize() {
  if (view_ == nullptr || content_ == nullptr || track_ == nullptr || thumb_ == nullptr) return;
  if (Scrollable()) {
    // The thumb is to the track as the view is to the content: 200 * 300 / 1200 = 50, raised to
    // kLeastThumb if smaller. The 64-bit product cannot overflow.
    const int64_t h = int64_t{track_->GetHeight()} * view_->GetHeight() / content_->GetHeight();
    const int32_t height = static_cast<int32_t>(std::max<int64_t>(h, kLeastThumb));
    thumb_->SetVisible(1, 0);
    if (thumb_->GetHeight() != height) (void)thumb_->SetHeight(height, 0);
  } else {
    thumb_->SetVisible(0, 0);
  }
  // Dressing follows the height change so that the skin is resampled for the new size.
  DressWith(thumb_, kThumbSkinId);
}

void CKV3ScrollBar::UpdateThumbPosition(uint32_t redraw) {
  if (!Scrollable() || track_ == nullptr || thumb_ == nullptr) return;
  const int64_t free = int64_t{track_->GetHeight()} - thumb_->GetHeight();
  // Scrollable() was checked above, so the divisor is above zero.
  const int64_t span = int64_t{content_->GetHeight()} - view_->GetHeight();
  // With a track of 200, a thumb of 50, a view of 300 and content of 1200, an offset of -450 gives
  // 450 * 150 / 900 = 75. The min stops the thumb at the track's end if the content lies beyond
  // its range.
  const int64_t y = std::min(free, std::abs(int64_t{content_->GetPosition().y}) * free / span);
  (void)thumb_->SetY(static_cast<int32_t>(y), redraw);
}

void CKV3ScrollBar::UpdateRange() {
  if (view_ == nullptr || content_ == nullptr) return;
  if (!Scrollable()) {
    // Short content rests at the top, or on the view's lower edge when bottom-anchored: view 300
    // and content 100 give y 200.
    const int32_t y = bottomAnchor_ != 0 ? view_->GetHeight() - content_->GetHeight() : 0;
    if (content_->GetPosition().y != y) (void)content_->SetY(y, 0);
  } else {
    const int32_t y = Clamp(content_->GetPosition().y);
    if (content_->GetPosition().y != y) (void)content_->SetY(y, 0);
  }
  UpdateThumbSize();
  UpdateThumbPosition(0);
}

// Widening through int64_t keeps the sign of the offset: -24 travels as 0xFFFFFFFFFFFFFFE8 and
// casts back to -24.
void CKV3ScrollBar::TellOwner(int32_t y) {
  (void)Notify(control_msg::kScrolled, static_cast<uint64_t>(static_cast<int64_t>(y)));
}

void CKV3ScrollBar::MoveContent(int32_t y) {
  // The content moves first because the thumb's place is read from its y.
  if (content_->GetPosition().y != y) (void)content_->SetY(y, 0);
  UpdateThumbPosition(1);
}

// `back` means towards the top, so y grows. From -890, 24 pixels forward gives -914, clamped to
// -900; the owner is told the clamped value, even when nothing moved.
void CKV3ScrollBar::ScrollBy(bool back, int32_t pixels) {
  if (!Scrollable()) return;
  const int64_t y = content_->GetPosition().y;
  const int32_t moved = Clamp(back ? y + pixels : y - pixels);
  MoveContent(moved);
  TellOwner(moved);
}

void CKV3ScrollBar::ScrollPage(bool back) {
  if (view_ != nullptr) ScrollBy(back, view_->GetHeight());
}

void CKV3ScrollBar::ScrollIntoView(CWidget* widget) {
  if (widget == nullptr || !Scrollable() || content_->GetParent() == nullptr) return;
  CWidget* parent = content_->GetParent();
  // The widget's rectangle goes through root coordinates into those of the content's parent, so it
  // may sit at any depth below the content.
  IRect r{0, 0, widget->GetWidth(), widget->GetHeight()};
  widget->LocalToRootRect(r);
  parent->RootToLocalRect(r);
  const int32_t height = parent->GetHeight();
  if (r.top >= 0 && r.bottom <= height) return;
  const int64_t y = content_->GetPosition().y;
  int64_t to = y;
  if (r.top < 0) {
    // With the content at -100 and the widget's top at -40, the new y is -60. The top is tested
    // first, so a widget overlapping both edges shows its top.
    to = y - r.top;
  } else if (r.bottom > height) {
    // Moves just far enough to show the lower edge: bottom 350 in a height of 300 takes y from
    // -100 to -150.
    to = y - (int64_t{r.bottom} - height);
  }
  const int32_t clamped = Clamp(to);
  if (clamped != y) (void)content_->SetY(clamped, 0);
  UpdateThumbPosition(0);
}

gCStatus CKV3ScrollBar::OnWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint,
                                IPoint wheel) {
  auto* self = static_cast<CKV3ScrollBar*>(context);
  handledBy = widget;
  // One notch away from the user is -120: the content moves down, towards its top.
  const int32_t pixels = wheel.y / 5;  // truncated toward zero
  // A wheel of -120 gives -24 pixels, which is 24 pixels back; values between -4 and 4 give 0 and
  // scroll nothing.
  if (pixels != 0) self->ScrollBy(pixels < 0, std::abs(pixels));
  return kStatusOk;
}

gCStatus CKV3ScrollBar::SetColour(const uint32_t* colour) {
  if (colour == nullptr) return kStatusOk;
  const uint32_t c = *colour;
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(c >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(c >> 8 & 0xFFu) / 255.0f, static_cast<float>(c & 0xFFu) / 255.0f, h,
           l, s);
  // Too dark, too pale or too grey to read as a colour: plain light grey.
  const bool grey = l <= 0.2f || l > 0.9f || s < 0.2f;
  // 0xFF202020 has a lightness of about 0.13 and becomes light grey, while 0xFF2060C0 (lightness
  // 0.44, saturation 0.71) is kept.
  const uint32_t tint = grey ? 0xFFD0D0D0u : c;
  auto* gradient =
      thumb_ != nullptr ? dynamic_cast<CWidgetEffectGradient*>(thumb_->GetEffectFront(0)) : nullptr;
  if (gradient != nullptr) {
    // Both stops get the same colour, which makes the gradient an even tint.
    gradient->Gradient().SetStopColour(0, tint);
    gradient->Gradient().SetStopColour(1, tint);
    gradient->SetBlendMode(grey ? 5 : 27);
    // The stops were changed on the gradient itself, so its owner widget has to be told.
    if (CWidget* owner = gradient->GetOwner()) (void)owner->OnEffectChanged(gradient, 0);
  }
  // A glyph is null when AddArrow() could not create it; the tint goes to the glyph's first child.
  for (CWidget* glyph : {upGlyph_, downGlyph_}) {
    if (glyph == nullptr || glyph->GetChildCount() == 0) continue;
    if (auto* first = dynamic_cast<CCoWidget*>(glyph->GetChild(0))) (void)first->SetColour(tint, 0);
  }
  return kStatusOk;
}

// ---- Items and type-ahead ----

void CKV3ScrollBar::AddItem(const gCString& text, uint64_t data) {
  // Data 0 is refused because TypeAheadFind() returns 0 for "no new match".
  if (text.IsEmpty() || data == 0) return;
  auto* item = new Item{gCString(text), data};
  if (item == nullptr) return;
  int32_t at = items_.Count();
  for (int32_t i = 0; i < items_.Count(); ++i) {
    // Inserting before the first entry that is not smaller keeps the list sorted, which
    // TypeAheadFind() relies on; a duplicate lands ahead of its equal.
    if (CompareFolded(items_[i]->text, text) >= 0) {
      at = i;
      break;
    }
  }
  if (items_.InsertAt(at, item) != 0) delete item;
}

void CKV3ScrollBar::ClearItems() {
  for (Item* item : items_) delete item;
  (void)items_.RemoveAll();
  // A match kept past the list's end would start the next search outside it.
  currentMatch_ = -1;
  search_ = gCString();
}

const gCString& CKV3ScrollBar::GetItemText(int32_t index) const {
  // The static empty text lets a bad index return a reference that stays valid; a reference to a
  // real item ends with ClearItems().
  static const gCString kEmpty;
  return index >= 0 && index < items_.Count() ? items_[index]->text : kEmpty;
}

// Extends the search text and returns the data of a newly reached entry. With "Bar" and "Bat",
// typing "b" returns Bar's data, "a" returns 0 because the match stays, and "t" moves on to Bat.
uint64_t CKV3ScrollBar::TypeAheadFind(const gCString& typed) {
  // After a pause longer than kTypeAheadPause the next key starts a new search from the top.
  if (searchTimer_.ElapsedMilliseconds() > kTypeAheadPause) {
    search_ = gCString();
    currentMatch_ = -1;
  }
  if (currentMatch_ >= items_.Count()) currentMatch_ = -1;
  gCString longer = search_.Concat(typed);
  search_ = longer;
  uint64_t result = 0;
  // The search resumes at the current match: a longer text can only match there or further down in
  // the sorted list.
  for (int32_t i = currentMatch_ < 0 ? 0 : currentMatch_; i < items_.Count(); ++i) {
    const gCString& text = items_[i]->text;
    const int64_t n = std::min(search_.GetLength(), text.GetLength());
    if (n == 0) continue;
    const int32_t order = CompareFolded(search_, text, n);
    if (order > 0) continue;
    // The list is sorted, so once an entry is greater than the search text no later one can match.
    if (order < 0) break;
    if (i != currentMatch_) {
      currentMatch_ = i;
      result = items_[i]->data;
    }
    break;
  }
  searchTimer_.Start();
  return result;
}

// ---- Messages from the buttons ----

CKV3ScrollBar::Part CKV3ScrollBar::PartOf(uint64_t sender) const {
  for (CKV2Button* button : buttons_) {
    // The sender is only compared as an address and never dereferenced. The cast to gCCmdTarget
    // matters, since a base part can lie at another address than the whole object.
    if (reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(button)) != sender) continue;
    CWidget* w = button->GetWidget();
    if (w == track_) return Part::kTrack;
    if (w == thumb_) return Part::kThumb;
    // The null tests keep a button without a widget from passing for an arrow whose glyph is
    // missing.
    if (w != nullptr && w == upGlyph_) return Part::kUp;
    if (w != nullptr && w == downGlyph_) return Part::kDown;
  }
  return Part::kNone;
}

CKV2Control* CKV3ScrollBar::GetPartButton(const CWidget* part) const {
  for (CKV2Button* button : buttons_)
    if (part != nullptr && button->GetWidget() == part) return button;
  return nullptr;
}

bool CKV3ScrollBar::AboveThumb(int32_t y) const { return y < thumb_->GetPosition().y; }

bool CKV3ScrollBar::WithinThumb(int32_t y) const {
  const IRect& r = thumb_->GetContentBounds();
  // `y` is in track coordinates and both edges count as inside. A hidden thumb contains nothing.
  return thumb_->IsVisible() != 0 && y >= r.top && y <= r.bottom;
}

int64_t CKV3ScrollBar::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  const Part part = PartOf(a);
  // `b` carries a pointer whose type depends on the message, so zero is refused before the casts
  // below.
  if (part == Part::kNone || b == 0) return 0;
  switch (id) {
    case control_msg::kPress: {
      const IPoint point = *reinterpret_cast<const IPoint*>(b);
      if (part == Part::kTrack) return PressTrack(point);
      if (part == Part::kThumb) return PressThumb(point);
      return PressArrow(part == Part::kUp);
    }
    case control_msg::kClick:
      return Click(part, *reinterpret_cast<const IPoint*>(b));
    case control_msg::kDragPhase:
      return DragPhase(part, *reinterpret_cast<const ControlDragPhase*>(b));
    default:
      return 0;
  }
}

namespace {

struct TrackHold {
  CKV3ScrollBar* bar;
  int32_t pressY;
  bool back;
  uint32_t delay = 250;
  CTimer last;
  bool paged = false;
  bool (*within)(CKV3ScrollBar*, int32_t);
};

}  // namespace

// Pages repeatedly while the track is held. The direction is fixed at the press, and the result is
// 0 if no page was made, which leaves a short press to Click().
int64_t CKV3ScrollBar::PressTrack(IPoint point) {
  TrackHold hold{this, point.y, AboveThumb(point.y), 250, {}, false, nullptr};
  hold.within = [](CKV3ScrollBar* bar, int32_t y) { return bar->WithinThumb(y); };
  hold.last.Start();
  HeldPress press;
  press.widget = track_;
  press.owner = &Life();
  // `hold` lives on this stack frame, so the step may use it only while RunHeldPress() is running.
  press.context = &hold;
  press.step = [](void* context) {
    auto& h = *static_cast<TrackHold*>(context);
    // Paging stops once the thumb has come under the press point.
    if (h.within(h.bar, h.pressY)) return false;
    if (h.last.ElapsedMilliseconds() >= h.delay) {
      h.bar->ScrollPage(h.back);
      // The first page comes after 250 ms, then the waits shrink to 200, 150, 100 and 50 ms, where
      // they stay.
      if (h.delay > 50) h.delay -= 50;
      h.last.Start();
      h.paged = true;
    }
    return true;
  };
  // The bar may no longer exist after kGone, so no member is touched from here on.
  if (RunHeldPress(press) == HeldPressEnd::kGone) return control_msg::kTakeOver;
  return hold.paged ? control_msg::kTakeOver : 0;
}

void CKV3ScrollBar::FollowThumb(int32_t thumbY, int32_t range, int32_t viewH, int32_t contentH) {
  // An unmoved thumb neither redraws the content nor notifies the owner again.
  if (thumbY == thumb_->GetPosition().y) return;
  (void)thumb_->SetY(thumbY, 0);
  // The inverse of UpdateThumbPosition(): thumb 75 of range 150, view 300 and content 1200 give
  // 0.5 * -900 = -450. Callers make sure `range` is above zero. The thumb is not recomputed from
  // the result, so it stays under the pointer.
  const int32_t y = RoundHalf(static_cast<double>(thumbY) / range *
                              static_cast<double>(int64_t{viewH} - contentH));
  (void)content_->SetY(y, 1);
  TellOwner(y);
}

namespace {

struct ThumbHold {
  CKV3ScrollBar* bar;
  IPoint grip;
  int32_t range;
  int32_t viewH;
  int32_t contentH;
  int32_t lastY;
  void (*follow)(CKV3ScrollBar*, const ThumbHold&, int32_t);
};

}  // namespace

int64_t CKV3ScrollBar::PressThumb(IPoint point) {
  if (!Scrollable()) return control_msg::kTakeOver;
  const int32_t range = track_->GetHeight() - thumb_->GetHeight();
  // A track no taller than the thumb leaves nowhere to drag it.
  if (range <= 0) return control_msg::kTakeOver;
  // INT32_MIN as the last y makes the first tick apply the pointer's position whatever it is.
  ThumbHold hold{this, point, range, view_->GetHeight(), content_->GetHeight(), INT32_MIN, nullptr};
  hold.follow = [](CKV3ScrollBar* bar, const ThumbHold& h, int32_t y) {
    // Pointer minus grip is the thumb's top: a pointer at 85 in the track with a grip of 10 puts
    // the thumb at 75.
    bar->FollowThumb(std::clamp(y - h.grip.y, 0, h.range), h.range, h.viewH, h.contentH);
  };
  HeldPress press;
  press.widget = thumb_;
  press.owner = &Life();
  press.context = &hold;
  press.step = [](void* context) {
    auto& h = *static_cast<ThumbHold*>(context);
    const IPoint at = PointerInBar(h.bar->GetTrack());
    if (at.y != h.lastY) {
      h.lastY = at.y;
      h.follow(h.bar, h, at.y);
    }
    return true;
  };
  (void)RunHeldPress(press);  // every end leaves the thumb where the last tick put it
  return control_msg::kTakeOver;
}

namespace {

struct ArrowHold {
  CKV3ScrollBar* bar;
  bool up;
  int32_t step = 1;
  bool stepped = false;
};

}  // namespace

// A held arrow scrolls 1 pixel on the first tick, 2 on the next, and so on up to 10 per tick.
// Without a tick the result is 0, and Click() then moves a whole page.
int64_t CKV3ScrollBar::PressArrow(bool up) {
  ArrowHold hold{this, up, 1, false};
  HeldPress press;
  press.widget = up ? upGlyph_ : downGlyph_;
  press.owner = &Life();
  press.context = &hold;
  press.step = [](void* context) {
    auto& h = *static_cast<ArrowHold*>(context);
    h.bar->ScrollBy(h.up, h.step);
    h.step = std::min(h.step + 1, 10);
    h.stepped = true;
    return true;
  };
  if (RunHeldPress(press) == HeldPressEnd::kGone) return control_msg::kTakeOver;
  return hold.stepped ? control_msg::kTakeOver : 0;
}

int64_t CKV3ScrollBar::Click(Part part, IPoint point) {
  if (part == Part::kTrack) {
    // A click on the thumb's own stretch of the track does nothing; elsewhere it pages towards the
    // click.
    if (!WithinThumb(point.y)) ScrollPage(AboveThumb(point.y));
  } else if (part == Part::kUp || part == Part::kDown) {
    ScrollPage(part == Part::kUp);
  }
  return 0;
}

// Does the work of the held presses one message at a time: phase 0 begins, phase 2 ends, and other
// phases are moves or repeats. What must last between messages is in gDrag.
int64_t CKV3ScrollBar::DragPhase(Part part, const ControlDragPhase& p) {
  CWidget* pressed = part == Part::kTrack   ? track_
                     : part == Part::kThumb ? thumb_
                     : part == Part::kUp    ? upGlyph_
                                            : downGlyph_;
  if (p.phase == 0) {
    gDrag.moved = false;
    gDrag.step = 1;
    if (part == Part::kTrack) {
      gDrag.back = AboveThumb(p.y);
      gDrag.stamp.Start();
    } else if (part == Part::kThumb) {
      IPoint inTrack{p.x, p.y};
      // The thumb moves during the drag, so its own coordinates shift under the pointer; positions
      // are compared in the track's.
      thumb_->LocalToParent(inTrack);
      gDrag.grip = {p.x, p.y};
      gDrag.range = track_->GetHeight() - thumb_->GetHeight();
      gDrag.viewH = view_->GetHeight();
      gDrag.contentH = content_->GetHeight();
      gDrag.last = inTrack;
    }
    (void)CBackdrop::PushCapture(pressed);  // a full stack leaves the drag uncaptured
    return control_msg::kTakeOver;
  }
  if (p.phase == 2) {
    // Pops only a capture that is still ours, as the push may have failed or another widget may be
    // on top.
    if (CBackdrop::GetCaptureWidget() == pressed) CBackdrop::PopCapture();
    // A track press that never paged returns 0, as in PressTrack().
    return part == Part::kTrack && !gDrag.moved ? 0 : control_msg::kTakeOver;
  }
  switch (part) {
    case Part::kTrack:
      // Unlike the held press, the wait between pages stays at 250 ms.
      if (WithinThumb(p.y) || gDrag.stamp.ElapsedMilliseconds() < 250) break;
      ScrollPage(gDrag.back);
      gDrag.stamp.Start();
      gDrag.moved = true;
      break;
    case Part::kThumb: {
      IPoint inTrack{p.x, p.y};
      thumb_->LocalToParent(inTrack);
      if (inTrack.y == gDrag.last.y) break;
      // The same mend as the held press: no room, no drag.
      if (gDrag.range > 0 && Scrollable()) {
        FollowThumb(std::clamp(inTrack.y - gDrag.grip.y, 0, gDrag.range), gDrag.range, gDrag.viewH,
                    gDrag.contentH);
      }
      gDrag.last = inTrack;
      break;
    }
    default:
      // Only the two arrows reach this, since HandleMessage() has already turned away kNone.
      ScrollBy(part == Part::kUp, gDrag.step);
      gDrag.step = std::min(gDrag.step + 1, 10);
      break;
  }
  return control_msg::kTakeOver;
}
