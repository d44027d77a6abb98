/*
 * Runs a floating pane that shows one picture on a card, with a strip of title and buttons below
 * it. The picture is set beforehand or read from a stream in OnOpening, which settles size, place,
 * zoom and tilt before BuildWidgets makes the widgets. After that the card's size leads:
 * ResizeCard redraws the picture and fits the strip, UpdateLayout fits the pane around both, and
 * PlaceWindowAtLocation centres the window. Places are kept as fractions of the main window's root
 * widget, so they survive a change of its size. Angles are held in radians but given to the
 * transform widget in turns.
 */
#include "ui/floating/references/CKV2Reference.h"

#include <cmath>
#include <memory>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/ReferenceDrawing.h"
#include "ui/floating/references/ReferenceGeometry.h"
#include "ui/floating/references/ReferenceHost.h"

namespace {

// The constructor takes one number per pane; PeekNextId shows the next one without taking it.
uint32_t gNextReferenceId = 1;

// Every pane alive, for the tools that hold one and ask about it later.
gCArray<CKV2Reference*>& LiveReferences() {
  // Made at the first call, so the list exists before the first pane adds itself.
  static gCArray<CKV2Reference*> panes;
  return panes;
}

constexpr float kTwoPi = 6.28318530717958647692f;

// The caller owns the shadow until SetEffectBehind accepts it, and deletes it when that fails.
CWidgetEffectShadow* MakeCardShadow() {
  auto* shadow = new CWidgetEffectShadow();
  shadow->SetRadius(3.0f);
  (void)shadow->SetOffset({2, 2}, 0);
  (void)shadow->SetOpacity(120, 0);
  shadow->SetClipToWidget(1);
  return shadow;
}

}  // namespace

CKV2Reference::CKV2Reference(const gCString& name) : name_(name), id_(gNextReferenceId++) {
  paneId = reference_ids::kPane;
  destroyWhenClosed = 1;
  titleBar = 0;
  closeButton = 0;
  titleBarMenu = 0;
  shadow = 0;
  scalable = 0;
  rotatable = 0;
  (void)LiveReferences().Add(this);
}

// The pane leaves the live list first, so FindLive no longer finds it while its parts are being
// freed. The controls are deleted here because controls_ holds plain pointers that AddButton
// handed over.
CKV2Reference::~CKV2Reference() {
  gCArray<CKV2Reference*>& live = LiveReferences();
  for (int32_t i = 0; i < live.Count(); ++i)
    if (live[i] == this) {
      live.RemoveAt(i);
      break;
    }
  DeleteImage();
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
  delete grid_;
}

uint32_t CKV2Reference::PeekNextId() { return gNextReferenceId; }

// Compares addresses and never reads through `pane`, so a caller may pass a pointer to a pane that
// has since been destroyed and gets null for it.
CKV2Reference* CKV2Reference::FindLive(const void* pane) {
  if (pane == nullptr) return nullptr;
  for (CKV2Reference* live : LiveReferences())
    if (live == pane) return live;
  return nullptr;
}

CImWidget* CKV2Reference::LoadFrameWidget() {
  // The card is the pane's frame: the base's container stays an empty, hidden widget.
  auto* frame = new CImWidget();
  frame->SetId(kPaneFrameId);
  return frame;
}

// The picture is freed only when this pane owns it: a shared or pooled one is just let go. The
// pyramid was built from the picture, so it goes too. Clearing imageShared_ makes the next picture
// count as owned until SetImageShared says otherwise.
void CKV2Reference::DeleteImage() {
  delete pyramid_;
  pyramid_ = nullptr;
  if (image_ != nullptr && !imageShared_ && image_->GetPooled() == 0) delete image_;
  image_ = nullptr;
  imageShared_ = false;
}

// Built at the first request and kept until DeleteImage. After a failed build the emptied pyramid
// stays in place, so the build is not tried again for the same picture.
const CGaussianPyramid* CKV2Reference::Pyramid() {
  if (image_ == nullptr) return nullptr;
  if (pyramid_ == nullptr) {
    pyramid_ = new CGaussianPyramid();
    // Without its copies the drawing reads the picture itself, only slower.
    if (pyramid_->Build(image_) != kStatusOk) pyramid_->Clear();
  }
  return pyramid_;
}

