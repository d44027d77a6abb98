// The gradient editor's working copy, its markers, the selection and the property panels, the
// keys and OK. Colours, the pane menu and the files are in GradientPaneColours.cpp.
#include <cstdint>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/floating/gradients/CKV4GradientPane.h"
#include "ui/floating/gradients/CKV4GradientPoint.h"
#include "ui/floating/gradients/GradientCompletion.h"
#include "ui/floating/gradients/GradientIds.h"

namespace {

namespace gi = gradient_ids;

// Returned when the widget tree lacks something the pane cannot work without: the content widget,
// the preview or one of the two bars.
constexpr gCStatus kGradientPaneNoTree = 22;
// Returned when a gradient cannot be brought into the working copy, and also when a property panel
// or the preview's image cannot be had.
constexpr gCStatus kGradientPaneNoCopy = 24;

// Attaches a control to the widget and gives it to the pane; a control that cannot be made
// is left out.
template <class Control>
Control* AdoptGradientControl(CKV3ControlPane* pane, CWidget* widget, uint32_t argument) {
  if (widget == nullptr) return nullptr;
  auto* control = new Control();
  control->SetWidget(widget);
  control->SetOwner(pane);
  control->SetControlId(widget->GetId());
  // The control joins the pane only once it is attached. Until AddControl succeeds it still
  // belongs to this function, so a failure of either call deletes it here; after success the pane
  // has it and the returned pointer is only a borrowed one.
  if (control->Attach(argument) != kStatusOk || pane->AddControl(control) != kStatusOk) {
    delete control;
    return nullptr;
  }
  return control;
}

// The slider counterpart of AdoptGradientControl, with the same ownership on failure. It is
// separate because a slider attaches with a record that carries its label, not with a plain
// number. The record is a local, filled in before Attach reads it.
CKV4Slider* AdoptGradientSlider(CKV3ControlPane* pane, CWidget* widget, uint32_t text) {
  if (widget == nullptr) return nullptr;
  CKV4SliderCreator record(CKV4SliderCreator::kNoText, 1, 0, 0.0f, 1.0f);
  record.label = GradientText(text);
  auto* slider = new CKV4Slider();
  slider->SetWidget(widget);
  slider->SetOwner(pane);
  slider->SetControlId(widget->GetId());
  if (slider->Attach(&record) != kStatusOk || pane->AddControl(slider) != kStatusOk) {
    delete slider;
    return nullptr;
  }
  return slider;
}

// The preview is drawn into: it gets an image of its own, never one the tree or a pool shares.
void GiveOwnImage(CWidget* widget) {
  auto* strip = dynamic_cast<CImWidget*>(widget);
  if (strip == nullptr || strip->GetWidth() <= 0 || strip->GetHeight() <= 0) return;
  auto* image = new CImage(strip->GetWidth(), strip->GetHeight());
  if (image->GetPixels() == nullptr) {
    delete image;
    return;
  }
  {
    // Opaque: the preview keeps the image's own alpha.
    CImNav nav(image);
    const uint32_t opaque = 0xFFFFFFFFu;
    if (nav.IsLocked()) nav.Fill(&opaque);
  }
  // The strip takes the image over only when SetImage succeeds. After a failure the image is still
  // ours and has to be deleted.
  if (strip->SetImage(image, 0, 0) != kStatusOk) delete image;
}

// Deletes the marker objects only. Their widgets are children of the bars and are handled
// separately by ClearPointControls and DeletePoint. The array is emptied as well, so that no
// deleted pointer stays in it.
void DeleteMarkers(gCArray<CKV4GradientPoint*>& markers) {
  for (CKV4GradientPoint* marker : markers) delete marker;
  (void)markers.RemoveAll();
}

// Gives the place in the marker array, which is the order of creation and need not be the order of
// the points in the gradient. The result is -1 when the marker is not listed, so callers test it
// before they remove anything.
int32_t IndexOfMarker(const gCArray<CKV4GradientPoint*>& markers, const CKV4GradientPoint* m) {
  for (int32_t i = 0; i < markers.Count(); ++i)
    if (markers[i] == m) return i;
  return -1;
}

float ClampedChannel(float value) { return ClampGradientUnit(value); }

}  // namespace

CKV4GradientPane::CKV4GradientPane() {
  contentId = gi::kPane;
  modal = 1;
  // The working copy goes with the pane, so edits that OnCleanup did not hand to the engine are
  // lost when it closes.
  destroyWhenClosed = 1;
}

CKV4GradientPane::~CKV4GradientPane() {
  delete working_;
  // The marker widgets are the bars' and go with the tree.
  ClearPointControls(false);
}

