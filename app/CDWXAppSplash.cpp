// The splash screen while the program starts: the splash image with the build's title, a
// status line the start-up writes into, the notice and a provider's logo.
#include "app/AppSplashTexts.h"
#include "app/CDWXApp.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Backend.h"

namespace {

constexpr uint32_t kSplashImage = 128700;
constexpr uint32_t kTitleText = 128702;
constexpr uint32_t kStatusText = 128703;
constexpr uint32_t kNoticeAnchor = 128704;
constexpr uint32_t kNoticeText = 128706;
constexpr uint32_t kAppSplashBuildNameString = 100;
constexpr uint32_t kBuildKindString = 150172;
constexpr uint32_t kNoticeString = 3000000448u;
constexpr uint32_t kNoStatus = 0xFFFFFFFFu;
// The status text sits this far right of the title.
constexpr float kStatusGap = 10.0f;
// The pass that paints the splash stops here, should something keep posting.
constexpr int32_t kSplashPassLimit = 256;

gCString Part(CAppBase& app, uint32_t id, uint32_t part) {
  gCString text;
  app.GetString(text, id, part);
  return text;
}

// The provider's logo from "Resources:provider.brf", when the file and the logo are there.
void AddProviderLogo(CImWidget* image) {
  gCFRelative path(gCString(u"Resources:provider.brf"), 0);
  if (!path.Exists()) return;
  gCFile file;
  if (file.OpenExisting(&path, FileAccessMode::kRead) != 0) return;
  ResourceIndex index;
  if (LoadResourceIndex(&index, &file) == 0) {
    CImWidget* logo = CImWidget::CreateByName(gCString(u"OEM_SplashLogo"), &file, &index);
    if (logo != nullptr && image->AddChild(logo, 0) != 0) delete logo;
  }
  index.DeleteEntries();
  (void)file.Close();  // read only: nothing to lose
}

}  // namespace

gCString SplashTitle(const gCString& buildName, const gCString& buildKind) {
  gCString title;
  gCString part;
  for (uint32_t index : {1u, 0u}) {
    if (gCStringTable::TextPart(&part, buildName, index) && part.GetLength() >= 2 &&
        part.Left(2) != u"%%")
      title = title.Concat(gCString(u" ")).Concat(part);
  }
  if (gCStringTable::TextPart(&part, buildKind, sizeof(void*) == 8 ? 1u : 0u) && !part.IsEmpty() &&
      part.Left(2) != u"%%")
    title = title.Concat(gCString(u" - ")).Concat(part);
  return title;
}

gCString SplashNotice(const gCString& text) {
  gCString notice = text.GetLength() > 0 ? text.Left(text.GetLength() - 1) : gCString();
  notice.ReplaceChar(u'_', u'\r');
  return notice;
}

gCStatus CDWXApp::ShowSplash() {
  CImWidget* image = CImWidget::Create(kSplashImage, nullptr, nullptr);
  // Without the image the start-up runs without a splash.
  if (image == nullptr) return kStatusOk;
  gCString whole100, whole150172;
  GetStringTable().GetWholeString(&whole100, kAppSplashBuildNameString);
  GetStringTable().GetWholeString(&whole150172, kBuildKindString);
  const gCString title = SplashTitle(whole100, whole150172);
  auto* window = new CPaletteWindow();
  if (window == nullptr) {
    delete image;
    return kStatusOk;
  }
  // Before it has a parent the widget's size is its layout's.
  const WidgetLayout* size = image->GetLayout();
  const int32_t width =
      image->GetWidth() > 0 ? image->GetWidth() : static_cast<int32_t>(size->width);
  const int32_t height =
      image->GetHeight() > 0 ? image->GetHeight() : static_cast<int32_t>(size->height);
  IRect rect{0, 0, width, height};
  // The window deletes itself when it cannot be made.
  if (window->CreatePaletteWindow(rect, 0) == 0) {
    delete image;
    return kStatusOk;
  }
  auto* backdrop = dynamic_cast<CBackdrop*>(window->GetRootWidget());
  if (backdrop == nullptr || backdrop->AddChild(image, 0) != 0) {
    delete image;
    window->Destroy();
    return kStatusOk;
  }
  backdrop->SetBackgroundColour(0);
  backdrop->InvalidateContent(0);
  window->SetHandlesSystemKeys(1);
  splash_ = window;

  auto* titleText = dynamic_cast<CTxWidget*>(image->FindChildById(kTitleText));
  if (titleText != nullptr) (void)titleText->SetText(title, 1, 0);
  splashStatus_ = dynamic_cast<CTxWidget*>(image->FindChildById(kStatusText));
  if (titleText != nullptr && splashStatus_ != nullptr) {
    WidgetLayout* layout = splashStatus_->GetLayout();
    layout->x = titleText->GetLayout()->x + static_cast<float>(titleText->GetWidth()) + kStatusGap;
    (void)splashStatus_->UpdateLayout(0);
  }
  CWidget* anchor = image->FindChildById(kNoticeAnchor);
  auto* notice = dynamic_cast<CTxWidget*>(image->FindChildById(kNoticeText));
  if (anchor != nullptr && notice != nullptr) {
    (void)notice->SetText(SplashNotice(Part(*this, kNoticeString, 0)), 1, 0);
    const IRect& a = anchor->GetContentBounds();
    const int32_t centre = a.left + (a.right - a.left) / 2;
    notice->GetLayout()->x = static_cast<float>(centre - notice->GetWidth() / 2);
    (void)notice->UpdateLayout(0);
  }
  AddProviderLogo(image);
  backdrop->InvalidateContent(1);
  (void)window->CentreInMonitorDefault();
  (void)window->Show(1);
  // One pass over what is queued, without waiting, so that the splash paints at once.
  if (plat::Backend* backend = plat::ActiveBackend()) {
    plat::Message message;
    for (int32_t i = 0; i < kSplashPassLimit && backend->PeekMessage(message); ++i)
      CWinWindow::DispatchWindowMessage(message);
  }
  return kStatusOk;
}

gCStatus CDWXApp::SetSplashStatus(uint32_t id) {
  gCString text;
  if (id != kNoStatus) {
    GetString(text, id, 0);
    if (text.Left(2) == u"%%") text = gCString();
  }
  if (splashStatus_ != nullptr) (void)splashStatus_->SetText(text, 1, 1);
  return kStatusOk;
}

void CDWXApp::CloseSplash() {
  splashStatus_ = nullptr;
  CPaletteWindow* window = splash_;
  splash_ = nullptr;
  if (window == nullptr) return;
  (void)window->Show(0);  // a window that cannot hide goes all the same
  window->Destroy();
}