// The pane takes over `picture` and drops the one it had. The test for the same pointer comes
// first, since DeleteImage would otherwise free the very picture being set.
gCStatus CKV2Reference::SetImage(CImage* picture) {
  if (picture == image_) return kStatusOk;
  DeleteImage();
  image_ = picture;
  return kStatusOk;
}

void CKV2Reference::SetImageShared(CImage* picture) {
  (void)SetImage(picture);
  // Set after SetImage, because DeleteImage inside it clears the flag.
  imageShared_ = picture != nullptr;
}

// Size, location and saved id take effect at once; zoom, pan and rotation stay in stored_ until
// OnOpening copies them out.
void CKV2Reference::SetStored(const refrec::StoredPlacement& stored) {
  stored_ = stored;
  display_ = stored.display;
  location_ = stored.location;
  savedId_ = stored.savedId;
}

CWidget* CKV2Reference::GetHandle() const {
  CWidget* tree = const_cast<CKV2Reference*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(reference_ids::kHandle) : nullptr;
}

// Slot 0 of the strip holds the time step that BuildWidgets attaches; before that the answer is
// null.
CTimeStep* CKV2Reference::GetStripStep() const {
  return strip_ != nullptr ? dynamic_cast<CTimeStep*>(strip_->GetAttachment(0)) : nullptr;
}

CKV2Control* CKV2Reference::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == id) return control;
  return nullptr;
}

// ---- Building and opening ----

gCStatus CKV2Reference::BuildContents(uint64_t) {
  // The base's frame and the effect behind the transform widget are switched off, because the card
  // and the strip bring their own looks and shadows.
  if (CImWidget* frame = GetFrameWidget()) {
    (void)frame->SetImage(nullptr, 0, 0);
    frame->SetOpaqueBlit(0);
    frame->SetVisible(0, 0);
    frame->DeleteAllEffects();
  }
  if (CXFormWidget* transform = GetTransformWidget()) {
    (void)transform->DeleteEffectBehind(0);
    transform->SetOpaqueBlit(0);
  }
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  tree->SetVisible(1, 0);
  if (CWidget* handle = GetHandle()) {
    handle->SetLeftDownCallback(OnHandlePressed, this);
    handle->SetRightDownCallback(OnFrameRightPressed, this);
    handle->SetMiddleDownCallback(OnFrameRightPressed, this);
  }
  return kStatusOk;
}

// Copies the painting's grid settings by writing them to memory, rewinding and reading them back
// into grid_. Without a canvas, or when the writing or rewinding fails, the new settings stay as
// constructed and the answer is still kStatusOk, so a pane opens without a painting too.
gCStatus CKV2Reference::MakeGrid() {
  if (grid_ != nullptr) return kStatusOk;
  grid_ = new CanvasGridSettings();
  grid_->reference = this;
  // Settled by the painting's own grid, when there is one, through its stored form.
  CCanvas* canvas = nullptr;
  (void)ForwardToEngineNoFlag(reference_messages::kCanvas, 0, reinterpret_cast<uint64_t>(&canvas));
  if (canvas == nullptr) return kStatusOk;
  gCMemFile bytes;
  if (WriteGridSettings(canvas->GetGridSettings(), &bytes) != kStatusOk) return kStatusOk;
  if (bytes.Rewind() != kStatusOk) return kStatusOk;
  (void)ReadGridSettings(grid_, &bytes);
  grid_->canvas = nullptr;
  return kStatusOk;
}

