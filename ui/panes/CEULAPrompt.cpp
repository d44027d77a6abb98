/*
 * Shows a licence text and ends the program unless it is accepted. BuildContents finds and reads
 * the file, then adds the buttons, the paragraphs and the scroll bar. A click closes the pane with
 * the button's id as the result, Escape with 0, and OnCleanup acts on that result: it either
 * records the acceptance or turns off saving of settings and quits. The pane owns the controls in
 * controls_ and deletes them in its destructor.
 */
#include "ui/panes/CEULAPrompt.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/LanguageFolders.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
constexpr int32_t kFirstParagraphY = 5;
constexpr int32_t kParagraphGap = 10;
// Measured heights from this value up are treated as unusable, as negative ones are, and
// AddParagraphs takes 0 instead.
constexpr int32_t kAnyHeight = 1 << 20;
}  // namespace

CEULAPrompt::CEULAPrompt() {
  paneId = kLicencePaneId;
  modal = 1;
  titleBar = 0;
  closeButton = 0;
  titleBarMenu = 0;
}

CEULAPrompt::~CEULAPrompt() { DeleteControls(controls_); }

gCStatus CEULAPrompt::FindLicenceText(gCFRef* out) {
  return FindLanguageFile(gCString(kLicenceFileName), out);
}

gCStatus CEULAPrompt::ReadLicenceLines(gCStream* stream, gCArray<gCString>* lines) {
  if (stream == nullptr || lines == nullptr) return 6;
  const gCString blanks(u" \t\r\n");
  gCString line;
  // A read that fails ends the text, as its end does: what was read stays.
  while (stream->ReadString(&line) == 0) {
    line.TrimSet(blanks);
    if (line.GetLength() <= 1) continue;
    if (lines->Add(line) != 0) return kStatusNoMemory;
  }
  return 0;
}

gCStatus CEULAPrompt::OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  handledBy = widget;
  // Key 27 is Escape. Result 0 is not kLicenceAccept, so OnCleanup treats it as declining.
  if (key == 27) return static_cast<CEULAPrompt*>(pane)->Close(0, 1, 0);
  return 0;
}

void CEULAPrompt::AddButtons(CWidget* tree) {
  for (uint32_t id : {kLicenceDecline, kLicenceAccept}) {
    // The two buttons share the width left after 30 units of spacing: a tree 430 wide gives 200
    // each. One whose control cannot be made is hidden.
    CWidget* widget = tree->FindChildById(id);
    if (widget == nullptr) continue;
    (void)widget->SetWidth((tree->GetWidth() - 30) / 2, 0);
    // Caption 0: the text of the widget's own id.
    if (AddPushButton(tree, id, 0, this, controls_) == nullptr) widget->SetVisible(0, 0);
  }
}