// Asked for afresh at each use and not kept: points that follow an engine colour must be resolved
// with the colours of the moment.
GradientColours CKV4GradientPane::EngineColours() const {
  return GetGradientControlHost()->GetColours();
}

// Resolves the point's colour source through the working gradient and packs the result as opaque
// alpha, red, green, blue from the top byte down. For example 1.0, 0.2, 0.0 gives the bytes 255,
// 51, 0 and so 0xFFFF3300. Without a working copy the result is opaque black.
uint32_t CKV4GradientPane::PackedPointColour(const KVGradientPoint& point) const {
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  if (working_ != nullptr) working_->GetPointColour(point, EngineColours(), rgb);
  uint32_t packed = 0xFF000000u;
  for (int c = 0; c < 3; ++c)
    packed |= static_cast<uint32_t>(GradientRound(ClampedChannel(rgb[c]) * 255.0)) << (16 - 8 * c);
  return packed;
}

gCStatus CKV4GradientPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kGradientPaneNoTree;
  if (CWidget* area = content->FindChildById(gi::kBackdropArea))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, area);
  preview_ = content->FindChildById(gi::kPreview);
  colourBar_ = content->FindChildById(gi::kColourBar);
  alphaBar_ = content->FindChildById(gi::kAlphaBar);
  // The three parts are required, and this test comes before they are used. The other widgets are
  // optional: a missing one just leaves its control out.
  if (preview_ == nullptr || colourBar_ == nullptr || alphaBar_ == nullptr)
    return kGradientPaneNoTree;
  GiveOwnImage(preview_);
  (void)AdoptGradientControl<CKV2Button>(this, colourBar_, 0);
  (void)AdoptGradientControl<CKV2Button>(this, alphaBar_, 0);
  (void)AdoptGradientControl<CKV3PushButton>(this, content->FindChildById(gi::kMenuButton),
                                             gi::kMenuButtonFace);
  // Lays the two lead and swatch pairs out in one row, since their widths are known only now. A
  // lead is followed by a gap of 5, a swatch by one of 10. With a lead 30 wide and a swatch 20
  // wide, the lead sits at 10, its swatch at 45 and the second lead at 75. A missing widget takes
  // no room.
  int32_t x = 10;
  for (uint32_t id : {gi::kFirstLead, gi::kFirstSwatch, gi::kSecondLead, gi::kSecondSwatch}) {
    CWidget* widget = content->FindChildById(id);
    if (widget == nullptr) continue;
    (void)widget->SetX(x, 0);
    const int32_t right = x + widget->GetWidth();
    if (id == gi::kFirstSwatch || id == gi::kSecondSwatch) {
      x = right + 10;
      (void)AdoptGradientControl<CKV2Button>(this, widget, 0);
    } else {
      x = right + 5;
    }
  }
  // The text may end in three dots, as a menu entry does, and the title drops them. A text that is
  // nothing but the dots is kept, because the length must be above 3.
  gCString title = GradientText(gi::kTitleText);
  const int64_t n = title.GetLength();
  if (n > 3 && title.CharAt(n - 1) == u'.' && title.CharAt(n - 2) == u'.' &&
      title.CharAt(n - 3) == u'.')
    title = title.Left(n - 3);
  (void)SetTitle(title, 0);
  return kStatusOk;
}

// The parameter is the address of the gradient to edit, or 0 for the engine's current one. Loading
// comes first and its failure stops the opening, so the base class is not reached without a
// working copy. The two swatch calls pass 0xFFFFFFFF, which makes them ask the engine.
gCStatus CKV4GradientPane::OnOpening(uint32_t zero, uint32_t update, uint64_t parameter) {
  if (gCStatus s = LoadGradient(reinterpret_cast<const CGradientDef*>(parameter), 0)) return s;
  (void)SetFirstColourSwatch(0xFFFFFFFFu);
  (void)SetSecondColourSwatch(0xFFFFFFFFu);
  (void)ForwardToUI(gi::kMsgSound, reinterpret_cast<uintptr_t>(this), 2);
  return CKV3ControlPane::OnOpening(zero, update, parameter);
}

gCStatus CKV4GradientPane::OnCleanup(uint32_t animate, uint32_t update, uint64_t result) {
  // Only closing with OK sends the edits on; with another result the working copy is simply
  // dropped. The engine receives the address of a pointer to the gradient, the same shape
  // LoadGradient uses when it asks for the current one. This must happen before the base cleanup
  // runs.
  if (result == kControlPaneOkId && working_ != nullptr) {
    CGradientDef* slot = working_;
    (void)ForwardToEngine(gi::kMsgCurrentGradient, reinterpret_cast<uintptr_t>(this),
                          reinterpret_cast<uintptr_t>(&slot));
  }
  return CKV3ControlPane::OnCleanup(animate, update, result);
}

