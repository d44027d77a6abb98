/*
 * Runs the advanced preferences page: a folder, worker threading, export quality, a number of
 * backup copies and two further switches. BuildControls attaches the controls and stacks the
 * sections from top to bottom, LoadValues fills them from the engine, the host and the panel
 * state, and ApplyValues writes them back. Clicks on the folder buttons change only chosen_ and
 * the text shown, so the engine learns of a new folder in ApplyValues. A null chosen_ stands for
 * the default folder throughout.
 */
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCFileDlg.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

constexpr uint32_t kFolderSection = 150001u;
constexpr uint32_t kFolderLabel = 150002u;
constexpr uint32_t kFolderText = 150003u;
constexpr uint32_t kChooseButton = 150004u;
constexpr uint32_t kDefaultButton = 150005u;
constexpr uint32_t kFolderFrame = 150006u;
constexpr uint32_t kThreadSection = 150010u;
constexpr uint32_t kThreadLabel = 150011u;
constexpr uint32_t kThreadToggle = 150012u;
constexpr uint32_t kQualitySection = 150015u;
constexpr uint32_t kQualitySlider = 150016u;
constexpr uint32_t kGenerationSection = 150025u;
constexpr uint32_t kGenerationSlider = 150026u;
constexpr uint32_t kEngineSwitch = 150020u;
constexpr uint32_t kSlateToggle = 150021u;
constexpr uint32_t kChooseText = 3000000648u;
constexpr uint32_t kDefaultFolderText = 3000000649u;
constexpr uint32_t kMsgJournalFolder = 0xFF00118Fu;
constexpr uint32_t kMsgGenerations = 0xFF0011A9u;
constexpr uint32_t kMsgEngineSwitch = 0xFF00113Fu;
constexpr float kGenerationMax = 26.0f;
constexpr float kLargestType = 14.0f;
// Shrinking goes on while the size is still at least 11, so the last step leads from 11 to 10 and
// the smallest type shown is 10.
constexpr float kSmallestStart = 11.0f;

// Engine messages carry their arguments as 64-bit numbers, so addresses are converted. The object
// pointed to must stay alive for the whole call.
uint64_t AdvancedPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

gCString FolderPath(const gCFolderRef& folder) {
  gCString text;
  folder.GetPath(&text);
  return text;
}

// Changes only the vertical position. Accepts null and returns the widget it was given, so a
// lookup, a move and a null check fit into one expression.
CWidget* PlaceAt(CWidget* widget, int32_t y) {
  if (widget != nullptr) (void)widget->SetPosition(widget->GetPosition().x, y, 0);
  return widget;
}

int32_t BottomOf(const CWidget* widget) {
  return widget != nullptr ? widget->GetContentBounds().bottom : 0;
}

}  // namespace

CKV4PrefAdvancedEntry::CKV4PrefAdvancedEntry() : CKV3PreferenceEntry(prefs_ids::kAdvancedPage) {}

CKV4PrefAdvancedEntry::~CKV4PrefAdvancedEntry() { delete chosen_; }

