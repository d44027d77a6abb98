/*
 * Runs the pane that checks for news and updates, switching between a checking group and a result
 * group in one widget tree. Opened with a bundle it shows the result at once; otherwise it asks
 * the engine for a check after opening and shows the bundle that arrives later as a message. The
 * controls are owned here but sit on widgets of the tree, so they have to be dropped before the
 * tree is. Clicks come back through OnWidgetEvent(), and a heartbeat moves the busy dots while the
 * checking group is visible.
 */
#include "ui/panels/news/CKV3News.h"

#include <algorithm>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "net/CKV3NewsBundle.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panels/news/NewsIds.h"
#include "ui/panels/news/NewsMarkup.h"

namespace {

namespace nid = news_ids;

gCString NewsPaneText(uint32_t id, uint32_t part = 0) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

// The string table answers an unknown id with its error text, which begins "%%".
bool IsFailedLookup(const gCString& text) {
  const char16_t* t = text.Text();
  return t[0] == u'%' && t[1] == u'%';
}

bool IsProgramCommand(uint64_t id) { return id >= nid::kFirstCommand && id <= nid::kLastCommand; }

// Answers null when the widget is missing or the button cannot be attached. A button it does
// answer belongs to the caller.
CKV3PushButton* MakeNewsPushButton(CWidget* tree, uint32_t id, uint32_t captionId,
                                   gCCmdTarget* owner) {
  CWidget* widget = tree != nullptr ? tree->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  auto* button = new CKV3PushButton();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(owner);
  button->SetControlId(id);
  if (button->Attach(captionId) != kStatusOk) {
    delete button;
    return nullptr;
  }
  return button;
}

}  // namespace

CKV3News::CKV3News() {
  paneId = nid::kPane;
  // One number serves as the pane's id and as the id of its title text.
  titleTextId = nid::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
}

// After a shutdown ForgetWidgets() has emptied both lists, so nothing is deleted twice.
CKV3News::~CKV3News() {
  for (CKV2Button* button : linkButtons_) delete button;
  for (CKV2Control* control : controls_) delete control;
}

// Drops all that refers to the widget tree. Link buttons, controls and the scroll bar are owned
// and deleted; the line widgets and the three plain pointers belong to the tree and are merely
// forgotten.
void CKV3News::ForgetWidgets() {
  for (CKV2Button* button : linkButtons_) delete button;
  (void)linkButtons_.RemoveAll();
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
  scrollBar_.reset();
  (void)lineWidgets_.RemoveAll();
  newsList_ = newsViewport_ = busyIndicator_ = nullptr;
}

CWidget* CKV3News::FindWidget(uint32_t id) const {
  CWidget* tree = const_cast<CKV3News*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(id) : nullptr;
}

// Joins the lead text, the version and, after a space, the build: "Version ", "1.2" and "34" give
// "Version 1.2 34". A part whose lookup fails is left out, so error text does not reach the pane.
gCString CKV3News::BuildVersionLine() {
  gCString lead = NewsPaneText(nid::kVersionLead);
  if (IsFailedLookup(lead)) lead = gCString();
  gCString version = NewsPaneText(nid::kBuildVersion, 1);
  if (IsFailedLookup(version)) return lead;
  const gCString build = NewsPaneText(nid::kBuildVersion, 0);
  // A build text shorter than two characters is not added.
  if (build.GetLength() >= 2 && !IsFailedLookup(build))
    version = version.Concat(gCString(u" ")).Concat(build);
  return lead.Concat(version);
}