gCStatus CKV4GradientPane::Dismiss(uint32_t result) { return Close(0, 1, result); }

// Replaces the working copy with a copy of source, or of the engine's current gradient when source
// is null. The old copy is deleted before source is read, so source must never be working_ itself.
// The selection and the markers go first too, since they refer to points by ids of the old
// gradient.
gCStatus CKV4GradientPane::LoadGradient(const CGradientDef* source, uint32_t redraw) {
  delete working_;
  working_ = nullptr;
  selected_ = nullptr;
  ClearPointControls(true);
  working_ = new CGradientDef();
  if (source == nullptr) {
    CGradientDef* current = nullptr;
    (void)ForwardToEngineNoFlag(gi::kMsgCurrentGradient, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&current));
    if (current == nullptr) return kGradientPaneNoCopy;
    source = current;
  }
  if (working_->CopyFrom(*source) != kStatusOk) {
    delete working_;
    working_ = nullptr;
    return kGradientPaneNoCopy;
  }
  // Runs on the copy, so the caller's gradient stays as it was. It must come before the preview
  // and the markers, which are both made from the completed points.
  if (CompleteGradientPoints(*working_, EngineColours()) != kStatusOk) {
    delete working_;
    working_ = nullptr;
    return kGradientPaneNoCopy;
  }
  (void)RefreshPreview(0);
  (void)RebuildPointControls(redraw);
  return kStatusOk;
}

// Makes the markers anew from the working copy, which is the only source of truth for them. Colour
// points come first, so the first colour point becomes the selected one; a gradient without colour
// points ends up with no selection.
gCStatus CKV4GradientPane::RebuildPointControls(uint32_t redraw) {
  if (working_ == nullptr || colourBar_ == nullptr || alphaBar_ == nullptr) return 6;
  ClearPointControls(true);
  selected_ = nullptr;
  for (int32_t i = 0; i < working_->ColourPoints().Count(); ++i)
    (void)CreatePointControls(&working_->ColourPoints()[i]);
  if (colourMarkers_.Count() > 0) (void)SelectPointControl(colourMarkers_[0], 0);
  for (int32_t i = 0; i < working_->AlphaPoints().Count(); ++i)
    (void)CreatePointControls(&working_->AlphaPoints()[i]);
  if (redraw != 0) colourBar_->Update();
  return kStatusOk;
}

// Pass true while the tree is alive: the bars then delete the marker widgets. Pass false when the
// tree is going or gone, so that the bars are not touched and only the marker objects are freed.
// In the first case the widgets are gone before the markers are deleted, so deleting a marker must
// not depend on its widget.
void CKV4GradientPane::ClearPointControls(bool detachWidgets) {
  if (detachWidgets) {
    // The marker widgets are the only children the bars have.
    for (CWidget* bar : {colourBar_, alphaBar_})
      if (bar != nullptr) (void)bar->DeleteAllChildren(0);
  }
  // The selection points into the marker arrays emptied below and would otherwise be left
  // dangling.
  if (selected_ != nullptr) selected_ = nullptr;
  DeleteMarkers(colourMarkers_);
  DeleteMarkers(alphaMarkers_);
  DeleteMarkers(colourMidpoints_);
  DeleteMarkers(alphaMidpoints_);
}

// Makes one marker: a widget on the bar of that kind and an object in the matching array.
// Ownership moves in steps. Until AddChild succeeds both are deleted here; after it the widget
// belongs to the bar, so a failed Add removes it through DeleteChild and deletes only the marker
// object.
CKV4GradientPoint* CKV4GradientPane::MakeMarker(const KVPointHead* point, int32_t kind,
                                                bool midpoint) {
  CWidget* bar = GetBar(kind);
  CMaskWidget* widget =
      CMaskWidget::Create(midpoint ? gi::kMidpointMarker : gi::kPointMarker, nullptr, nullptr);
  if (widget == nullptr || bar == nullptr) {
    delete widget;
    return nullptr;
  }
  // The frames are an 8-bit list of the marker's own id.
  const uint32_t frames = midpoint ? gi::kMidpointMarker : gi::kPointMarker;
  if (gCImageList8* list = gCImageList8::GetFromRes(frames, nullptr, nullptr))
    (void)widget->SetImageList(list);
  auto* marker = new CKV4GradientPoint(this, widget);
  if (bar->AddChild(widget, 0) != kStatusOk) {
    delete widget;
    delete marker;
    return nullptr;
  }
  gCArray<CKV4GradientPoint*>& list = midpoint ? (kind == 0 ? colourMidpoints_ : alphaMidpoints_)
                                               : (kind == 0 ? colourMarkers_ : alphaMarkers_);
  if (list.Add(marker) != kStatusOk) {
    (void)bar->DeleteChild(widget, 0);
    delete marker;
    return nullptr;
  }
  (void)point;
  return marker;
}

