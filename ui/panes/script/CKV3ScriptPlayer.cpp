/*
 * Shows what a script says about itself before it plays, takes the user's choices and starts
 * playback. CreateControls fills the pane from the script header, stacking the visible groups
 * downward with a running y and hiding those with nothing to say. OnPaneMessage keeps the size
 * control in step with the recorded-size toggle. OnButton then reads the toggles, makes a new
 * painting if the header flags call for one, opens the playback strip, saves the settings and
 * starts the script, in that order; a button other than OK stops the script.
 */
#include "ui/panes/script/CKV3ScriptPlayer.h"

#include <algorithm>
#include <memory>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

// Does nothing for null or a widget of another class, so callers can pass a FindChildById result
// straight in.
void SetPlayerLabel(CWidget* widget, const gCString& text) {
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) (void)label->SetText(text, 1, 0);
}

// The low sixteen bits must match exactly, so a further bit set among them gives false. The high
// sixteen are ignored.
bool RestoresWholePainting(uint32_t flags) {
  return (flags & 0xFFFFu) == player_ids::kWholePainting;
}

// The header's preview at the widget's size; false when there is none or it cannot be copied.
bool ShowPreview(CImWidget* widget, const CImage* preview) {
  if (widget == nullptr || preview == nullptr) return false;
  // Owned here until SetImage succeeds, so each failure frees it.
  auto copy = std::make_unique<CImage>(widget->GetWidth(), widget->GetHeight());
  if (!copy->IsAllocated() ||
      ScaleImageBilinear(copy.get(), const_cast<CImage*>(preview)) != kStatusOk ||
      widget->SetImage(copy.get(), 0, 0) != kStatusOk)
    return false;
  (void)copy.release();  // the widget's now
  return true;
}

}  // namespace

CKV3ScriptPlayer::CKV3ScriptPlayer() {
  contentId = player_ids::kPane;
  titleTextId = player_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
}

CKV3ScriptPlayer::~CKV3ScriptPlayer() = default;

// Fits the label's height to its text, up to kTextMaxHeight, and the group's height to the label.
// A label at 10 that ends up 40 high makes the group 10 + 40 + 7 = 57. Callers place the group
// afterwards, because place reads this height.
void CKV3ScriptPlayer::ShowGroupText(CWidget* group, const gCString& text) {
  auto* label = group != nullptr
                    ? dynamic_cast<CTxWidget*>(group->FindChildById(player_ids::kGroupText))
                    : nullptr;
  if (label == nullptr) return;
  label->SetSizeToText(0);
  (void)label->SetText(text, 1, 0);
  const int32_t needed = label->GetTextRenderer().GetHeight(text, label->GetWidth());
  (void)label->SetHeight(std::min(needed, player_ids::kTextMaxHeight), 0);
  (void)group->SetHeight(label->GetPosition().y + label->GetHeight() + 7, 0);
}

// Creates the width and height fields inside host. Host takes the new tree's height and grows to
// its width if needed, but is not made narrower.
gCStatus CKV3ScriptPlayer::AddSizeControl(CWidget* host, int32_t width, int32_t height) {
  CWidget* tree = CWidget::Create(player_ids::kSizeTree, nullptr, nullptr);
  auto* size = new CKV4XYMeasure();
  // AddChild is tried last, so on failure the tree has no parent and both objects are still owned
  // here. Either may be null, which delete accepts.
  if (tree == nullptr || size == nullptr || host->AddChild(tree, 0) != 0) {
    delete tree;
    delete size;
    return kStatusCreateFailed;
  }
  CKV4XYMeasureSetup setup;
  setup.width = width;
  setup.height = height;
  setup.maxWidth = setup.maxHeight = player_ids::kMaxSide;
  setup.minWidth = setup.minHeight = player_ids::kMinSide;
  // Pixels only: a script plays onto a size, not onto a share of another.
  setup.percentFields = 0;
  setup.proportionsToggle = 0;
  setup.proportionsOn = 0;
  size->SetWidget(tree);
  size->SetOwner(this);
  size->SetControlId(player_ids::kSize);
  if (size->Attach(&setup) != kStatusOk || AddControl(size) != kStatusOk) {
    // The tree is already a child of host, so just the control is deleted.
    delete size;
    return kStatusCreateFailed;
  }
  (void)host->SetSize(std::max(host->GetWidth(), tree->GetWidth()), tree->GetHeight(), 0);
  // The recorded size is in use until its option is turned off.
  (void)size->SetEnabled(0, 1, 0);
  return kStatusOk;
}