// Fails only when the page widget is missing. A part that is absent from the page is passed over,
// and y then keeps its value so that the next part takes its place.
gCStatus CKV4PrefAdvancedEntry::BuildControls() {
  CWidget* page = GetPageWidget();
  if (page == nullptr) return kStatusCreateFailed;
  (void)AttachControl(new CKV3PushButton(), kChooseButton, kChooseText);
  (void)AttachControl(new CKV3PushButton(), kDefaultButton, prefs_ids::kResetCaption);
  (void)AttachToggle(kThreadToggle);
  (void)AttachSlider(kQualitySlider, gCString(), 1, 0.0f, 1.0f, 1);
  // A count of backup copies: whole numbers.
  (void)AttachSlider(kGenerationSlider, gCString(), 0, 0.0f, kGenerationMax, 1);
  (void)AttachToggle(kEngineSwitch);
  (void)AttachToggle(kSlateToggle);
  CWidget* label = page->FindChildById(kFolderLabel);
  // With a label that ends at 20, the frame goes to 25 and the text to 29, and 29 is what the
  // text's user data keeps. Without a label the frame starts at 10.
  int32_t y = label != nullptr ? BottomOf(label) + 5 : 10;
  (void)PlaceAt(page->FindChildById(kFolderFrame), y);
  if (CWidget* text = PlaceAt(page->FindChildById(kFolderText), y + 4)) {
    // Kept so that a change of the type size can put the text back in its place.
    (void)text->SetUserData(0, static_cast<uint64_t>(static_cast<uint32_t>(y + 4)));
    y = BottomOf(text) + 9;
  }
  (void)PlaceAt(page->FindChildById(kChooseButton), y);
  if (CWidget* button = PlaceAt(page->FindChildById(kDefaultButton), y)) y = BottomOf(button) + 11;
  if (CWidget* section = page->FindChildById(kFolderSection))
    (void)section->SetSize(section->GetWidth(), y, 0);
  if (CWidget* section = page->FindChildById(kThreadSection)) {
    // With fewer than two workers there is nothing to switch, so the section is hidden and cut to
    // a height of 1. It is still placed below, which lets the following sections move up.
    if (WorkerJob::WorkerCount() < 2) {
      section->SetVisible(0, 0);
      (void)section->SetSize(section->GetWidth(), 1, 0);
    } else if (CKV2Control* toggle = FindControl(kThreadToggle)) {
      (void)PlaceAt(toggle->GetWidget(), BottomOf(section->FindChildById(kThreadLabel)));
      (void)section->SetSize(section->GetWidth(), BottomOf(toggle->GetWidget()) + 6, 0);
    }
    (void)PlaceAt(section, y);
    y = BottomOf(section);
  }
  // Each section gets its height before it is placed, because the next section starts at the
  // bottom edge that results from both.
  for (const auto& [sectionId, sliderId] : {std::pair{kQualitySection, kQualitySlider},
                                            std::pair{kGenerationSection, kGenerationSlider}}) {
    CWidget* section = page->FindChildById(sectionId);
    if (section == nullptr) continue;
    if (CKV2Control* slider = FindControl(sliderId))
      (void)section->SetSize(section->GetWidth(), BottomOf(slider->GetWidget()) + 11, 0);
    (void)PlaceAt(section, y);
    y = BottomOf(section);
  }
  y += 5;
  for (uint32_t id : {kEngineSwitch, kSlateToggle})
    if (CKV2Control* toggle = FindControl(id))
      if (CWidget* widget = PlaceAt(toggle->GetWidget(), y)) y = BottomOf(widget) + 5;
  (void)page->SetSize(page->GetWidth(), y, 0);
  return kStatusOk;
}

// Fits the text into the page width less 30. The first pass tries the full text from 14 points
// downwards; if that is still too wide, the second pass starts again at 14 with the short form and
// shows it whatever its width.
void CKV4PrefAdvancedEntry::ShowFolderText(const gCString& text, uint32_t redraw) {
  CWidget* page = GetPageWidget();
  auto* widget =
      page != nullptr ? dynamic_cast<CTxWidget*>(page->FindChildById(kFolderText)) : nullptr;
  if (widget == nullptr) return;
  const int32_t usable = page->GetWidth() - 30;
  gCString shown = text;
  for (int pass = 0; pass < 2; ++pass) {
    (void)widget->SetPointSize(kLargestType, 0, 0);
    (void)widget->SetPosition(widget->GetPosition().x,
                              static_cast<int32_t>(static_cast<uint32_t>(widget->GetUserData(0))),
                              0);
    int32_t width = widget->GetTextRenderer().Measure(shown);
    // The size falls by one point a step: 14, 13, 12, 11, 10. At 10 the size test ends the loop,
    // and the limit of five tries ends it even if the widget does not take a new size.
    for (int tries = 0; tries < 5 && width > usable && widget->GetPointSize() >= kSmallestStart;
         ++tries) {
      (void)widget->SetPointSize(widget->GetPointSize() - 1.0f, 0, 0);
      width = widget->GetTextRenderer().Measure(shown);
    }
    if (width <= usable || pass == 1) break;
    // Still too wide at the smallest type: the folder's own name stands for the whole path.
    gCString name;
    gCFolderRef(text).GetName(&name);
    // A folder named Backup is shown as /.../Backup. Only the text on the page is shortened;
    // chosen_ keeps the full path.
    shown = gCString(u"/.../").Concat(name);
  }
  (void)widget->SetText(shown, 1, 1);
  if (redraw != 0) RedrawPage();
}

// Creates chosen_ on first use and copies the folder by its path text. The page then shows the
// path read back from chosen_, so it matches what ApplyValues will send.
void CKV4PrefAdvancedEntry::SetChosenFolder(const gCFolderRef& folder, uint32_t redraw) {
  if (chosen_ == nullptr) chosen_ = new gCFolderRef();
  (void)gCFPath::SetPathString(chosen_, FolderPath(folder));
  ShowFolderText(FolderPath(*chosen_), redraw);
}