CKV4GradientPoint* CKV4GradientPane::CreatePointControls(const KVPointHead* point) {
  if (point == nullptr) return nullptr;
  // The reserved field tells the two sorts of point apart: 0 is a colour point, anything else an
  // alpha point. The kind then picks the bar and the arrays.
  const int32_t kind = point->reserved == 0 ? 0 : 1;
  CKV4GradientPoint* marker = MakeMarker(point, kind, false);
  if (marker == nullptr || marker->Init(point, false) != kStatusOk) return nullptr;
  // Without its midpoint marker the point still works; its gap shows no handle.
  if (CKV4GradientPoint* midpoint = MakeMarker(point, kind, true)) {
    // The link runs both ways: selection and deletion go from a point to its midpoint, and the Tab
    // key goes from a midpoint back to its point. Both are set before the midpoint's Init.
    marker->SetLink(midpoint);
    midpoint->SetLink(marker);
    (void)midpoint->Init(point, true);
  }
  return marker;
}

// Searches the point markers of both bars. Midpoint markers are left out, so an id leads to the
// point itself and never to the handle of its gap.
CKV4GradientPoint* CKV4GradientPane::FindPointControl(uint32_t id) const {
  for (const gCArray<CKV4GradientPoint*>* list : {&colourMarkers_, &alphaMarkers_})
    for (CKV4GradientPoint* marker : *list)
      if (marker->GetPointId() == id) return marker;
  return nullptr;
}