// With a stream the picture is new and gets a random tilt, a fitted size and a first location.
// Without one, a picture must have been set already, and the values given to SetStored apply.
gCStatus CKV2Reference::OnOpening(uint32_t, uint32_t, uint64_t streamParameter) {
  if (kind_ == 0 || kind_ == 1) (void)MakeGrid();
  auto* stream = reinterpret_cast<gCStream*>(streamParameter);
  if (stream != nullptr) {
    if (!IsKnownImageFormat(stream)) return kStatusBadParameter;
    // The format is tested before this, so a stream of an unknown kind leaves the present picture
    // alone. When the load itself fails, the pane is left without a picture.
    DeleteImage();
    auto picture = std::make_unique<CImage>();
    const gCStatus loaded = LoadImageFromStream(stream, picture.get());
    if (loaded != kStatusOk) return loaded;
    // Ownership moves to the pane only after a complete load; until then the unique_ptr frees the
    // picture on an early return.
    image_ = picture.release();
    stored_.rotation = refgeom::RandomTilt();
    display_ =
        refgeom::FitDisplaySize({image_->GetWidth(), image_->GetHeight()}, refgeom::kDisplayFit);
    location_ =
        refgeom::InitialLocation(display_, GetReferenceHost().GetWorkbenchSide(), RootSize());
    stored_.zoom = 1.0f;
    stored_.pan = {};
    placedAnew_ = true;
  } else if (image_ == nullptr || image_->GetWidth() <= 0 || image_->GetHeight() <= 0) {
    return kStatusBadParameter;
  }
  zoom_ = stored_.zoom;
  pan_ = stored_.pan;
  rotation_ = stored_.rotation;
  // Shown width over picture width: a picture 1000 wide displayed at 250 gives 0.25.
  scale_ = static_cast<float>(display_.x) / static_cast<float>(image_->GetWidth());
  // A picture just loaded already has its first location, so the step is skipped for it. The flag
  // is cleared afterwards and counts for one opening.
  if (!placedAnew_) KeepOwnPlace();
  placedAnew_ = false;
  return BuildWidgets();
}