// Needs at least one line, since lines[0] is read without a test; BuildContents makes sure there
// are two.
void CEULAPrompt::AddParagraphs(CWidget* tree, const gCArray<gCString>& lines) {
  if (auto* title = dynamic_cast<CTxWidget*>(tree->FindChildById(kLicenceTitleLine)))
    (void)title->SetText(lines[0], 1, 0);
  CWidget* area = tree->FindChildById(kLicenceTextArea);
  // The paragraphs go into the text area's first child, which scrolls inside it. Without that
  // child neither paragraphs nor scroll bar are made.
  content_ = area != nullptr && area->GetChildCount() > 0 ? area->GetChild(0) : nullptr;
  if (content_ == nullptr) return;
  int32_t y = kFirstParagraphY;
  for (int32_t i = 1; i < lines.Count(); ++i) {
    CTxWidget* paragraph = CTxWidget::Create(kLicenceParagraph, nullptr, nullptr);
    if (paragraph == nullptr) continue;
    paragraph->SetVisible(1, 0);
    paragraph->SetActive(0);
    (void)paragraph->SetWordWrap(1, 0, 0);
    const int32_t width = content_->GetWidth();
    // The height depends on the wrapping, so the text is measured at the content's width before
    // the widget gets its size.
    int32_t height = paragraph->GetTextRenderer().GetHeight(lines[i], width);
    if (height < 0 || height >= kAnyHeight) height = 0;
    (void)paragraph->SetSize(width, height, 0);
    (void)paragraph->SetText(lines[i], 1, 0);
    // A refused paragraph is still owned here, and y is not advanced, so it leaves no gap.
    if (content_->AddChild(paragraph, 0) != 0) {
      delete paragraph;
      continue;
    }
    (void)paragraph->SetPosition(0, y, 0);
    // The first paragraph sits at 5; if it is 40 high, the next starts at 55. After the last one,
    // y is also the content's height.
    y += height + kParagraphGap;
  }
  (void)content_->SetHeight(y, 0);
  CWidget* bar = tree->FindChildById(kLicenceScrollBar);
  if (bar == nullptr) return;
  auto* scroll = new CKV3ScrollBar();
  if (scroll == nullptr) return;
  scroll->SetWidget(bar);
  scroll->SetOwner(this);
  scroll->SetControlId(kLicenceScrollBar);
  CKV3ScrollBarConstruction construction;
  construction.view = area;
  construction.content = content_;
  // The scroll bar belongs to controls_ only once Add succeeds, so either failure deletes it here.
  if (scroll->Attach(&construction) != 0 || controls_.Add(scroll) != 0) {
    delete scroll;
    return;
  }
  // Must follow the content's final height, which the range depends on.
  scroll->UpdateRange();
  const uint32_t tint = TintColour();
  (void)scroll->SetColour(&tint);
}

gCStatus CEULAPrompt::BuildContents(uint64_t) {
  if (CImWidget* frame = GetFrameWidget()) frame->SetVisible(0, 0);
  // Set before the text is looked for, so Escape works even if a return below leaves the pane
  // without buttons.
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnKey, this);
  gCFRef path;
  if (FindLicenceText(&path) != 0) return 0;
  gCArray<gCString> lines;
  {
    gCFile file;
    if (file.OpenExisting(&path, FileAccessMode::kRead) != 0) return 0;
    (void)ReadLicenceLines(&file, &lines);
    (void)file.Close();  // read only
  }
  // A title alone is not enough; at least one paragraph is needed.
  if (lines.Count() < 2) return 0;
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 0;
  AddButtons(tree);
  AddParagraphs(tree, lines);
  return 0;
}

gCStatus CEULAPrompt::OnOpening(uint32_t, uint32_t, uint64_t) {
  CentreInMainWindow(*this, 0);
  return 0;
}

gCStatus CEULAPrompt::OnOpened() {
  ShowCursorAfterOpening(false);
  return 0;
}

int64_t CEULAPrompt::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id != kMsgControlClick || a == 0) return 0;
  const uint32_t control = reinterpret_cast<CKV2Control*>(a)->GetControlId();
  // The control's id becomes the closing result that OnCleanup compares.
  if (control == kLicenceDecline || control == kLicenceAccept) return Close(0, 1, control);
  return 0;
}

gCStatus CEULAPrompt::OnCleanup(uint32_t, uint32_t, uint64_t result) {
  if (result == kLicenceAccept) {
    GetUiHost()->SetLicenceAccepted(1);
    return 0;
  }
  // Not accepted: the program ends here, and leaves the settings as they were.
  if (CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency())
    persistency->enabled = 0;
  // Saving is switched off before the quit is requested, so the shutdown finds it disabled.
  QuitAfterClosing();
  return 0;
}

void CEULAPrompt::QuitAfterClosing() {
  // Quitting at once closes the main window, and this pane's widgets with it, while the pane is
  // still closing: the main window's close waits on the queue until the pane is done.
  const plat::WindowId main = MainWindowHandle();
  if (plat::Backend* backend = plat::ActiveBackend(); backend != nullptr && main != 0) {
    backend->Queue().Post(plat::Message{main, plat::msg::Close, 0, 0, nullptr});
    return;
  }
  // The direct quit is only for when there is no backend or main window to post to.
  if (CAppBase* app = GetApp()) app->Quit();
}

gCStatus CEULAPrompt::OnButton(uint64_t result) {
  // Only stores the result; closing is left to OnWidgetEvent and OnKey.
  result_ = result;
  return 0;
}