// Makes one marker the selected one and brings the rest into line. The selected marker shows frame
// 0 and has user data 1. The others have user data 0 and show frame 1 for a colour point and frame
// 2 for an alpha point or a midpoint. For a point marker a working gradient must be present, as
// its point count is read.
gCStatus CKV4GradientPane::SelectPointControl(CKV4GradientPoint* marker, uint32_t redraw) {
  if (marker == nullptr) return 6;
  const bool midpointSelected = marker->GetKind() == CKV4GradientPoint::kMidpoint;
  if (CMaskWidget* widget = marker->GetWidget()) {
    (void)widget->ShowFrame(0, 0, 0);
    (void)widget->SetUserData(0, 1);
    (void)widget->Refresh(0);
  }
  // Shown before it is placed: a hidden midpoint marker keeps its old place.
  if (midpointSelected && marker->GetWidget() != nullptr) {
    marker->GetWidget()->SetVisible(1, 0);
    (void)marker->PositionMidpoint();
  }
  for (const gCArray<CKV4GradientPoint*>* list : {&colourMarkers_, &alphaMarkers_}) {
    for (CKV4GradientPoint* other : *list) {
      if (other == marker || other->GetWidget() == nullptr) continue;
      (void)other->GetWidget()->ShowFrame(other->GetKind() == CKV4GradientPoint::kColour ? 1 : 2, 0,
                                          0);
      (void)other->GetWidget()->SetUserData(0, 0);
      (void)other->GetWidget()->Refresh(0);
    }
  }
  for (const gCArray<CKV4GradientPoint*>* list : {&colourMidpoints_, &alphaMidpoints_}) {
    for (CKV4GradientPoint* other : *list) {
      if (other == marker || other->GetWidget() == nullptr) continue;
      (void)other->GetWidget()->ShowFrame(2, 0, 0);
      (void)other->GetWidget()->SetUserData(0, 0);
      // With a point selected, the other midpoints are hidden here and the neighbouring ones are
      // shown again below. With a midpoint selected they keep their state, so the handles that
      // were visible stay within reach.
      if (!midpointSelected) other->GetWidget()->SetVisible(0, 0);
      (void)other->GetWidget()->Refresh(0);
    }
  }
  // A point's midpoint marker belongs to the gap before it, so the two handles beside a point are
  // its own and that of the next point. With four points and index 1 selected, the gaps 0 to 1 and
  // 1 to 2 get handles. Index 0 has no gap before it and index 3 none after it.
  if (!midpointSelected) {
    const int32_t index = marker->GetPointIndex();
    const int32_t count = marker->GetKind() == CKV4GradientPoint::kColour
                              ? working_->ColourPoints().Count()
                              : working_->AlphaPoints().Count();
    const auto show = [](CKV4GradientPoint* midpoint) {
      if (midpoint == nullptr || midpoint->GetWidget() == nullptr) return;
      midpoint->GetWidget()->SetVisible(1, 0);
      (void)midpoint->PositionMidpoint();
    };
    if (index > 0) show(marker->GetLink());
    if (index >= 0 && index < count - 1)
      if (CKV4GradientPoint* next = marker->GetNextPointControl()) show(next->GetLink());
  }
  // Set before the property panel is updated and before any redraw, so that both already find the
  // new selection.
  selected_ = marker;
  (void)UpdateSelectionControls(marker);
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

// Builds the panel for kind 0 (colour), 1 (alpha) or 2 (midpoint) the first time it is needed.
// Later calls find it in the content tree by its id, so its texts and controls are set up only
// once.
CWidget* CKV4GradientPane::GetPropertyPanel(int32_t kind) {
  const uint32_t id = kind == 0   ? gi::kColourPanel
                      : kind == 1 ? gi::kAlphaPanel
                                  : gi::kMidpointPanel;
  CWidget* content = GetContentWidget();
  if (content == nullptr) return nullptr;
  if (CWidget* known = content->FindChildById(id)) return known;
  CWidget* panel = kind == 2 ? CWidget::Create(id, nullptr, nullptr)
                             : static_cast<CWidget*>(CCoWidget::Create(id, nullptr, nullptr));
  if (panel == nullptr) return nullptr;
  if (content->AddChild(panel, 0) != kStatusOk) {
    delete panel;
    return nullptr;
  }
  // A panel in the tree must also be in panels_, because UpdateSelectionControls shows and hides
  // panels through that array. If it cannot be listed it is taken out of the tree again, and the
  // next call can try afresh.
  if (panels_.Add(panel) != kStatusOk) {
    (void)content->DeleteChild(panel, 0);
    return nullptr;
  }
  if (kind != 2) (void)AddShadedBackdrop(nullptr, nullptr, 0, panel);
  const uint32_t heading = kind == 0   ? gi::kColourHeading
                           : kind == 1 ? gi::kAlphaHeading
                                       : gi::kMidpointHeading;
  if (auto* text = dynamic_cast<CTxWidget*>(panel->FindChildById(gi::kHeading)))
    (void)text->SetText(GradientText(heading), 1, 0);
  if (kind == 0) {
    if (auto* text = dynamic_cast<CTxWidget*>(panel->FindChildById(gi::kColourLabel)))
      (void)text->SetText(GradientText(gi::kColourLabelText), 1, 0);
    (void)AdoptGradientSlider(this, panel->FindChildById(gi::kColourPosition), gi::kPositionText);
    (void)AdoptGradientControl<CKV3PushButton>(this, panel->FindChildById(gi::kColourDelete),
                                               gi::kDeleteFace);
    (void)AdoptGradientControl<CKV3PushButton>(this, panel->FindChildById(gi::kSourceButton),
                                               gi::kMenuButtonFace);
    (void)AdoptGradientControl<CKV2Button>(this, panel->FindChildById(gi::kPointColour), 0);
  } else if (kind == 1) {
    (void)AdoptGradientSlider(this, panel->FindChildById(gi::kAlphaPosition), gi::kPositionText);
    (void)AdoptGradientSlider(this, panel->FindChildById(gi::kOpacity), gi::kOpacityText);
    (void)AdoptGradientControl<CKV3PushButton>(this, panel->FindChildById(gi::kAlphaDelete),
                                               gi::kDeleteFace);
  } else {
    (void)AdoptGradientSlider(this, panel->FindChildById(gi::kMidpointSlider), gi::kPositionText);
  }
  return panel;
}

// Hands the value over by address, for the length of the call. A control that was left out is
// skipped.
void CKV4GradientPane::SetSliderValue(uint32_t id, float value) {
  if (CKV2Control* control = FindControl(id))
    (void)control->HandleMessage(control_msg::kValue, reinterpret_cast<uintptr_t>(this),
                                 reinterpret_cast<uintptr_t>(&value), 1);
}

void CKV4GradientPane::ShowPointColour(uint32_t packed) {
  CKV2Control* control = FindControl(gi::kPointColour);
  auto* swatch = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
  if (swatch == nullptr) return;
  (void)swatch->SetColour(packed | 0xFF000000u, 0);
  swatch->InvalidateContent(0);
}

// Fills the panel that fits the marker from its point, then shows that panel and hides the others.
// The panel must be fetched first: its controls exist only after GetPropertyPanel has built it,
// and FindControl would not find them before.
gCStatus CKV4GradientPane::UpdateSelectionControls(CKV4GradientPoint* marker) {
  if (marker == nullptr || working_ == nullptr) return 6;
  const int32_t kind = marker->GetKind() == CKV4GradientPoint::kMidpoint ? 2 : marker->GetKind();
  CWidget* panel = GetPropertyPanel(kind);
  if (panel == nullptr) return kGradientPaneNoCopy;
  // A midpoint has no point of its own; the owner id leads to the point whose midpoint value it
  // edits. For that reason the id is not taken from GetPointId here.
  KVPointHead* point = working_->FindPoint(marker->GetOwnerId());
  if (point == nullptr) return 6;
  if (kind == 0) {
    SetSliderValue(gi::kColourPosition, point->position);
    // The delete button is enabled from three points on, so a deletion through it leaves at least
    // two. The alpha panel follows the same rule.
    if (CKV2Control* remove = FindControl(gi::kColourDelete))
      (void)remove->SetEnabled(working_->ColourPoints().Count() >= 3 ? 1 : 0, 1, 0);
    ShowPointColour(PackedPointColour(*static_cast<KVGradientPoint*>(point)));
  } else if (kind == 1) {
    SetSliderValue(gi::kAlphaPosition, point->position);
    SetSliderValue(gi::kOpacity, static_cast<KVAlphaPoint*>(point)->alpha);
    if (CKV2Control* remove = FindControl(gi::kAlphaDelete))
      (void)remove->SetEnabled(working_->AlphaPoints().Count() >= 3 ? 1 : 0, 1, 0);
  } else {
    SetSliderValue(gi::kMidpointSlider, point->midpoint);
  }
  for (CWidget* other : panels_) other->SetVisible(other == panel ? 1 : 0, 0);
  return kStatusOk;
}

// Looks the point up by id at each call, so no pointer into the array is kept across edits. Gives
// null when nothing is selected, or when the selection is an alpha point or a midpoint. Use the
// result before points are added or removed.
KVGradientPoint* CKV4GradientPane::SelectedColourPoint() {
  if (working_ == nullptr || selected_ == nullptr ||
      selected_->GetKind() != CKV4GradientPoint::kColour)
    return nullptr;
  const int32_t index = working_->FindColourPointIndex(selected_->GetPointId());
  return index >= 0 ? &working_->ColourPoints()[index] : nullptr;
}

int64_t CKV4GradientPane::AddPointFromBar(int32_t kind) {
  CWidget* bar = GetBar(kind);
  if (working_ == nullptr || bar == nullptr) return 0;
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  bar->WindowToLocal(at);
  // The bar has a margin of 10 at each end that stands for no position. With a width of 220 the
  // span is 200, and a click at x 60 gives (60 - 10) / 200 = 0.25. Clicks in the margins fall
  // outside 0 to 1 and add nothing.
  const int32_t span = bar->GetWidth() - 20;
  if (span <= 0) return 2;
  const float position = static_cast<float>(at.x - 10) / static_cast<float>(span);
  if (!(position >= 0.0f && position <= 1.0f)) return 2;
  // The colour and opacity are sampled before the new point goes in, so it starts with what the
  // gradient already has at that place.
  float rgba[4];
  (void)working_->GetColourAt(rgba, position, 0, EngineColours());
  const uint32_t id = NextGradientPointId();
  if (kind == 0) {
    KVGradientPoint point;
    point.position = ClampGradientUnit(position);
    point.id = id;
    point.red = ClampedChannel(rgba[0]);
    point.green = ClampedChannel(rgba[1]);
    point.blue = ClampedChannel(rgba[2]);
    if (working_->ColourPoints().AddKey(point) != kStatusOk) return 2;
  } else {
    KVAlphaPoint point;
    point.position = ClampGradientUnit(position);
    point.id = id;
    point.alpha = ClampedChannel(rgba[3]);
    if (working_->AlphaPoints().AddKey(point) != kStatusOk) return 2;
  }
  // The point is fetched again by its id, since AddKey was given a local. If no marker can be
  // made, the point is still in the gradient and the preview shows it.
  if (CKV4GradientPoint* marker = CreatePointControls(working_->FindPoint(id)))
    (void)SelectPointControl(marker, 0);
  (void)RefreshPreview(1);
  return 2;
}

// Writes a slider's value into the selected point. The slider id has to match the kind of the
// selection; a value from a slider of another panel is ignored without a redraw.
void CKV4GradientPane::OnSliderChanged(uint32_t id, float value) {
  if (working_ == nullptr || selected_ == nullptr) return;
  KVPointHead* point = working_->FindPoint(selected_->GetOwnerId());
  if (point == nullptr) return;
  const int32_t kind = selected_->GetKind();
  if ((id == gi::kColourPosition && kind == CKV4GradientPoint::kColour) ||
      (id == gi::kAlphaPosition && kind == CKV4GradientPoint::kAlpha)) {
    // A position goes through the gradient's own setter by id, whereas opacity and midpoint are
    // written straight into the point. The pointer fetched above is not used again after the move.
    const uint32_t pointId = selected_->GetPointId();
    if (kind == CKV4GradientPoint::kColour)
      (void)working_->SetColourPointPosition(pointId, value);
    else
      (void)working_->SetAlphaPointPosition(pointId, value);
    (void)selected_->PositionMarker();
    if (selected_->GetWidget() != nullptr) selected_->GetWidget()->BringToFront(0);
  } else if (id == gi::kOpacity && kind == CKV4GradientPoint::kAlpha) {
    static_cast<KVAlphaPoint*>(point)->alpha = ClampGradientUnit(value);
    (void)selected_->UpdateSwatch();
  } else if (id == gi::kMidpointSlider && kind == CKV4GradientPoint::kMidpoint) {
    point->midpoint = ClampGradientUnit(value);
    (void)selected_->PositionMidpoint();
    if (selected_->GetWidget() != nullptr) selected_->GetWidget()->BringToFront(0);
  } else {
    return;
  }
  (void)RefreshPreview(1);
}

// Moves the selection along the points of one bar and wraps at both ends. With three points, Tab
// goes from index 2 to 0, and Shift with Tab from 0 to 2. It does not cross from the colour bar to
// the alpha bar.
gCStatus CKV4GradientPane::OnTab() {
  if (selected_ == nullptr || working_ == nullptr) return 2;
  CAppBase* app = GetApp();
  const bool back = app != nullptr && app->IsShiftDown() != 0;
  CKV4GradientPoint* from = selected_;
  // A midpoint lies before its linked point. Tab therefore goes to that point, while Shift with
  // Tab starts from it and steps back once, to the point on the other side of the gap.
  if (from->GetKind() == CKV4GradientPoint::kMidpoint) {
    if (!back) {
      (void)SelectPointControl(from->GetLink(), 1);
      return 2;
    }
    from = from->GetLink();
    if (from == nullptr) return 2;
  }
  const int32_t index = from->GetPointIndex();
  const bool colour = from->GetKind() == CKV4GradientPoint::kColour;
  const int32_t count = colour ? working_->ColourPoints().Count() : working_->AlphaPoints().Count();
  if (index < 0 || count == 0) return 2;
  const int32_t to =
      back ? (index == 0 ? count - 1 : index - 1) : (index + 1 >= count ? 0 : index + 1);
  // The step is taken in the gradient's order and then turned into an id, because the marker
  // arrays may be ordered differently.
  const uint32_t id = colour ? working_->ColourPoints()[to].id : working_->AlphaPoints()[to].id;
  if (CKV4GradientPoint* marker = FindPointControl(id)) (void)SelectPointControl(marker, 1);
  return 2;
}

gCStatus CKV4GradientPane::OnKeyDown(CWidget*, CWidget*&, uint32_t key) {
  if (key == gi::kKeyTab) return OnTab();
  if (key == gi::kKeyDelete) {
    // A midpoint has no point of its own to remove: the key is taken and nothing changes.
    if (selected_ == nullptr || selected_->GetKind() == CKV4GradientPoint::kMidpoint) return 2;
    (void)DeletePoint(selected_);
    return 0;
  }
  return 0;
}

gCStatus CKV4GradientPane::DeletePoint(CKV4GradientPoint* marker) {
  if (marker == nullptr) return 6;
  if (working_ == nullptr || marker->GetKind() == CKV4GradientPoint::kMidpoint) return 6;
  const bool colour = marker->GetKind() == CKV4GradientPoint::kColour;
  CWidget* bar = GetBar(colour ? 0 : 1);
  if (bar == nullptr || bar->GetChildCount() < 3) return kStatusOk;
  // Read now because the id is still needed for the gradient, while the marker itself is deleted
  // further down.
  const uint32_t id = marker->GetPointId();
  if (colour)
    (void)working_->RemoveColourPoint(id);
  else
    (void)working_->RemoveAlphaPoint(id);
  gCArray<CKV4GradientPoint*>& points = colour ? colourMarkers_ : alphaMarkers_;
  gCArray<CKV4GradientPoint*>& midpoints = colour ? colourMidpoints_ : alphaMidpoints_;
  // The midpoint goes with its point: first its widget, then its entry in the array, then the
  // object. The point marker follows in the same way, after its link has been used.
  if (CKV4GradientPoint* midpoint = marker->GetLink()) {
    if (midpoint->GetWidget() != nullptr) (void)bar->DeleteChild(midpoint->GetWidget(), 0);
    const int32_t at = IndexOfMarker(midpoints, midpoint);
    if (at >= 0) (void)midpoints.RemoveAt(at);
    delete midpoint;
  }
  // Kept from before the removal to choose the next selection. Of three markers, deleting index 1
  // selects the one that moved up into 1; deleting index 2 selects the new last one, index 1. If
  // no alpha marker is left, the first colour marker is taken.
  const int32_t index = IndexOfMarker(points, marker);
  if (marker->GetWidget() != nullptr) (void)bar->DeleteChild(marker->GetWidget(), 0);
  if (index >= 0) (void)points.RemoveAt(index);
  const bool wasSelected = selected_ == marker;
  delete marker;
  if (wasSelected) {
    selected_ = nullptr;
    CKV4GradientPoint* next = nullptr;
    if (points.Count() > 0)
      next = points[index >= 0 && index < points.Count() ? index : points.Count() - 1];
    else if (colourMarkers_.Count() > 0)
      next = colourMarkers_[0];
    if (next != nullptr) (void)SelectPointControl(next, 0);
  }
  (void)RefreshPreview(1);
  return kStatusOk;
}

// Draws the working gradient into the strip's image. A compressed image is unpacked before the
// navigator opens it, as drawing needs its pixels. The navigator's scope ends before the strip is
// invalidated.
gCStatus CKV4GradientPane::RefreshPreview(uint32_t redraw) {
  auto* strip = dynamic_cast<CImWidget*>(preview_);
  if (working_ == nullptr || strip == nullptr) return 6;
  CImage* image = strip->GetImage();
  if (image == nullptr) return kGradientPaneNoCopy;
  if (strip->IsImageCompressed()) (void)strip->DecompressImage();
  {
    CImNav nav(image);
    if (!nav.IsLocked()) return kGradientPaneNoCopy;
    (void)working_->RenderPreview(nav, 0, 1, EngineColours());
  }
  strip->InvalidateContent(redraw);
  return kStatusOk;
}

gCStatus CKV4GradientPane::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  return kStatusOk;
}