// Makes picture, card and strip and joins them into the pane's tree. Each widget is held by a
// unique_ptr until its parent has accepted it, so an early return frees what has no parent yet;
// card_, strip_ and imageWidget_ are then plain pointers to widgets in the tree.
gCStatus CKV2Reference::BuildWidgets() {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  auto shown = std::make_unique<CImage>();
  // A 1000 by 600 picture at scale 0.25 is drawn at 250 by 150. A very flat picture can round to a
  // height of 0, which is refused below.
  const IPoint size{refgeom::RoundHalfAway(static_cast<float>(image_->GetWidth()) * scale_),
                    refgeom::RoundHalfAway(static_cast<float>(image_->GetHeight()) * scale_)};
  if (size.x <= 0 || size.y <= 0 || shown->Create(size.x, size.y) != kStatusOk)
    return kStatusCreateFailed;
  gCStatus s = DrawWholeImage(shown.get(), image_);
  if (s != kStatusOk) return s;

  auto image = std::make_unique<CImWidget>();
  image->SetId(reference_ids::kImage);
  (void)image->SetUserData(0, static_cast<uint64_t>(kind_));
  auto card = std::make_unique<CCoWidget>();
  const uint32_t colour = GetFrameColour();
  (void)card->SetColour(colour, 0);
  (void)card->SetSize(size.x + 2 * refgeom::kCardMargin, size.y + 2 * refgeom::kCardMargin, 0);
  card->SetOpaqueBlit(1);
  card->SetVisible(1, 0);
  card->GetLayout()->x = 5.0f;
  card->GetLayout()->y = 32.0f;
  (void)card->SetPosition(5, 32, 0);
  s = image->SetImage(shown.release(), 1, 0);
  if (s != kStatusOk) return s;
  image->SetClickThreshold(10);
  image->SetActive(0);
  image->SetVisible(1, 0);
  (void)image->SetPosition(refgeom::kCardMargin, refgeom::kCardMargin, 0);
  card->SetRightDownCallback(OnFrameRightPressed, this);
  card->SetMiddleDownCallback(OnFrameRightPressed, this);
  card->SetLeftDownCallback(OnFramePressed, this);
  card->SetHeartbeatCallback(OnCardHeartbeat, this);
  card->SetHoverCallback(OnManipulation, this);
  card->SetTakesFocus(0);

  CWidget* loadedStrip = LoadWidget(reference_ids::kStrip);
  auto* strip = dynamic_cast<CCoWidget*>(loadedStrip);
  // The loaded widget may be missing or of another class. Deleting loadedStrip covers both, as
  // deleting null does nothing.
  if (strip == nullptr) {
    delete loadedStrip;
    return kStatusCreateFailed;
  }
  std::unique_ptr<CCoWidget> stripOwner(strip);
  std::unique_ptr<CWidget> contents(LoadWidget(stripContentsId_));
  if (contents == nullptr) return kStatusCreateFailed;
  contents->SetVisible(1, 0);
  (void)contents->SetOpacity(0, 0);
  if ((s = strip->AddChild(contents.get(), 0)) != kStatusOk) return s;
  CWidget* contentsWidget = contents.release();
  (void)strip->SetColour(colour, 0);
  (void)strip->SetSize(card->GetWidth(), 40, 0);
  strip->SetVisible(1, 0);
  strip->SetLeftDownCallback(OnFramePressed, this);
  CWidgetEffectShadow* stripShadow = MakeCardShadow();
  if (strip->SetEffectBehind(stripShadow, 0, 0) != kStatusOk) delete stripShadow;
  CWidgetEffectShadow* cardShadow = MakeCardShadow();
  if (card->SetEffectBehind(cardShadow, 0, 0) != kStatusOk) delete cardShadow;
  // Value 0 is the strip hidden under the card, 400 out and held (the slide uses 0 to 200).
  auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
  // Here 0 means refused, unlike the status calls around it where 0 is success, and the step then
  // still belongs to this function.
  if (strip->SetAttachment(0, step) == 0) {
    delete step;
    return kStatusCreateFailed;
  }
  if ((s = tree->AddChild(strip, 0)) != kStatusOk) return s;
  stripOwner.release();
  // Both strip pointers must be set before PlaceStripButtons and CreateStripControls, which do
  // nothing without them.
  strip_ = strip;
  stripContents_ = contentsWidget;
  PlaceStripButtons();
  if ((s = card->AddChild(image.get(), 0)) != kStatusOk) return s;
  imageWidget_ = image.release();
  if ((s = tree->AddChild(card.get(), 0)) != kStatusOk) return s;
  card_ = card.release();
  imageWidget_->SetEventMask(0x220, 1);
  // The presses, the heartbeat and the gesture must reach the card and the strip through their
  // ancestors, which route only the kinds their children ask for.
  card_->SetEventMask(widget_event::kLeftButton | widget_event::kMiddleButton |
                          widget_event::kRightButton | widget_event::kHeartbeat |
                          widget_event::kHover,
                      1);
  strip_->SetEventMask(widget_event::kLeftButton | widget_event::kHeartbeat, 1);
  (void)strip_->SetPosition(card_->GetPosition().x,
                            card_->GetPosition().y + card_->GetHeight() - 10, 0);

  if ((s = CreateStripControls()) != kStatusOk) return s;
  if (CXFormWidget* transform = GetTransformWidget()) {
    // The transform widget counts in turns: a rotation of pi / 2 radians becomes 0.25.
    const float turns = rotation_ / kTwoPi;
    if (transform->GetRotation() != turns) (void)transform->SetRotation(turns, 0, 1, 0);
    (void)transform->SetPivot({0.5f, 0.5f});
  }
  (void)UpdateLayout(0);
  // Comes after UpdateLayout, because the window is centred by its actual rectangle and so needs
  // its final size.
  PlaceWindowAtLocation();
  return kStatusOk;
}

gCStatus CKV2Reference::CreateStripControls() {
  if (stripContents_ == nullptr) return kStatusOk;
  const gCStatus built = BuildStripControls();
  // An answer of 2 ends the step as a success, without the pan and zoom buttons.
  if (built == 2) return kStatusOk;
  if (built != kStatusOk) return built;
  (void)AddButton(reference_ids::kPanButton);
  (void)AddButton(reference_ids::kZoomButton);
  return kStatusOk;
}

