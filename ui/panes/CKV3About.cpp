/*
 * Fills an about dialog with its texts and keeps its credits scrolling. BuildContents sets up the
 * widget tree, the controls and the timer; OnOpening puts the credits back at the top, and
 * OnOpened starts the timer. From then on the tree's heartbeat drives Animate, which moves between
 * the scroll states by the timer's elapsed time. Presses and clicks on the controls arrive through
 * HandleMessage, and a drag of the credits sets the same state and timer that Animate reads.
 */
#include "ui/panes/CKV3About.h"

#include <algorithm>
#include <cmath>

#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/LanguageFolders.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {

constexpr uint32_t kVersionText = 100u;
constexpr uint32_t kBuildText = 150172u;
constexpr uint32_t kFirstCredit = 3000000448u;
constexpr uint32_t kLastCredit = 3000000461u;
// Once this text has been added, BuildCredits inserts the provider's credit and the closing text.
// It is the second id of the credit range, while the closing text lies outside the range.
constexpr uint32_t kProviderAfter = 3000000449u;
constexpr uint32_t kClosingCredit = 3000000741u;
constexpr uint32_t kMsgControlPress = 0xFF00103Bu;
// The build's own part of the build text: the 64-bit build's comes second.
constexpr uint32_t kBuildPart = sizeof(void*) == 8 ? 1u : 0u;

// Needs no length check: a text shorter than the prefix differs from it at its terminating zero.
bool BeginsWith(const gCString& text, const char16_t* prefix) {
  const char16_t* t = text.Text();
  for (; *prefix != 0; ++prefix, ++t)
    if (*t != *prefix) return false;
  return true;
}

// The credit texts write a line break as an underscore, so "A__B" shows B two lines below A.
gCString WithBreaks(gCString text) {
  text.ReplaceChar(u'_', u'\r');
  return text;
}

// The provider's "OEM_Credit" from its string file, or nothing.
gCString ProviderCredit() {
  gCFRef path;
  if (FindLanguageFile(gCString(u"provider.bsf"), &path) != 0) return gCString();
  gCFile file;
  if (file.OpenExisting(&path, FileAccessMode::kRead) != 0) return gCString();
  gCString credit;
  gCStringTable::FindInFile(&credit, &file, gCString(u"OEM_Credit"), 0);
  (void)file.Close();  // read only
  return credit;
}

// Lives on the stack of OnCreditsPress for one held press; StepCreditsDrag updates it through the
// context pointer.
struct CreditsDrag {
  CTxWidget* credits;
  int32_t lastY;
  bool moved = false;
};

// Moves the credits by the pointer's vertical travel since the last step, keeping them over their
// view. With a view 200 high and credits 500 high, y stays within -300 to 0; credits shorter than
// the view can only be at 0. It always returns true, so it never ends the press itself.
bool StepCreditsDrag(void* context) {
  auto* drag = static_cast<CreditsDrag*>(context);
  IPoint now{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(now);
  if (now.y == drag->lastY) return true;
  CWidget* view = drag->credits->GetParent();
  const int32_t top = view != nullptr ? view->GetHeight() - drag->credits->GetHeight() : 0;
  const int32_t y =
      std::clamp(drag->credits->GetPosition().y + (now.y - drag->lastY), std::min(top, 0), 0);
  // Taken over even when the clamp held the text back, so that turning the pointer round moves the
  // text at once.
  drag->lastY = now.y;
  if (y != drag->credits->GetPosition().y) {
    (void)drag->credits->SetY(y, 1);
    drag->moved = true;
  }
  return true;
}

}  // namespace