// Wraps the loaded tree in controls. The result and checking groups are required; a missing
// button, version line, scroll bar or busy indicator is passed over and the rest still works.
gCStatus CKV3News::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  CWidget* result = FindWidget(nid::kResultGroup);
  if (result == nullptr || FindWidget(nid::kCheckingGroup) == nullptr)
    return kStatusResourceNotFound;
  if (CXFormWidget* transform = GetTransformWidget())
    transform->SetKeyDownCallback(&CKV3Pane::OnEnterEscapeKey, this);
  const uint32_t buttons[2][2] = {{nid::kCloseButton, nid::kCloseCaption},
                                  {nid::kWebButton, nid::kWebCaption}};
  // controls_ owns its entries, so a button it cannot take is deleted at once.
  for (const auto& [id, caption] : buttons)
    if (CKV3PushButton* button = MakeNewsPushButton(tree, id, caption, this))
      if (controls_.Add(button) != kStatusOk) delete button;
  if (auto* version = dynamic_cast<CTxWidget*>(result->FindChildById(nid::kVersionLine)))
    (void)version->SetText(BuildVersionLine(), 1, 0);
  if (CKV3PushButton* download =
          MakeNewsPushButton(tree, nid::kDownloadButton, nid::kUpToDate, this)) {
    // Stays disabled until ShowUpdateStatus() is handed a bundle with a newer version.
    if (controls_.Add(download) != kStatusOk)
      delete download;
    else
      (void)download->SetEnabled(0, 1, 0);
  }
  newsList_ = FindWidget(nid::kNewsList);
  newsViewport_ = FindWidget(nid::kViewport);
  CWidget* bar = FindWidget(nid::kScrollBar);
  // The bar needs the viewport and the list as well as its own widget, because it scrolls one
  // within the other.
  if (newsList_ != nullptr && newsViewport_ != nullptr && bar != nullptr) {
    scrollBar_.reset(new CKV3ScrollBar());
    if (!scrollBar_) return kStatusCreateFailed;
    scrollBar_->SetWidget(bar);
    scrollBar_->SetOwner(this);
    scrollBar_->SetControlId(nid::kScrollBar);
    CKV3ScrollBarConstruction construction;
    construction.view = newsViewport_;
    construction.content = newsList_;
    if (scrollBar_->Attach(&construction) != kStatusOk) {
      // Later code tests scrollBar_ before using it, so a bar that failed to attach must not stay
      // there.
      scrollBar_.reset();
      return kStatusCreateFailed;
    }
  }
  // A tree loaded from the resources has its size only once laid out: the frame takes it now.
  if (tree != nullptr) (void)SetSize(tree->GetWidth(), tree->GetHeight());
  busyIndicator_ = FindWidget(nid::kBusyIndicator);
  if (busyIndicator_ == nullptr) return kStatusOk;
  // Times the busy dots from attachment slot 0. The indicator's user data holds the rest of the
  // state: 0 is the current dot, 1 the lit colour set by SetColour(), 2 the direction, with 0 for
  // forward and 1 for back.
  auto* timer = new CTimer();
  if (timer == nullptr) return kStatusNoMemory;
  timer->Start();
  (void)busyIndicator_->SetAttachment(0, timer);
  (void)busyIndicator_->SetUserData(0, 0);
  (void)busyIndicator_->SetUserData(2, 0);
  busyIndicator_->SetHeartbeatCallback(&StepBusyIndicator, this);
  busyIndicator_->SetEventMask(widget_event::kHeartbeat, 1);
  return kStatusOk;
}

// The open parameter is either a bundle's address or 0. With a bundle the result is shown at once;
// with 0 the checking group is shown.
gCStatus CKV3News::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  for (CKV2Control* control : controls_) (void)control->ResetState();
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  const auto* bundle = reinterpret_cast<const CKV3NewsBundle*>(openParameter);
  if (bundle != nullptr) return ShowNews(1, bundle, 0);
  // OnOpened() reads this to decide whether to start a check.
  newsShown_ = 0;
  if (CWidget* result = FindWidget(nid::kResultGroup)) result->SetVisible(0, 0);
  if (CWidget* checking = FindWidget(nid::kCheckingGroup)) checking->SetVisible(1, 0);
  return kStatusOk;
}

gCStatus CKV3News::OnOpened() {
  // A pane opened with a result shown has nothing to ask.
  if (newsShown_ == 0)
    (void)ForwardToEngine(nid::kMsgStartCheck, reinterpret_cast<uint64_t>(this), 0);  // a notice
  return kStatusOk;
}

gCStatus CKV3News::OnCleanup(uint32_t, uint32_t, uint64_t) {
  // The engine ignores it once no check runs.
  (void)ForwardToEngine(nid::kMsgCancelCheck, reinterpret_cast<uint64_t>(this), 0);  // a notice
  return kStatusOk;
}

// A result outside the program's command range does nothing.
gCStatus CKV3News::OnButton(uint64_t result) {
  if (IsProgramCommand(result))
    (void)GetUiHost()->HandleCommand(static_cast<uint32_t>(result), nullptr, this);  // its own
  return kStatusOk;
}

// The address is an entry of the string table. When it is missing or empty nothing opens; when the
// opener fails the user is told.
void CKV3News::OpenAddress(uint32_t addressId) {
  const gCString address = NewsPaneText(addressId);
  if (IsFailedLookup(address) || address.IsEmpty()) return;
  const gCStatus opened = ShellOpenString(address);
  if (opened != kStatusOk) ReportError(opened, NewsPaneText(nid::kWebFailed));
}

// A line can carry a link, a command or both: user data 0 is the link's number and user data 1 the
// command.
void CKV3News::OnLineClicked(CWidget* text) {
  const uint64_t link = text->GetUserData(0);
  // Links are numbered from 1, so 0 means none. With three links, 1 to 3 are accepted and 3 reads
  // links_[2]; anything larger is ignored.
  if (link >= 1 && link <= static_cast<uint64_t>(links_.Count())) {
    const gCString& address = links_[static_cast<int32_t>(link - 1)];
    // Outside input: only a web page goes to the desktop opener, never a file or a program.
    if (IsWebAddress(address)) {
      const gCStatus opened = ShellOpenString(address);
      if (opened != kStatusOk) ReportError(opened, NewsPaneText(nid::kLinkFailed));
    }
  }
  const uint64_t command = text->GetUserData(1);
  // The command is not run here; it becomes the result the pane closes with.
  if (IsProgramCommand(command)) (void)Close(1, 1, command);
}