// A strip without this widget is no error, so layouts may leave buttons out. Once controls_ has
// accepted the button, the destructor frees it; before that, a failure frees it here.
gCStatus CKV2Reference::AddButton(uint32_t widgetId) {
  CWidget* widget = stripContents_ != nullptr ? stripContents_->FindChildById(widgetId) : nullptr;
  if (widget == nullptr) return kStatusOk;
  auto* button = new CKV2Button();
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(widgetId);
  if (button->Attach(0) != kStatusOk || controls_.Add(button) != kStatusOk) {
    delete button;
    return kStatusCreateFailed;
  }
  return kStatusOk;
}

gCStatus CKV2Reference::BuildStripControls() {
  FitTitle();
  (void)AddButton(reference_ids::kMenuButton);
  return kStatusOk;
}

// Needs stripContents_ to be set, which CreateStripControls checks before it leads here. The title
// is measured at its own size first and shrunk only when it is wider than the room left: contents
// 255 wide leave 150.
void CKV2Reference::FitTitle() {
  auto* title = dynamic_cast<CTxWidget*>(stripContents_->FindChildById(reference_ids::kTitle));
  if (title == nullptr) return;
  title->SetVisible(1, 0);
  (void)title->SetOpacity(180, 0);
  title->SetSizeToText(1);
  (void)title->SetText(name_, 1, 0);
  const int32_t room = stripContents_->GetWidth() - 105;
  int32_t y = 12;
  if (title->GetWidth() > room) {
    float size = title->GetPointSize();
    // Takes off one point at a time, at most six times, and stops once the size is 9 or less. A 16
    // point title can go down to 10, a 12 point one to 9; a title still too wide then stays so.
    for (int i = 0; i < 6 && title->GetWidth() > room && size > 9.0f; ++i) {
      size -= 1.0f;
      (void)title->SetPointSize(size, 1, 0);
    }
    y = refgeom::TitleTop(size);
  }
  (void)title->SetPosition(35, y, 0);
}

// Sends the same message as SetShown, with 1 for shown, so listeners follow opening and later
// hiding in one way.
gCStatus CKV2Reference::OnOpened() {
  if (CWidget* handle = GetHandle()) handle->SetVisible(1, 1);
  (void)ForwardToUI(reference_messages::kShownChanged, reinterpret_cast<uint64_t>(this), 1);
  return kStatusOk;
}

gCStatus CKV2Reference::OnClose() {
  // The base hands the pane to the UI host's destroy list (destroy-on-close).
  return kStatusOk;
}

// ---- Places ----

IPoint CKV2Reference::RootSize() const {
  CWindowBase* main = GetMainWindow();
  auto* root = main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
  // Zero by zero without a main window; code that divides by the size has to test for that, as
  // CurrentLocation does.
  return root != nullptr ? IPoint{root->GetWidth(), root->GetHeight()} : IPoint{};
}

IPoint CKV2Reference::ClientOrigin() const {
  IPoint origin{};
  // Turns the client area's point 0, 0 into screen coordinates, the offset between places in the
  // root widget and window positions.
  if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
  return origin;
}

// location_ is the window's centre as a fraction of the root. With a root 1600 wide, an origin at
// x = 100 and location 0.25, the centre is 400 + 100 = 500, and a window 300 wide starts at 350.
// The place is not limited to the root here.
void CKV2Reference::PlaceWindowAtLocation() {
  CPaletteWindow* window = GetPaletteWindow();
  if (window == nullptr) return;
  const IPoint root = RootSize();
  const IPoint origin = ClientOrigin();
  IRect rect;
  window->GetWindowRect(rect);
  const int32_t cx = refgeom::RoundHalfAway(location_.x * static_cast<float>(root.x)) + origin.x;
  const int32_t cy = refgeom::RoundHalfAway(location_.y * static_cast<float>(root.y)) + origin.y;
  (void)window->SetPosition(cx - (rect.right - rect.left) / 2, cy - (rect.bottom - rect.top) / 2,
                            0);
  window->BringToTop();
}

