/*
 * Lays out a tile from a record of settings, then turns clicks and menu choices into notifications
 * for its owner. Attach copies the record, makes the whole widget a button, sizes the picture and
 * gives it its own image, and only then draws the first picture and caption, because both depend
 * on that layout. Later the owner changes the content through SetCaption and SetCaptionFitted.
 * Clicks reach HandleControlMessage, go on to OnClick, and either notify the owner at once or open
 * a menu whose choice returns through OnCommand.
 */
#include "ui/controls/CKV4PatternPicker.h"

#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace {

constexpr uint32_t kLightGrey = 0xFFE9E9E9u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kCaptionPoints = 16.0f;
constexpr float kSmallestPoints = 9.0f;
// Going from 16 points to 9 takes only 7 steps of one point. The limit matters when a size change
// fails and the size stays put: the loop still ends.
constexpr int kMostSteps = 10;

}  // namespace

CKV4PatternPicker::CKV4PatternPicker() : CKV3Control(ControlKind::kPatternPicker) {}

CKV4PatternPicker::~CKV4PatternPicker() { delete tile_; }

gCStatus CKV4PatternPicker::Attach(uint32_t) {
  return Attach(static_cast<const CKV4PatternPickerData*>(nullptr));
}

// With null data the settings keep their present values. A missing picture widget ends the method
// early, though the tile button has been made by then.
gCStatus CKV4PatternPicker::Attach(const CKV4PatternPickerData* data) {
  if (data != nullptr) {
    settings_.hasMenu = data->hasMenu;
    settings_.menuVariant = data->menuVariant;
    settings_.showCaption = data->showCaption;
    settings_.fourthFlag = data->fourthFlag;
    settings_.fallbackCaption = data->fallbackCaption;
    settings_.backgroundOrder = data->backgroundOrder;
    settings_.picture = data->picture;
    settings_.caption = data->caption;
  }
  if (settings_.fallbackCaption.IsEmpty())
    GetAppString(&settings_.fallbackCaption, kFallbackText, 0);
  CWidget* widget = GetWidget();
  if (widget != nullptr) {
    auto* tile = new CKV2Button();
    if (tile != nullptr) {
      // The button wraps the picker's own widget, not a child, so the whole tile takes clicks.
      tile->SetWidget(widget);
      tile->SetOwner(this);
      tile->SetControlId(widget->GetId());
      if (tile->Attach(0) != kStatusOk) {
        delete tile;
      } else {
        tile_ = tile;
      }
    }
  }
  auto* picture =
      widget != nullptr ? dynamic_cast<CImWidget*>(widget->FindChildById(kPictureId)) : nullptr;
  if (picture == nullptr) return kStatusCreateFailed;
  // With a caption the picture is a square, as wide as it is high.
  int32_t width = picture->GetHeight();
  if (settings_.showCaption == 0) {
    // Without a caption the picture fills the tile, with its own left margin repeated on the right
    // and again before the end widget. For a tile 200 wide, a picture at x 5 and an end widget 20
    // wide: 200 - 10 = 190, then 190 - 25 = 165.
    width = widget->GetWidth() - 2 * picture->GetPosition().x;
    if (CWidget* end = widget->FindChildById(kEndId)) {
      width -= picture->GetPosition().x + end->GetWidth();
    }
  }
  (void)picture->SetWidth(width, 0);
  // The picture gets an image of its own, drawn over later: never the tree's or a pool's.
  if (CImage* skin = CImage::Get(kFrameSkin, nullptr, nullptr)) {
    auto* image = new CImage(picture->GetWidth(), picture->GetHeight());
    if (image == nullptr || image->GetPixels() == nullptr ||
        ResampleImageNineSlice(image, skin, false) != kStatusOk ||
        picture->SetImage(image, 0, 0) != kStatusOk) {
      delete image;
    }
  }
  (void)picture->Refresh(0);
  auto* background = new CWidgetEffectGradient();
  if (background != nullptr) {
    const bool lightFirst = settings_.backgroundOrder != 0;
    background->Gradient().SetStopColour(0, lightFirst ? kLightGrey : kWhite);
    background->Gradient().SetStopColour(1, lightFirst ? kWhite : kLightGrey);
    // A failed status alone does not prove the effect was refused. It is deleted only if the
    // widget does not hold it either, so an effect in use is not freed.
    if (widget->SetEffect(background, 0, 0) != kStatusOk && widget->GetEffect(0) != background) {
      delete background;
    }
  }
  if (CWidget* caption = widget->FindChildById(kCaptionId)) {
    if (settings_.showCaption == 0) {
      caption->SetVisible(0, 0);
    } else {
      (void)caption->SetX(picture->GetContentBounds().right + 5, 0);
    }
  }
  // Must follow the sizing and SetImage above: SetCaption draws into the picture's present image,
  // which SetImage would otherwise replace. The pointer is cleared whether or not the drawing
  // worked, so GetSettings does not hand out the caller's image later.
  if (settings_.picture != nullptr) {
    (void)SetCaption(settings_.picture, 0);
    settings_.picture = nullptr;
  }
  (void)SetCaptionFitted(settings_.caption);
  return kStatusOk;
}