int64_t CKV3News::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgControlClick: {
      // The sender is compared with the controls owned here rather than cast, so a click from
      // anything else is ignored.
      CKV2Control* control = nullptr;
      for (CKV2Control* c : controls_)
        if (ParamIsObject(a, c)) control = c;
      for (CKV2Button* c : linkButtons_)
        if (ParamIsObject(a, c)) control = c;
      if (control == nullptr) return 0;
      switch (control->GetControlId()) {
        case nid::kCloseButton:
          (void)Close(1, 1, 0);
          break;
        case nid::kWebButton:
          OpenAddress(nid::kWebAddress);
          break;
        case nid::kDownloadButton:
          OpenAddress(nid::kDownloadAddress);
          break;
        // Lines may share this id, so the widget's own user data tells which link or command was
        // meant.
        case nid::kLineText:
          if (CWidget* text = control->GetWidget()) OnLineClicked(text);
          break;
        default:
          break;
      }
      return 1;
    }
    case nid::kMsgResult:
      // `b` is the bundle's address; a message without one leaves the pane as it is.
      if (b == 0) return 0;
      (void)ShowNews(1, reinterpret_cast<const CKV3NewsBundle*>(b), 1);
      return 0;
    case nid::kMsgServerText:
      // A server text is dropped while the pane is closed.
      if (open == 0) return 0;
      ShowServerMessage(static_cast<uint32_t>(b));
      return 0;
    default:
      return 0;
  }
}

int64_t CKV3News::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // Handled completely here: the base class does not get this message.
  if (id == kMsgPaneShutDown) {
    // The tree goes before the pane: nothing here may point into it afterwards.
    ForgetWidgets();
    ReleaseContents();
    return 0;
  }
  return CKV3Pane::HandleMessage(id, a, b, flag);
}

void CKV3News::ShowServerMessage(uint32_t textId) {
  // The view given to the message box points into this string, which has to live until the call
  // returns.
  const gCString text = NewsPaneText(textId);
  (void)ShowMessageBox(std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
                       u"Message");
}

// Switches between the two groups. For a result it fills the status line and the news list while
// the group may still be hidden, then swaps the groups and resets the scroll bar. A null bundle is
// reported as an error, yet the result group is still shown, so the pane does not stay on
// checking.
gCStatus CKV3News::ShowNews(uint32_t showResult, const CKV3NewsBundle* bundle, uint32_t redraw) {
  CWidget* result = FindWidget(nid::kResultGroup);
  CWidget* checking = FindWidget(nid::kCheckingGroup);
  if (result == nullptr || checking == nullptr) return kStatusResourceNotFound;
  newsShown_ = static_cast<int32_t>(showResult);
  if (showResult == 0) {
    result->SetVisible(0, 0);
    checking->SetVisible(1, 0);
  } else {
    if (bundle == nullptr) {
      ReportError(kStatusBadParameter, NewsPaneText(nid::kNoResult));
    } else {
      // A failure here is reported with the version's name but does not keep the list from being
      // built.
      const gCStatus status = ShowUpdateStatus(bundle);
      if (status != kStatusOk)
        ReportError(status, NewsPaneText(nid::kResultFailed, 0)
                                .Concat(bundle->latestVersion)
                                .Concat(NewsPaneText(nid::kResultFailed, 1)));
      (void)BuildNewsList(bundle);
    }
    checking->SetVisible(0, 0);
    result->SetVisible(1, 0);
    if (scrollBar_) {
      // The list returns to the top before the bar is measured again, so the thumb matches the new
      // content and not the old scroll position.
      if (newsList_ != nullptr) (void)newsList_->SetY(0, 0);
      scrollBar_->UpdateRange();
      (void)scrollBar_->RebuildImages(0);
      scrollBar_->UpdateThumbSize();
      scrollBar_->UpdateThumbPosition(0);
    }
  }
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// Null when BuildContents() could not make the button, so callers have to test for it.
CKV2Control* CKV3News::FindDownloadButton() const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == nid::kDownloadButton) return control;
  return nullptr;
}