// The reverse of PlaceWindowAtLocation: a window from 350 to 650 has its centre at 500, less the
// origin 100 is 400, and over 1600 gives 0.25. It leaves location_ unchanged, and returns it when
// there is no window or the root has no size.
FPoint CKV2Reference::CurrentLocation() const {
  CPaletteWindow* window = GetPaletteWindow();
  const IPoint root = RootSize();
  if (window == nullptr || root.x <= 0 || root.y <= 0) return location_;
  IRect rect;
  window->GetWindowRect(rect);
  const IPoint origin = ClientOrigin();
  const float cx = static_cast<float>(rect.left + rect.right) / 2.0f - static_cast<float>(origin.x);
  const float cy = static_cast<float>(rect.top + rect.bottom) / 2.0f - static_cast<float>(origin.y);
  return {cx / static_cast<float>(root.x), cy / static_cast<float>(root.y)};
}

// Moves the window after the root changed from size `previous`, keeping its centre at the same
// fraction. A centre at 250 in a root 1000 wide goes to 500 when the root is 2000 wide; with a
// window 300 wide the left edge is then 350.
gCStatus CKV2Reference::KeepRelativePlace(IPoint previous) {
  CPaletteWindow* window = GetPaletteWindow();
  CXFormWidget* transform = GetTransformWidget();
  if (window == nullptr || transform == nullptr || previous.x <= 0 || previous.y <= 0) return 0;
  IRect rect;
  window->GetWindowRect(rect);
  const IPoint origin = ClientOrigin();
  const IPoint root = RootSize();
  const int32_t w = rect.right - rect.left;
  const int32_t h = rect.bottom - rect.top;
  const float cx = static_cast<float>(rect.left - origin.x) + static_cast<float>(w) / 2.0f;
  const float cy = static_cast<float>(rect.top - origin.y) + static_cast<float>(h) / 2.0f;
  int32_t x =
      refgeom::RoundHalfAway(static_cast<float>(root.x) * cx / static_cast<float>(previous.x)) -
      w / 2;
  int32_t y =
      refgeom::RoundHalfAway(static_cast<float>(root.y) * cy / static_cast<float>(previous.y)) -
      h / 2;
  // The lower limit is applied last, so a window larger than the root starts at 0: 900 in a root
  // of 800 gives -100 first, then 0.
  x = std::max(0, std::min(x, root.x - w));
  y = std::max(0, std::min(y, root.y - h));
  (void)window->SetPosition(x + origin.x, y + origin.y, 0);
  return 0;
}

// ---- Layout ----

gCStatus CKV2Reference::UpdateLayout(uint32_t redraw) {
  // Card and strip exist only after BuildWidgets, so an earlier call does nothing. A card of 250
  // by 170 with a strip 40 high makes the pane 260 by 237.
  if (card_ == nullptr || strip_ == nullptr) return kStatusOk;
  CXFormWidget* transform = GetTransformWidget();
  if (GetPaletteWindow() != nullptr) {
    (void)Resize(card_->GetWidth() + 10, card_->GetHeight() + strip_->GetHeight() + 27, 0);
    if (transform != nullptr) {
      const float turns = rotation_ / kTwoPi;
      if (transform->GetRotation() != turns) (void)transform->SetRotation(turns, 1, 1, 0);
    }
  } else if (transform != nullptr) {
    (void)Resize(card_->GetWidth() + 10, card_->GetHeight() + strip_->GetHeight() + 27, 0);
  }
  // The handle is centred over the card, at x = 120 for a width of 250, and brought to the front
  // again at each layout.
  if (image_ != nullptr)
    if (CWidget* handle = GetHandle()) {
      (void)handle->SetPosition(card_->GetWidth() / 2 - 5, 4, 0);
      handle->BringToFront(0);
    }
  if (redraw != 0 && imageWidget_ != nullptr) imageWidget_->Invalidate(1);
  return kStatusOk;
}

// Has to run whenever the strip's width changes. With a width of 250 the pan button goes to 196
// and the zoom button to 222.
void CKV2Reference::PlaceStripButtons() {
  if (stripContents_ == nullptr || strip_ == nullptr) return;
  const int32_t w = strip_->GetWidth();
  (void)stripContents_->SetSize(w, stripContents_->GetHeight(), 0);
  // The pan and zoom buttons keep to the strip's right end whatever the card's width.
  if (CWidget* pan = stripContents_->FindChildById(reference_ids::kPanButton))
    (void)pan->SetPosition(w - 54, pan->GetPosition().y, 0);
  if (CWidget* zoom = stripContents_->FindChildById(reference_ids::kZoomButton))
    (void)zoom->SetPosition(w - 28, zoom->GetPosition().y, 0);
}