gCStatus CKV4PrefAdvancedEntry::LoadValues() {
  gCFolderRef engineFolder;
  // The engine's folder counts only if the engine answers with 0 and the folder is set and exists.
  // Otherwise chosen_ is dropped and the default text is shown.
  if (ForwardToEngineNoFlag(kMsgJournalFolder, AdvancedPtr(this), AdvancedPtr(&engineFolder)) ==
          0 &&
      engineFolder.IsSet() && engineFolder.Exists()) {
    SetChosenFolder(engineFolder, 0);
  } else {
    delete chosen_;
    chosen_ = nullptr;
    gCString text;
    GetAppString(&text, kDefaultFolderText, 0);
    ShowFolderText(text, 0);
  }
  WriteControl(kThreadToggle, WorkerJob::Threading() != 0 ? 1.0f : 0.0f);
  const float quality = GetUiHost()->GetExportQuality();
  // Rounds to two decimals, so a quality of 0.847 puts the slider at 0.85.
  WriteControl(kQualitySlider, std::round(quality * 100.0f) / 100.0f);
  uint32_t generations = 0;
  if (!QueryEngine(kMsgGenerations, &generations)) generations = 0;
  // The slider runs from 0 to 1, so the count is scaled: 13 copies give 0.5, and ApplyValues turns
  // 0.5 back into 13.
  WriteControl(kGenerationSlider, static_cast<float>(generations) / kGenerationMax);
  uint32_t engineSwitch = 0;
  if (!QueryEngine(kMsgEngineSwitch, &engineSwitch)) engineSwitch = 0;
  if (auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(kEngineSwitch)))
    (void)toggle->SetChecked(engineSwitch != 0 ? 1 : 0, 0);
  CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
  WriteControl(kSlateToggle, states != nullptr && states->slateScaling != 0 ? 1.0f : 0.0f);
  return kStatusOk;
}

gCStatus CKV4PrefAdvancedEntry::ApplyValues() {
  gCFolderRef engineFolder;
  // Asks for the current folder first, so that the engine gets a message only for a real change.
  // The same message number reads through ForwardToEngineNoFlag and writes through
  // ForwardToEngine.
  if (ForwardToEngineNoFlag(kMsgJournalFolder, AdvancedPtr(this), AdvancedPtr(&engineFolder)) ==
      0) {
    if (chosen_ != nullptr) {
      if (!SamePrefsPath(FolderPath(*chosen_), FolderPath(engineFolder))) {
        (void)gCFPath::SetPathString(&engineFolder, FolderPath(*chosen_));
        (void)ForwardToEngine(kMsgJournalFolder, AdvancedPtr(this), AdvancedPtr(&engineFolder));
      }
    } else if (engineFolder.IsSet()) {
      engineFolder.Clear();
      (void)ForwardToEngine(kMsgJournalFolder, AdvancedPtr(this), AdvancedPtr(&engineFolder));
    }
  }
  // A page without this toggle leaves the threading setting alone, where a plain read could switch
  // it off.
  if (FindControl(kThreadToggle) != nullptr)
    WorkerJob::SetThreading(ReadControl(kThreadToggle) != 0.0f ? 1 : 0);
  float quality = ReadControl(kQualitySlider);
  // Written as a negated comparison so that a NaN also becomes 0; a plain test for less than 0
  // would let it through.
  if (!(quality >= 0.0f)) quality = 0.0f;
  if (quality > 1.0f) quality = 1.0f;
  GetUiHost()->SetExportQuality(quality);
  float position = ReadControl(kGenerationSlider);
  if (!(position >= 0.0f)) position = 0.0f;
  if (position > 1.0f) position = 1.0f;
  SetEngine(kMsgGenerations, static_cast<uint32_t>(std::lround(position * kGenerationMax)));
  const auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(kEngineSwitch));
  SetEngine(kMsgEngineSwitch, toggle != nullptr && toggle->IsChecked() != 0 ? 1 : 0);
  if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
    states->slateScaling = ReadControl(kSlateToggle) != 0.0f ? 1 : 0;
  return kStatusOk;
}

int64_t CKV4PrefAdvancedEntry::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case kChooseButton: {
      gCFolderRef picked;
      if (chosen_ != nullptr) picked = *chosen_;
      // The dialog starts from the chosen folder, if there is one. Any status other than 0 leaves
      // chosen_ and the page as they were.
      if (BrowseForFolder(picked) == 0) SetChosenFolder(picked, 1);
      return 2;
    }
    case kDefaultButton: {
      delete chosen_;
      chosen_ = nullptr;
      gCString text;
      GetAppString(&text, kDefaultFolderText, 0);
      ShowFolderText(text, 1);
      return 2;
    }
    default:
      return 0;
  }
}