gCStatus CKV4PatternPicker::SetEnabled(uint32_t enabled, uint32_t, uint32_t) {
  if (CWidget* widget = GetWidget()) widget->SetActive(enabled);
  return kStatusOk;
}

// Takes a picture in spite of its name; the text goes through SetCaptionFitted. It blends into the
// pixels of the image already there, so the picture keeps the image object it has.
gCStatus CKV4PatternPicker::SetCaption(CImage* image, uint32_t redraw) {
  if (image == nullptr) return kStatusBadParameter;
  CWidget* widget = GetWidget();
  auto* picture =
      widget != nullptr ? dynamic_cast<CImWidget*>(widget->FindChildById(kPictureId)) : nullptr;
  if (picture == nullptr || picture->GetImage() == nullptr) return kStatusCreateFailed;
  if (picture->IsImageCompressed()) (void)picture->DecompressImage();
  const gCStatus status = BlendImageScaled(picture->GetImage(), image);
  if (status != kStatusOk) return status;
  return picture->Refresh(redraw);
}

// Measures the room between the picture and the end widget, then shrinks the text until it fits.
// For a tile 200 wide, a picture ending at 45 and an end widget 20 wide, the room runs from 50 to
// 170, which is 120.
gCStatus CKV4PatternPicker::SetCaptionFitted(gCString text) {
  CWidget* widget = GetWidget();
  auto* caption =
      widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(kCaptionId)) : nullptr;
  if (caption == nullptr) return kStatusResourceNotFound;
  if (text.IsEmpty()) text = settings_.fallbackCaption;
  int32_t left = 5;
  if (CWidget* picture = widget->FindChildById(kPictureId)) {
    left = picture->GetContentBounds().right + 5;
  }
  int32_t right = widget->GetWidth() - 5;
  if (CWidget* end = widget->FindChildById(kEndId))
    right = widget->GetWidth() - 10 - end->GetWidth();
  (void)caption->SetPointSize(kCaptionPoints, 1, 0);
  (void)caption->SetText(text, 1, 0);
  // Each call starts again from 16 points, so a short caption after a long one gets its full size
  // back. A text still too wide at 9 points is left at that size.
  for (int i = 0; i < kMostSteps && caption->GetWidth() > right - left &&
                  caption->GetPointSize() > kSmallestPoints;
       ++i) {
    (void)caption->SetPointSize(caption->GetPointSize() - 1.0f, 1, 0);
  }
  // Keeps y plus point size constant, so smaller text sits lower and its foot stays roughly in
  // place. At height 40, 16 points gives y 10 and 9 points gives y 17; at other heights both are
  // 10 more.
  const int32_t base = widget->GetHeight() == 40 ? 0 : 10;
  const int32_t size = RoundToInt32(static_cast<double>(caption->GetPointSize()));
  if (size >= 9 && size <= 16) (void)caption->SetY(base + 26 - size, 0);
  return kStatusOk;
}

// Without a menu the click goes straight to the owner; with one, the owner hears nothing until an
// entry is chosen.
void CKV4PatternPicker::OnClick() {
  if (settings_.hasMenu == 0) {
    (void)Notify(kClicked, GetControlId());
    return;
  }
  const uint32_t menu = settings_.menuVariant != 0 ? kOtherMenu : kMenu;
  CTextList* list = CTextList::Get(menu, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  ControlMenuRequest request;
  request.list = list;
  request.menuId = menu;
  request.owner = this;
  (void)GetControlMenuShower()->ShowMenu(request);
}

void CKV4PatternPicker::OnCommand(uint32_t menuId, uint32_t value) {
  if (menuId != kMenu && menuId != kOtherMenu) return;
  // This range check keeps the subtraction below from wrapping and limits the result to three
  // codes. Entry 3000000709, for example, is sent as 0xFF001046.
  if (value < kFirstEntry || value > kLastEntry) return;
  (void)Notify(kFirstChosen + (value - kFirstEntry), GetControlId());
}

int64_t CKV4PatternPicker::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id == control_msg::kClick || id == control_msg::kRightPress) {
    // Compared as the gCCmdTarget address, the form in which a sender arrives. A left click and a
    // right press act alike, and either returns 2 even if it came from another sender.
    if (tile_ != nullptr && a == reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(tile_))) {
      OnClick();
    }
    return 2;
  }
  if (id == control_msg::kPopupCommand) {
    OnCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    return 2;
  }
  return 0;
}