// Takes the outer size of the card, margins included, and redraws the picture from image_ rather
// than from the last drawing, so repeated resizing does not add up losses. The pane around the
// card is not changed; callers follow with UpdateLayout.
gCStatus CKV2Reference::ResizeCard(IPoint card) {
  if (card_ == nullptr || strip_ == nullptr || imageWidget_ == nullptr || image_ == nullptr)
    return kStatusOk;
  (void)card_->SetSize(card.x, card.y, 0);
  (void)strip_->SetSize(card.x, 40, 0);
  PlaceStripButtons();
  (void)strip_->SetPosition(card_->GetPosition().x, card_->GetPosition().y + card.y - 10, 0);
  const IPoint shown{card.x - 2 * refgeom::kCardMargin, card.y - 2 * refgeom::kCardMargin};
  if (shown.x <= 0 || shown.y <= 0) return kStatusBadParameter;
  auto image = std::make_unique<CImage>();
  if (image->Create(shown.x, shown.y) != kStatusOk) return kStatusNoMemory;
  // Kept in step with the new width: 500 shown of a picture 1000 wide is 0.5.
  scale_ = static_cast<float>(shown.x) / static_cast<float>(image_->GetWidth());
  gCStatus s = DrawWholeImage(image.get(), image_);
  if (s != kStatusOk) return s;
  s = imageWidget_->SetImage(image.release(), 1, 0);
  if (s != kStatusOk) return s;
  // Repaints the band below the card where the strip shows. The strip starts 10 above the card's
  // lower edge and is 40 high, so it reaches 30 below it, well inside the 100.
  card_->InvalidateRect({-20, card.y, 10000, card.y + 100}, 0);
  return kStatusOk;
}

// Straightens the card and gives it back its display size; zoom and pan stay as they are. The
// stored rotation is cleared too, or the old tilt would return at the next opening.
gCStatus CKV2Reference::ResetFrame() {
  if (imageWidget_ == nullptr || image_ == nullptr) return kStatusOk;
  rotation_ = 0.0f;
  stored_.rotation = 0.0f;
  const IPoint card = refgeom::LimitCardSize(
      {display_.x + 2 * refgeom::kCardMargin, display_.y + 2 * refgeom::kCardMargin}, display_);
  const gCStatus s = ResizeCard(card);
  (void)UpdateLayout(1);
  if (CPaletteWindow* window = GetPaletteWindow()) window->BringToTop();
  return s;
}

// `size` is that of the picture, and the 20 adds the card's border: 300 by 200 asks for a card of
// 320 by 220, before the limits. The rotation is set before UpdateLayout, which applies it, and
// the window is centred last on the unchanged location_.
gCStatus CKV2Reference::SetTransform(IPoint size, float zoom, float rotation, FPoint pan) {
  zoom_ = zoom;
  pan_ = pan;
  const IPoint card =
      refgeom::LimitCardSize({refgeom::RoundHalfAway(static_cast<float>(size.x) + 20.0f),
                              refgeom::RoundHalfAway(static_cast<float>(size.y) + 20.0f)},
                             display_);
  const gCStatus s = ResizeCard(card);
  rotation_ = rotation;
  (void)UpdateLayout(0);
  PlaceWindowAtLocation();
  return s;
}

// Hides or shows the pane without closing it, so its widgets and picture stay. Without a transform
// widget no message is sent either.
gCStatus CKV2Reference::SetShown(uint32_t visible, uint32_t redraw) {
  CXFormWidget* transform = GetTransformWidget();
  if (transform == nullptr) return kStatusOk;
  transform->SetVisible(visible, redraw);
  if (CPaletteWindow* window = GetPaletteWindow()) (void)window->Show(visible != 0 ? 1 : 0);
  (void)ForwardToUI(reference_messages::kShownChanged, reinterpret_cast<uint64_t>(this),
                    visible != 0 ? 1 : 0);
  return kStatusOk;
}