CKV3About::CKV3About() {
  paneId = kAboutPaneId;
  titleTextId = kAboutPaneId;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV3About::~CKV3About() { DeleteControls(controls_); }

gCString CKV3About::BuildVersionLine() {
  gCString line;
  const gCString name = AppText(kVersionText, 1);
  if (!IsMissing(name)) {
    line = name;
    const gCString version = AppText(kVersionText, 0);
    if (version.GetLength() >= 2 && !IsMissing(version))
      line = line.Concat(gCString(u" ")).Concat(version);
  }
  const gCString build = AppText(kBuildText, kBuildPart);
  if (!IsMissing(build)) line = line.Concat(gCString(u" - ")).Concat(build);
  return line;
}

// Joins the texts of the id range in order, leaving out those that are missing or begin with "##".
// The provider's credit and the closing text depend on the kProviderAfter text: when that one is
// left out, so are they.
gCString CKV3About::BuildCredits() {
  gCString credits;
  for (uint32_t id = kFirstCredit; id <= kLastCredit; ++id) {
    const gCString text = AppText(id);
    if (IsMissing(text) || BeginsWith(text, u"##")) continue;
    credits = credits.Concat(WithBreaks(text));
    if (id != kProviderAfter) continue;
    gCString provider = ProviderCredit();
    if (!IsMissing(provider)) {
      // Makes the provider's credit end in two breaks so the closing text starts apart from it:
      // "Name" becomes "Name__", while "Name__" stays as it is.
      const int64_t n = provider.GetLength();
      if (!(n >= 2 && provider.Text()[n - 1] == u'_' && provider.Text()[n - 2] == u'_'))
        provider = provider.Concat(gCString(u"__"));
      credits = credits.Concat(WithBreaks(provider));
    }
    const gCString closing = AppText(kClosingCredit);
    if (!IsMissing(closing)) credits = credits.Concat(WithBreaks(closing));
  }
  return credits;
}

// Takes off one point at a time, measuring the width again after each step. It stops when the
// label fits, after six steps, or once the size is below 10: a 12 point label that never fits ends
// at 9 after three steps, a 20 point one at 14 after six. A null label or one without a parent
// gives 0.
int32_t CKV3About::FitLabel(CTxWidget* label) {
  CWidget* parent = label != nullptr ? label->GetParent() : nullptr;
  if (parent == nullptr) return 0;
  const int32_t room = parent->GetWidth() - 6;
  if (label->GetWidth() <= room) return 0;
  int32_t steps = 0;
  float size = label->GetPointSize();
  while (label->GetWidth() > room && size >= 10.0f && steps < 6) {
    size -= 1.0f;
    ++steps;
    (void)label->SetPointSize(size, 1, 0);
  }
  // Smaller text sits higher in its line: down again to keep the baseline near its place.
  switch (static_cast<int32_t>(std::lround(size))) {
    case 9:
    case 10:
      (void)label->MoveBy(0, 2, 0);
      break;
    case 11:
    case 12:
      (void)label->MoveBy(0, 1, 0);
      break;
    default:
      break;
  }
  return steps;
}

gCStatus CKV3About::OnHeartbeat(void* pane, CWidget*) {
  static_cast<CKV3About*>(pane)->Animate();
  return 0;
}

void CKV3About::MoveCreditsTo(int32_t y) {
  if (credits_ != nullptr) (void)credits_->SetY(y, 0);
}

// Moves one pixel at most per call, so a late heartbeat slows the scroll instead of making it
// jump. Credits 500 high in a view 200 high go from 0 to -500, are put at 200 below the view, rise
// to 0 and pause again.
void CKV3About::Animate() {
  if (!timer_ || credits_ == nullptr) return;
  const uint32_t elapsed = timer_->ElapsedMilliseconds();
  if (state_ == kPausing) {
    if (elapsed > kPauseMs) {
      state_ = kScrollingOut;
      timer_->Start();
    }
    return;
  }
  if (elapsed < kStepMs) return;
  const int32_t y = credits_->GetPosition().y - 1;
  MoveCreditsTo(y);
  if (state_ == kScrollingOut) {
    if (y + credits_->GetHeight() < 1) {
      CWidget* view = credits_->GetParent();
      MoveCreditsTo(view != nullptr ? view->GetHeight() : 0);
      state_ = kScrollingIn;
    }
  } else if (y < 1) {
    state_ = kPausing;
  }
  // Also begins the pause when this step has just brought the credits back to the top.
  timer_->Start();
  if (CWidget* tree = GetRootWidget()) tree->Update();
}

gCStatus CKV3About::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (CXFormWidget* t = GetTransformWidget())
    t->SetKeyDownCallback(&CKV3Pane::OnEnterEscapeKey, this);
  if (tree == nullptr) return 0;
  tree->SetHeartbeatCallback(&OnHeartbeat, this);
  tree->SetEventMask(widget_event::kHeartbeat, 0);
  (void)AddPushButton(tree, kAboutOk, kOkText, this, controls_);
  (void)AddPushButton(tree, kAboutWebPage, kAboutWebPage, this, controls_);
  if (auto* version = dynamic_cast<CTxWidget*>(tree->FindChildById(kAboutVersionLine)))
    (void)version->SetText(BuildVersionLine(), 1, 0);
  // An id without a text widget gives null here, which FitLabel accepts.
  for (uint32_t id = kAboutFirstLabel; id <= kAboutLastLabel; ++id)
    (void)FitLabel(dynamic_cast<CTxWidget*>(tree->FindChildById(id)));
  credits_ = dynamic_cast<CTxWidget*>(tree->FindChildById(kAboutCredits));
  if (credits_ != nullptr) {
    const gCString text = BuildCredits();
    (void)credits_->SetText(text, 1, 0);
    // The height is measured at the widget's own width, because Animate and the drag both need the
    // wrapped text's full height to know where it ends.
    const int32_t height = credits_->GetTextRenderer().GetHeight(text, credits_->GetWidth());
    (void)credits_->SetHeight(std::max(height, 0), 0);
    // Made only when there is a credits widget, so the other methods test the pointer before using
    // it.
    timer_ = std::make_unique<CTimer>();
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(credits_);
      button->SetOwner(this);
      button->SetControlId(kAboutCredits);
      // Once added, the button belongs to controls_ and goes with it in the destructor; until then
      // it must be deleted here.
      if (button->Attach(0) != 0 || controls_.Add(button) != 0) delete button;
    }
  }
  // The logo is optional: if the file cannot be opened or indexed, the dialog is built without it.
  // A logo the tree does not accept is deleted here.
  gCFile provider;
  if (OpenRelativeFile(&provider, gCString(u"Resources:provider.brf"),
                       static_cast<uint32_t>(FileAccessMode::kRead), 0) == 0) {
    ResourceIndex index;
    if (LoadResourceIndex(&index, &provider) == 0)
      if (CImWidget* logo = CImWidget::CreateByName(gCString(u"OEM_AboutLogo"), &provider, &index))
        if (tree->AddChild(logo, 0) != 0) delete logo;
    (void)provider.Close();  // read only
  }
  FitFrameToTree(*this);
  TintControls(controls_, TintColour(), 0, tree);
  return 0;
}