// Sets the status line and the download button together. Without an update both say so and the
// button is disabled; with one the line names the newer version and the button is enabled. Either
// widget may be missing.
gCStatus CKV3News::ShowUpdateStatus(const CKV3NewsBundle* bundle) {
  if (bundle == nullptr) return kStatusBadParameter;
  auto* status = dynamic_cast<CTxWidget*>(FindWidget(nid::kStatusLine));
  auto* download = dynamic_cast<CKV3PushButton*>(FindDownloadButton());
  if (bundle->updateAvailable == 0) {
    if (status != nullptr) (void)status->SetText(NewsPaneText(nid::kUpToDate), 1, 0);
    if (download != nullptr) {
      (void)download->SetCaptionFitted(NewsPaneText(nid::kUpToDate), 0);
      (void)download->SetEnabled(0, 1, 0);
    }
    return kStatusOk;
  }
  gCString line = NewsPaneText(nid::kNewerPrefix);
  // A missing prefix is left out, so the line then starts with the version.
  if (IsFailedLookup(line)) line = gCString();
  line = line.Concat(bundle->latestVersion.IsEmpty() ? NewsPaneText(nid::kNoLatestVersion)
                                                     : bundle->latestVersion);
  if (status != nullptr) (void)status->SetText(line, 1, 0);
  if (download != nullptr) {
    gCString caption = NewsPaneText(nid::kDownloadCaption);
    // The button is about to be enabled, so it gets a fixed English caption when the string table
    // has none.
    if (IsFailedLookup(caption)) caption = gCString(u"Download New Version");
    (void)download->SetCaptionFitted(caption, 0);
    (void)download->SetEnabled(1, 1, 0);
  }
  return kStatusOk;
}

gCStatus CKV3News::ParseColour(const gCString& text, uint32_t& colour) {
  return ParseNewsColour(text, colour);
}

// Tints the buttons, the scroll bar and the busy dots. Link buttons are not touched.
gCStatus CKV3News::SetColour(uint32_t colour, uint32_t redraw) {
  float h = 0, l = 0, s = 0;
  // Splits the colour into red, green and blue from the high byte down, each scaled to 0 to 1:
  // 0x3366CC becomes 0.2, 0.4 and 0.8. The top byte is not used.
  RgbToHsl(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
           static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
  // Unlit dots are painted white, so a nearly white tint would hide the lit one. Very light or
  // greyish colours give way to a fixed grey: 0x808080 has no saturation and is replaced, while
  // 0x3366CC, with lightness 0.5 and saturation 0.6, is kept.
  const uint32_t indicator = l > 0.9f || s < 0.2f ? 0xFFD0D0D0u : colour;
  for (CKV2Control* control : controls_) (void)control->SetColour(&colour);
  // Stored for StepBusyIndicator(), which paints with it at its next step.
  if (busyIndicator_ != nullptr) (void)busyIndicator_->SetUserData(1, indicator);
  if (scrollBar_) (void)scrollBar_->SetColour(&colour);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// Called on each heartbeat, but moves the lit dot only when kBusyStepMs has passed since the last
// step and the indicator's parent is visible. It uses no pane state, as everything it needs hangs
// on the indicator.
gCStatus CKV3News::StepBusyIndicator(void*, CWidget* indicator) {
  if (indicator == nullptr) return kStatusOk;
  CWidget* parent = indicator->GetParent();
  auto* timer = dynamic_cast<CTimer*>(indicator->GetAttachment(0));
  if (parent == nullptr || parent->IsVisible() == 0 || timer == nullptr ||
      timer->ElapsedMilliseconds() < nid::kBusyStepMs)
    return kStatusOk;
  const int32_t count = indicator->GetChildCount();
  if (count == 0) return kStatusOk;
  // Held to the last child in case the stored index is too large: 5 among three dots becomes 2.
  const auto current = static_cast<int32_t>(
      std::min<uint64_t>(indicator->GetUserData(0), static_cast<uint64_t>(count - 1)));
  const auto lit = static_cast<uint32_t>(indicator->GetUserData(1));
  for (int32_t i = 0; i < count; ++i)
    if (auto* dot = dynamic_cast<CCoWidget*>(indicator->GetChild(i)))
      (void)dot->SetColour(i == current ? lit : 0xFFFFFFFFu, 0);
  indicator->Update();
  // The light runs to and fro: with four dots the order is 0, 1, 2, 3, 2, 1, 0. The direction is
  // stored at each end, because a dot in between cannot tell which way the light came.
  int32_t next;
  if (current == 0) {
    (void)indicator->SetUserData(2, 0);
    // A single dot is both first and last; taking this branch keeps it at 0 instead of stepping to
    // -1.
    next = count > 1 ? 1 : 0;
  } else if (current == count - 1) {
    (void)indicator->SetUserData(2, 1);
    next = current - 1;
  } else {
    next = indicator->GetUserData(2) == 0 ? current + 1 : current - 1;
  }
  (void)indicator->SetUserData(0, static_cast<uint64_t>(next));
  // Starts the wait for the next step from now.
  timer->Start();
  return kStatusOk;
}