gCStatus CKV3ScriptPlayer::CreateControls(uint64_t) {
  CScriptManager* script = NoteScriptManager();
  CWidget* content = GetContentWidget();
  // With no script or no content the pane opens without filling anything in, and this is not an
  // error.
  if (script == nullptr || content == nullptr) return kStatusOk;
  const ScriptHeaderInfo& header = script->header;
  // Moves a visible widget to y and advances y past it: a 45 high group placed at 80 leaves y at
  // 125. A hidden one leaves y alone and so takes no space, which is why visibility and height
  // must be set before the call. The widget is returned even when hidden.
  const auto place = [content](uint32_t id, int32_t& y) -> CWidget* {
    CWidget* widget = content->FindChildById(id);
    if (widget == nullptr || widget->IsVisible() == 0) return widget;
    (void)widget->SetY(y, 0);
    y = widget->GetPosition().y + widget->GetHeight();
    return widget;
  };

  int32_t y = 0;
  if (auto* preview = dynamic_cast<CImWidget*>(content->FindChildById(player_ids::kPreview))) {
    if (ShowPreview(preview, header.previewImage.get())) {
      // The preview keeps its own position; the groups start below it, or at 0 when it is hidden.
      y = preview->GetPosition().y + preview->GetHeight();
    } else {
      preview->SetVisible(0, 0);
    }
  }
  if (CWidget* group = content->FindChildById(player_ids::kNameGroup)) {
    SetPlayerLabel(
        group->FindChildById(player_ids::kName),
        header.scriptName.IsEmpty() ? dialogs::AppText(player_ids::kUntitled) : header.scriptName);
    // The byline's second part is a whole phrase of its own ("by an unknown maker").
    SetPlayerLabel(group->FindChildById(player_ids::kAuthor),
                   header.authorName.IsEmpty()
                       ? dialogs::AppText(player_ids::kByline, 1)
                       : dialogs::AppText(player_ids::kByline, 0).Concat(header.authorName));
    (void)place(player_ids::kNameGroup, y);
  }
  if (CWidget* group = content->FindChildById(player_ids::kCommentGroup)) {
    // An empty comment hides the group, and place then passes over it.
    group->SetVisible(header.comment.IsEmpty() ? 0 : 1, 0);
    if (!header.comment.IsEmpty()) ShowGroupText(group, header.comment);
    (void)place(player_ids::kCommentGroup, y);
  }
  if (CWidget* group = content->FindChildById(player_ids::kNewerGroup)) {
    const bool newer = GetScriptInterfaceHost()->IsScriptFromNewerBuild(header);
    group->SetVisible(newer ? 1 : 0, 0);
    if (newer)
      ShowGroupText(group, dialogs::AppText(player_ids::kNewerFirst)
                               .Concat(gCString(u" "))
                               .Concat(dialogs::AppText(player_ids::kNewerSecond)));
    (void)place(player_ids::kNewerGroup, y);
  }
  // Decides the lower part of the pane: a whole painting gets a note with its recorded size, any
  // other script gets the size control.
  const bool whole = RestoresWholePainting(header.featureFlags);
  if (CWidget* options = place(player_ids::kOptions, y)) {
    (void)AddShadedBackdrop(nullptr, nullptr, 0, options);
    for (const uint32_t id : {player_ids::kSkipWaits, player_ids::kRecordedSize}) {
      CWidget* widget = options->FindChildById(id);
      if (widget == nullptr) continue;
      auto* toggle = new CKV4ToggleControl();
      if (toggle == nullptr) continue;
      toggle->SetWidget(widget);
      toggle->SetOwner(this);
      toggle->SetControlId(id);
      // A toggle that cannot be set up is left out and the pane still opens. OnButton then falls
      // back on the default it hands to Checked.
      if (toggle->Attach(0) != 0 || AddControl(toggle) != 0) {
        delete toggle;
        continue;
      }
      (void)toggle->SetLabelSide(0);
      (void)toggle->SetChecked(id == player_ids::kRecordedSize ? 1 : 0, 0);
      // The recorded size stays checked and cannot be turned off for a whole painting, as there is
      // no size control to choose another with.
      if (id == player_ids::kRecordedSize && whole) (void)toggle->SetEnabled(0, 1, 0);
    }
  }
  CWidget* note = content->FindChildById(player_ids::kWholeNote);
  CWidget* host = content->FindChildById(player_ids::kSize);
  if (whole) {
    if (host != nullptr) host->SetVisible(0, 0);
    auto* text = note != nullptr
                     ? dynamic_cast<CTxWidget*>(note->FindChildById(player_ids::kWholeNoteText))
                     : nullptr;
    if (text == nullptr) {
      if (note != nullptr) note->SetVisible(0, 0);
    } else {
      const gCString blank(u" ");
      // Ends with the recorded size: 800 by 600 reads "800, 600."
      const gCString words = dialogs::AppText(player_ids::kWholeNoteText)
                                 .Concat(blank)
                                 .Concat(dialogs::AppText(player_ids::kRecordedAt))
                                 .Concat(blank)
                                 .Concat(gCString::FromUInt(header.paintingWidth))
                                 .Concat(gCString(u", "))
                                 .Concat(gCString::FromUInt(header.paintingHeight))
                                 .Concat(gCString(u"."));
      text->SetSizeToText(0);
      (void)text->SetText(words, 1, 0);
      // The text's height, and the note's from it, must be final before place uses them to advance
      // y.
      const int32_t needed = text->GetTextRenderer().GetHeight(words, text->GetWidth());
      (void)text->SetHeight(std::min(needed, player_ids::kTextMaxHeight), 0);
      (void)note->SetHeight(text->GetHeight() + 11, 0);
      (void)place(player_ids::kWholeNote, y);
    }
  } else {
    if (note != nullptr) note->SetVisible(0, 0);
    if (host != nullptr) {
      // The one failure that is passed on to the caller. It returns before the content's height is
      // set.
      if (AddSizeControl(host, static_cast<int32_t>(header.paintingWidth),
                         static_cast<int32_t>(header.paintingHeight)) != kStatusOk)
        return kStatusCreateFailed;
      (void)place(player_ids::kSize, y);
    }
  }
  (void)content->SetHeight(std::max(y, 1), 0);
  (void)FitHeightToContent(0);
  if (auto* ok = dynamic_cast<CKV3PushButton*>(FindControl(kControlPaneOkId)))
    (void)ok->SetCaptionFitted(dialogs::AppText(player_ids::kPlayCaption), 0);
  (void)CKV3Pane::SetColour(dialogs::TintColour(), 0);
  return kStatusOk;
}