gCStatus CKV3About::OnOpening(uint32_t, uint32_t, uint64_t) {
  ResetControls(controls_);
  state_ = kPausing;
  MoveCreditsTo(0);
  TintControls(controls_, TintColour(), 0, GetRootWidget());
  CentreInMainWindow(*this, 0);
  PlaySound(*this, 2);
  return 0;
}

gCStatus CKV3About::OnOpened() {
  if (timer_) timer_->Start();
  return 0;
}

// Runs the whole drag before returning. It gives 0 for any other control, so that HandleMessage
// passes the message on.
int64_t CKV3About::OnCreditsPress(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != kAboutCredits || credits_ == nullptr)
    return 0;
  CreditsDrag drag{credits_, 0};
  IPoint start{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(start);
  // Starting from the pointer's present place keeps the first step from making the text jump.
  drag.lastY = start.y;
  HeldPress press;
  press.widget = credits_;
  press.owner = &control->Life();
  press.step = &StepCreditsDrag;
  press.context = &drag;
  // A drag that ends with the pane gone touches nothing more of it.
  if (RunHeldPress(press) == HeldPressEnd::kGone) return 2;
  // After a real drag the scroll goes on from where the text was left; a press that moved nothing
  // starts a full pause instead.
  state_ = drag.moved ? kScrollingOut : kPausing;
  if (timer_) timer_->Start();
  return 2;
}

int64_t CKV3About::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  if (control->GetControlId() == kAboutOk) return Close(1, 1, 0);
  if (control->GetControlId() != kAboutWebPage) return 0;
  const gCString address = AppText(kAboutWebAddress, 0);
  // Without an address the click still counts as handled, but nothing is opened or reported.
  if (IsMissing(address)) return 1;
  const gCStatus opened = ShellOpenString(address);
  if (opened != 0) ReportError(opened, AppText(kAboutWebFailure));
  return 1;
}

// For these two messages, a carries the control's pointer. A handler's nonzero result ends the
// handling; zero lets the base pane have the message.
int64_t CKV3About::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgControlPress && a != 0) {
    const int64_t r = OnCreditsPress(reinterpret_cast<CKV2Control*>(a));
    if (r != 0) return r;
  }
  if (id == kMsgControlClick && a != 0) {
    const int64_t r = OnControlClicked(reinterpret_cast<CKV2Control*>(a));
    if (r != 0) return r;
  }
  return CKV3Pane::HandleMessage(id, a, b, flag);
}