int64_t CKV4GradientPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  // The bars are buttons too, so a click on one arrives here and adds a point where the pointer
  // is.
  switch (control->GetControlId()) {
    case gi::kColourBar:
      return AddPointFromBar(0);
    case gi::kAlphaBar:
      return AddPointFromBar(1);
    case gi::kColourDelete:
    case gi::kAlphaDelete:
      if (selected_ != nullptr) (void)DeletePoint(selected_);
      return 2;
    case gi::kFirstSwatch:
    case gi::kSecondSwatch:
    case gi::kPointColour:
      return OnSwatchClicked(control);
    case gi::kSourceButton:
      ShowSourceMenu();
      return 2;
    case gi::kMenuButton:
      ShowPaneMenu();
      return 0;
    default:
      return 0;
  }
}

// The meaning of a and b depends on the id: often they are addresses carried as integers, so each
// case tests the ones it reads before following them.
int64_t CKV4GradientPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The tree goes next: nothing may reach its widgets after this.
      ClearPointControls(false);
      (void)panels_.RemoveAll();
      // The bars and the preview are cleared as well. Later calls to RefreshPreview or
      // RebuildPointControls then see null and return without drawing.
      preview_ = colourBar_ = alphaBar_ = nullptr;
      return 0;
    case control_msg::kValueChanged: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr || b == 0) return 0;
      OnSliderChanged(control->GetControlId(), *reinterpret_cast<const float*>(b));
      return 2;
    }
    case gi::kMsgTakeGradients: {
      auto* list = reinterpret_cast<gCArray<CGradientDef*>*>(b);
      // The gradients live only during the call: the first is copied.
      if (list != nullptr && list->Count() > 0 && (*list)[0] != nullptr)
        (void)LoadGradient((*list)[0], 1);
      return 2;
    }
    case gi::kMsgPreciseAnswer:
      if (b != 0) ApplyPickedColour(reinterpret_cast<const float*>(b));
      return 2;
    case gi::kMsgFloatingAnswer:
      // The floating picker answers whoever asked last: only our own request counts.
      if (a == reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(this)) && b != 0)
        ApplyPickedColour(reinterpret_cast<const float*>(b));
      return 2;
    case gi::kMsgColoursChanged:
      OnEngineColoursChanged(reinterpret_cast<const void*>(b));
      return 2;
    case gi::kMsgChosenInCollection: {
      // The message counts only if the collection pane itself sent it. The pane is converted to
      // its gCCmdTarget base first, so that the two addresses compared are of the same base.
      CKV3UIBaseObject* pane = GetUiHost()->GetPanel(gi::kCollectionPane, nullptr, 0, nullptr);
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      if (pane != nullptr && a == reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(pane)) &&
          path != nullptr)
        LoadCollectionFile(*path);
      return 2;
    }
    case gi::kMsgAddedToCategory: {
      // The value is the mark AskForLibraryPlace put into its setup. It keeps answers to other
      // requests for a category from saving the gradient.
      const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(a);
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      if (setup != nullptr && path != nullptr && setup->value == gi::kSaveEntry)
        SaveIntoLibrary(*path);
      return 2;
    }
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}