// Null when no size control was made, as for a whole painting, so callers must check.
CKV4XYMeasure* CKV3ScriptPlayer::SizeControl() {
  return dynamic_cast<CKV4XYMeasure*>(FindControl(player_ids::kSize));
}

// Reacts to the recorded-size toggle alone: a is the control that changed and b points to its new
// value as a float. Returns 2 for that toggle's change and 0 for anything else.
int64_t CKV3ScriptPlayer::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  const auto* control = reinterpret_cast<const CKV2Control*>(a);
  // The order matters: a is taken as a control just for a value change, and is read after the null
  // check.
  if (id != control_msg::kValueChanged || control == nullptr ||
      control->GetControlId() != player_ids::kRecordedSize)
    return 0;
  CKV4XYMeasure* size = SizeControl();
  CScriptManager* script = NoteScriptManager();
  if (size == nullptr) return 2;
  // A missing value counts as off.
  const float value = b != 0 ? *reinterpret_cast<const float*>(b) : 0.0f;
  // Turning the option on locks the fields and puts the recorded size back in them. Turning it off
  // unlocks them with the numbers they show, which the user can then edit.
  if (value == 1.0f) {
    (void)size->SetEnabled(0, 1, 1);
    if (script != nullptr) {
      int32_t pair[2] = {static_cast<int32_t>(script->header.paintingWidth),
                         static_cast<int32_t>(script->header.paintingHeight)};
      (void)size->UpdateValues(1, pair, 1);
    }
  } else {
    (void)size->SetEnabled(1, 1, 1);
  }
  return 2;
}

// missing is the answer when the toggle does not exist.
bool CKV3ScriptPlayer::Checked(uint32_t id, bool missing) {
  auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(id));
  return toggle != nullptr ? toggle->IsChecked() != 0 : missing;
}

// Asks the engine for a new painting at the recorded or the chosen size. The script manager must
// exist, as it is used without a check here; OnButton has made sure of it.
gCStatus CKV3ScriptPlayer::MakePainting(bool recordedSize) {
  CScriptManager* script = NoteScriptManager();
  // Used when another size was asked for but there is no size control to read it from.
  int32_t width = 1024, height = 768;
  if (recordedSize) {
    width = static_cast<int32_t>(script->header.paintingWidth);
    height = static_cast<int32_t>(script->header.paintingHeight);
  } else if (CKV4XYMeasure* size = SizeControl()) {
    width = size->GetPixelSize().x;
    height = size->GetPixelSize().y;
  }
  const gCString name = script->header.scriptName.IsEmpty()
                            ? dialogs::AppText(player_ids::kUntitled)
                            : script->header.scriptName;
  // Raising each side to 1 before the cast matters: -1 would otherwise turn into 4294967295.
  CProjectInfo info(static_cast<uint32_t>(std::max(width, 1)),
                    static_cast<uint32_t>(std::max(height, 1)), name, gCString(), nullptr);
  // Holds back the main window's updates while the painting is replaced, so that it is redrawn
  // once at the end.
  BackdropUpdateHold hold(NoteMainRoot());
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    if (strip_parts::HighlightShown(overlay)) (void)overlay->StartAnimation();
  (void)ForwardToUI(player_ids::kMsgNewPaintingComing, 0, 0);
  gCProgress progress(100, gCString(), 0);
  // info is a local passed by address. The status comes back in the low 32 bits of the result.
  const auto made = static_cast<gCStatus>(static_cast<uint32_t>(
      ForwardToEngine(player_ids::kMsgNewPainting, 0, reinterpret_cast<uint64_t>(&info))));
  if (made != kStatusOk) {
    GetUiHost()->ShowErrorMessage(made, dialogs::AppText(player_ids::kPaintingNotMade));
    return made;
  }
  // The root is fetched before Release and updated after it, once updates are no longer held.
  CBackdrop* root = hold.Held();
  hold.Release();
  if (root != nullptr) root->Update();
  return kStatusOk;
}

// Carries out the user's choice. A failure to make the painting or save the settings ends the
// start before StartPlayback is reached.
gCStatus CKV3ScriptPlayer::OnButton(uint64_t result) {
  CScriptManager* script = NoteScriptManager();
  if (script == nullptr) return kStatusOk;
  if (result != kControlPaneOkId) {
    (void)script->Stop();
    return kStatusOk;
  }
  const bool skipWaits = Checked(player_ids::kSkipWaits, false);
  const bool recordedSize = Checked(player_ids::kRecordedSize, true);
  // With no flags set, the script plays without a new painting or a startup scale. A whole
  // painting also skips MakePainting but still gets the scale.
  const uint32_t flags = script->header.featureFlags;
  if (flags != 0 && !RestoresWholePainting(flags))
    if (MakePainting(recordedSize) != kStatusOk) return kStatusOk;  // shown already
  // Opened before playback starts, so the strip is there from the beginning. If it cannot be
  // opened, playback still goes ahead.
  if (UiHost* host = GetUiHost())
    if (auto* strip =
            dynamic_cast<CKV3Pane*>(host->GetPanel(strip_ids::kPlaybackStrip, nullptr, 1, nullptr)))
      (void)strip->Open(1, 1, 0, nullptr);
  if (flags != 0) script->applyStartupScale = 1;
  // Must come before StartPlayback, so that what is saved is the user's settings and not what the
  // script makes of them.
  if (const gCStatus saved = GetScriptInterfaceHost()->SavePlaybackSettings(); saved != kStatusOk)
    return saved;
  // The argument is the reverse of the toggle: 0 when waits are to be skipped, 1 when they are
  // kept.
  return script->StartPlayback(skipWaits ? 0 : 1);
}

// Just closes; starting or stopping the script is left to OnButton.
gCStatus CKV3ScriptPlayer::Dismiss(uint32_t result) { return Close(0, 1, result); }
