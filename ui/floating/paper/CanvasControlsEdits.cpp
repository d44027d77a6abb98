// What the canvas controls do with a change: values, the paper colour, the preset menu, presets
// and grain or pattern files, and the end of the local mode.
#include <algorithm>
#include <cmath>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/PaperControlSteps.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/floating/paper/PaperPresetSteps.h"
#include "ui/panels/LibraryCanvasPane.h"
#include "ui/panes/CKV3FloatingColourPicker.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/ColourButtonHold.h"

namespace {

namespace cid = paper_ids;

// Callers here test the result for null before calling through it. The forget entry of the preset
// menu is the exception: it hands the pointer on as it is.
CKV3CanvasPresetManager* CanvasControlsPresets() { return GetUiDataManagers().GetCanvasPresets(); }

// Message parameters are 64-bit words, so the sender travels as a number. The same conversion
// serves in OnPaneMessage to tell which pane a message came from, by comparing addresses.
uint64_t CanvasControlsSelf(gCCmdTarget* self) { return reinterpret_cast<uint64_t>(self); }

}  // namespace

// Called when a committed edit, or a lighting change made elsewhere, means the values no longer
// match the preset named under the preview.
void CKV4CanvasControls::ClearPresetCaption() {
  if (auto* picker = dynamic_cast<CKV4PatternPicker*>(FindControl(cid::kPreview)))
    (void)picker->SetCaptionFitted(gCString());
  // In the local mode the engine hears nothing, because the edits stay in local_ until the owner
  // receives them from Dismiss.
  if (!local_) (void)ForwardToEngine(cid::kMsgClearPaperName, CanvasControlsSelf(this), 0);
}

// The index -1 goes through int64_t so that all 64 bits are set; it stands for the canvas paper
// rather than a layer. The paper is passed by address and the answer is dropped, so a caller that
// must know of a failure sends the message itself, as PastePreset does.
void CKV4CanvasControls::ApplyPaper(PaperSettings& paper) {
  (void)ForwardToEngine(cid::kMsgPaper, static_cast<uint64_t>(int64_t{-1}),
                        reinterpret_cast<uint64_t>(&paper));
}

// Takes three routes. The tabs only switch the page, the two pattern sliders write to the pattern
// record and have engine messages of their own, and the rest change one field of the paper, which
// is then sent whole. With commit false, as during a drag, the values and the preview follow but
// ApplyPaper, the pattern messages and the lighting command wait for the committed value.
void CKV4CanvasControls::OnValue(CKV2Control* control, float value, bool commit) {
  if (control == nullptr) return;
  const uint32_t id = control->GetControlId();
  // Handled before the paper is read, so the pages can still be switched when ReadPaper fails.
  if (id == cid::kTabs) {
    ShowPage(value == 0.0f ? cid::kGrainPage : cid::kPatternPage, 1);
    return;
  }
  // ReadPaper yields the paper and, separately, the pattern record. The record can be null while
  // the paper is there, hence its own test below.
  Paper read;
  if (!ReadPaper(read)) return;
  PaperSettings& paper = *read.paper;
  // A lambda, so that ShownScale runs just for the two scale sliders and not for values that are
  // no scale.
  const auto shownScale = [control, value]() { return ShownScale(control, value); };
  if (id == cid::kPatternOpacity || id == cid::kPatternScale) {
    // Opacity is stored as the slider gives it. Scale is first turned into the percentage the
    // slider shows and then into a curve position, the form that scaleSlider holds. The result
    // needs a variable because the engine message below carries its address.
    float changed = id == cid::kPatternOpacity ? value : PercentToCurve(shownScale());
    if (read.record != nullptr) {
      if (id == cid::kPatternOpacity) {
        read.record->opacity = changed;
      } else {
        read.record->scaleSlider = changed;
      }
    }
    // The record above already holds the value, so the local mode needs no message, only the
    // cleared caption.
    if (commit) {
      if (!local_)
        (void)ForwardToEngine(
            id == cid::kPatternOpacity ? cid::kMsgPatternOpacity : cid::kMsgPatternScale,
            CanvasControlsSelf(this), reinterpret_cast<uint64_t>(&changed));
      ClearPresetCaption();
    }
    RenderPreview(1);
    return;
  }
  switch (id) {
    case cid::kLighting:
      paper.flag = value != 0.0f ? 1u : 0u;
      // Live, the renderer's lighting changes through its command, which a script records.
      if (commit && !local_) {
        (void)SendCommand(cid::kCmdSetLighting, CommandParameter::Word(paper.flag), this);
      }
      break;
    case cid::kOpacity:
      // Opacity is stored as a byte value: 0.5 gives 127.5, which lround takes to 128. The clamp
      // comes first, so a slider value outside 0 to 1 cannot leave the range 0 to 255.
      paper.opacity = static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      break;
    case cid::kReflect:
      paper.reflect = value;
      break;
    case cid::kGrainScale:
      paper.scale = PercentToCurve(shownScale());
      break;
    case cid::kDepth: {
      // The slider runs from 0 to 1 and depth from -1 to 1, so 0.25 becomes -0.5 and the middle
      // position 0.5 becomes no depth at all.
      paper.depth = value * 2.0f - 1.0f;
      // A modal pane sends the position back to the slider as its value; the copy is there because
      // the message takes an address.
      if (modal != 0) {
        float back = value;
        (void)control->HandleMessage(control_msg::kValue, CanvasControlsSelf(this),
                                     reinterpret_cast<uint64_t>(&back), 1);
      }
      break;
    }
    // These two change no field of the paper, yet unlike an unknown control they still go on to
    // the caption, the engine and the preview below.
    case cid::kExtraA:
    case cid::kExtraB:
      break;
    default:
      return;
  }
  // The engine is to leave the painting's pattern alone.
  paper.canvasImage = nullptr;
  if (commit) {
    ClearPresetCaption();
    // The name is emptied before the paper goes out, so the engine does not get edited values
    // under the name of the preset they came from.
    if (!local_) {
      (void)paper.name.Assign(gCString());
      ApplyPaper(paper);
    }
  }
  RenderPreview(1);
}

// The top byte is forced to full alpha, so 0x00336699 is stored as 0xFF336699. The engine gets the
// paper at once only when the pane is neither local nor modal; the controls are refreshed in
// either case.
void CKV4CanvasControls::TakeColour(uint32_t packed) {
  Paper read;
  if (!ReadPaper(read)) return;
  read.paper->colour = packed | 0xFF000000u;
  read.paper->canvasImage = nullptr;
  if (!local_ && modal == 0) ApplyPaper(*read.paper);
  ShowPaperValues(0, 1);
}

// Returning 0 leaves the press to the button, while kTakeOver claims it. Only the colour button is
// treated here.
int64_t CKV4CanvasControls::OnControlPressed(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != cid::kColour) return 0;
  // Taking the press over keeps the button from reading its release as a click: a second press
  // while the first still holds the pointer belongs to that one.
  if (control->GetWidget() != nullptr && CBackdrop::GetCaptureWidget() == control->GetWidget())
    return control_msg::kTakeOver;
  Paper read;
  // Without a paper there is no colour to start from, but the press is still claimed, so no click
  // follows it.
  if (!ReadPaper(read)) return control_msg::kTakeOver;
  // kReleased means the press ended as an ordinary one, and the button is left to treat it as its
  // click. Every other outcome has already been dealt with while the pointer was held.
  const ColourHold held =
      HoldColourButton(control, HeldPressEntry::kCapture, read.paper->colour, this);
  return held == ColourHold::kReleased ? 0 : control_msg::kTakeOver;
}

int64_t CKV4CanvasControls::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != cid::kColour) return 0;
  Paper read;
  if (!ReadPaper(read)) return 0;
  const uint32_t packed = read.paper->colour;
  CColourValue colour = ColourOfButton(packed);
  // The alpha is the top byte scaled to 0 to 1: 0x80 gives 128 / 255, about 0.502. It only matters
  // for what the colour pane starts with, since TakeColour makes the answer opaque again.
  colour.alpha = std::clamp(static_cast<float>(packed >> 24) / 255.0f, 0.0f, 1.0f);
  (void)GetUiHost()->HandleCommand(kCmdShowPreciseColourForItem, &colour, this);
  return 0;
}

// Loads into the held preset in the local mode and through the preset manager otherwise. The
// controls are read again even after a failed load, so they show whatever is then in force.
void CKV4CanvasControls::ApplyPreset(const gCFPath* file) {
  if (file == nullptr) return;
  if (local_) {
    if (const gCStatus status = local_->Load(file))
      GetUiHost()->ShowErrorMessage(status, CanvasControlsPresetText(cid::kPasteFailedText));
  } else if (CKV3CanvasPresetManager* presets = CanvasControlsPresets()) {
    (void)presets->LoadPresetFile(file);  // shows its own failures
  }
  ShowPaperValues(0, 1);
}

// kGrain selects the paper image and any other picker id the pattern. A null path means the user
// is asked for a file; a path comes from one of the library panes.
void CKV4CanvasControls::LoadTexture(uint32_t picker, const gCFPath* chosen) {
  gCFPath file;
  if (chosen != nullptr) {
    file = *chosen;
  } else {
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    if (locations == nullptr) return;
    const FileLocationId where = picker == cid::kGrain ? kLocationPaperImages : kLocationPatterns;
    // Any result but kStatusOk ends here without a message, a cancelled dialog included.
    if (locations->ShowFileDialog(where, 1, &file, gCString(), 0) != kStatusOk) return;
  }
  // Starts as success, so a live pane without a preset manager loads nothing and reports nothing.
  gCStatus status = kStatusOk;
  if (local_) {
    status = picker == cid::kGrain ? local_->LoadPaperImageFile(&file)
                                   : local_->LoadCanvasImageFile(&file);
  } else if (CKV3CanvasPresetManager* presets = CanvasControlsPresets()) {
    status =
        picker == cid::kGrain ? presets->LoadPaperImage(&file) : presets->LoadCanvasImage(&file);
  }
  if (status != kStatusOk)
    GetUiHost()->ShowErrorMessage(kStatusReadWrite, CanvasControlsPresetText(cid::kFileFailedText));
  ShowPaperValues(0, 1);
}

void CKV4CanvasControls::CopyPreset() {
  CKV3CanvasPresetManager* presets = CanvasControlsPresets();
  if (presets == nullptr) return;
  if (local_) {
    (void)presets->SetCurrentPreset(local_.get());
    return;
  }
  // The live paper is gathered into a temporary preset first. If that fails, SetCurrentPreset is
  // not called and the preset copied earlier stays.
  CKV3CanvasPreset copy;
  if (CopyPaintingPaper(this, &copy) == kStatusOk) (void)presets->SetCurrentPreset(&copy);
}

// A missing manager, an empty clipboard preset and a preset without paper all take the same error
// path. The result is kStatusOk even then, because the failure has already been shown to the user.
gCStatus CKV4CanvasControls::PastePreset() {
  CKV3CanvasPresetManager* presets = CanvasControlsPresets();
  CKV3CanvasPreset* copied = presets != nullptr ? presets->GetCurrentPreset() : nullptr;
  gCStatus status =
      copied != nullptr && copied->GetPaper() != nullptr ? kStatusOk : kStatusBadParameter;
  if (status == kStatusOk) {
    // Relinked before either branch reads it, so both take their data from the relinked preset.
    copied->Relink();
    if (local_) {
      status = local_->CopyFrom(copied);
    } else {
      // Works on a copy, so that pointing canvasImage at the preset's canvas values does not alter
      // the copied preset. The other edits send null there to leave the pattern alone; a paste
      // replaces it too.
      PaperSettings paper(*copied->GetPaper());
      paper.canvasImage = copied->GetCanvasValues();
      const int64_t answer = ForwardToEngine(cid::kMsgPaper, static_cast<uint64_t>(int64_t{-1}),
                                             reinterpret_cast<uint64_t>(&paper));
      // kStatusHandled counts as success. Any other answer is read as a status from its low 32
      // bits.
      status = answer == kStatusHandled ? kStatusOk
                                        : static_cast<gCStatus>(static_cast<uint32_t>(answer));
    }
  }
  if (status != kStatusOk) {
    GetUiHost()->ShowErrorMessage(kStatusBadParameter,
                                  CanvasControlsPresetText(cid::kPasteFailedText));
    return kStatusOk;
  }
  ShowPaperValues(0, 1);
  return kStatusOk;
}

void CKV4CanvasControls::AskAddPreset() {
  CKV3CanvasPresetManager* presets = CanvasControlsPresets();
  if (presets == nullptr || presets->GetPresets() == nullptr) return;
  CKV4AddToCategorySetup setup;
  setup.collection = presets->GetPresets();
  // Marks the request as this pane's. kMsgCategoryChosen brings the setup back, and OnPaneMessage
  // calls AddPresetAt only when this value matches.
  setup.value = cid::kAddPresetSetup;
  setup.title = CanvasControlsPresetText(cid::kEntryAddPreset);
  setup.extension = CanvasControlsPresetText(cid::kPresetExtensionText);
  (void)GetUiHost()->HandleCommand(kShowAddItemToCategory, &setup, this);
}

void CKV4CanvasControls::AddPresetAt(const gCFPath& file) {
  CKV3CanvasPresetManager* presets = CanvasControlsPresets();
  if (presets == nullptr || presets->GetPresets() == nullptr || !file.IsSet()) return;
  gCFolderRef folder;
  // Stays at all ones when the folder cannot be found from the path; otherwise the category is the
  // one that bears the folder's name.
  uint32_t category = 0xFFFFFFFFu;
  if (gCFPath::GetFolderRef(file, &folder) == kStatusOk) {
    gCString name;
    folder.GetName(&name);
    category = presets->GetPresets()->FindCategory(name);
  }
  if (local_) {
    (void)StoreLocalPreset(local_.get(), category, file);
  } else {
    (void)presets->AddPreset(category, &file);
  }
}

// Returns 2 for a menu that belongs to this pane and 0 for others. Paste is the exception and
// returns the status of PastePreset.
int64_t CKV4CanvasControls::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != cid::kPresetMenu) {
    // The pickers' own menus.
    if (menuId == CKV4PatternPicker::kMenu || menuId == CKV4PatternPicker::kOtherMenu) {
      // Both pickers are the same class, so the menu id alone tells them apart: kMenu is the
      // grain's and kOtherMenu the pattern's.
      const uint32_t picker = menuId == CKV4PatternPicker::kMenu ? cid::kGrain : cid::kPattern;
      if (auto* control = dynamic_cast<CKV4PatternPicker*>(FindControl(picker)))
        control->OnCommand(menuId, itemId);
      return 2;
    }
    return 0;
  }
  switch (itemId) {
    case cid::kEntryPaperPane:
      OpenPaperPane();
      break;
    case cid::kEntryColour: {
      // Stays 0 if the engine does not fill it in.
      uint32_t colour = 0;
      (void)ForwardToEngineNoFlag(cid::kMsgCurrentColour, CanvasControlsSelf(this),
                                  reinterpret_cast<uint64_t>(&colour));
      // The local mode writes the colour into the held paper with full alpha. Live, a command
      // carries the colour as the engine gave it.
      if (local_) {
        Paper read;
        if (ReadPaper(read)) read.paper->colour = colour | 0xFF000000u;
        ShowPaperValues(0, 1);
      } else {
        (void)SendCommand(cid::kCmdSetCanvasColour, CommandParameter::Value(colour), nullptr);
      }
      break;
    }
    case cid::kEntryCopy:
      CopyPreset();
      break;
    case cid::kEntryForget:
      ForgetCopiedCanvasPreset(CanvasControlsPresets());
      break;
    case cid::kEntryPaste:
      return PastePreset();
    case cid::kEntryAddPreset:
      AskAddPreset();
      break;
    default:
      break;
  }
  return 2;
}

// The pane is kept in paperPane_, whose address later identifies its kMsgChosen.
void CKV4CanvasControls::OpenPaperPane() { OpenPaperPresetPane(this, paperPane_); }

// What a and b hold depends on the id: a is a control, a sender or a setup, and b a control id or
// a pointer to a value, colour or path. Each case must cast to what its sender passed.
int64_t CKV4CanvasControls::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const bool shown = open != 0;
  switch (id) {
    case cid::kMsgNewPainting:
    case cid::kMsgPaintingLoaded:
    case cid::kMsgPaper:
      if (flag != 0 && shown) ShowPaperValues(0, 1);
      return 0;
    // Both ids carry a pointer to the float in b. Only kValueChanged counts as a commit;
    // kValueChanging comes while the slider is still moving.
    case control_msg::kValueChanged:
    case CKV4Slider::kValueChanging:
      if (b != 0)
        OnValue(reinterpret_cast<CKV2Control*>(a), *reinterpret_cast<const float*>(b),
                id == control_msg::kValueChanged);
      return 0;
    case cid::kMsgPickerClicked:
      if (b == cid::kPreview)
        if (CKV3CanvasPresetManager* presets = CanvasControlsPresets())
          (void)presets->ShowPresetMenu(cid::kPresetMenu, this);
      return 0;
    case cid::kMsgPickerFile:
      if (b == cid::kGrain || b == cid::kPattern) LoadTexture(static_cast<uint32_t>(b), nullptr);
      return 0;
    case cid::kMsgPickerLibrary:
      // The two libraries open through different commands, but a choice from either returns as
      // kMsgChosen, where the sending pane decides which texture is loaded.
      if (b == cid::kGrain) {
        int32_t which = -1;
        (void)GetUiHost()->HandleCommand(cid::kCmdShowGrainPicker, &which, this);
      } else if (b == cid::kPattern) {
        (void)GetUiHost()->HandleCommand(cid::kCmdShowPatternPane, nullptr, this);
      }
      return 0;
    case cid::kMsgPickerNone:
      // Only the pattern can be taken away; the same message from the grain picker does nothing.
      if (b == cid::kPattern) {
        RemovePattern(this, local_.get());
        ShowPaperValues(0, 1);
      }
      return 0;
    case cid::kMsgCategoryChosen: {
      const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(a);
      const auto* file = reinterpret_cast<const gCFPath*>(b);
      if (setup != nullptr && file != nullptr && setup->value == cid::kAddPresetSetup)
        AddPresetAt(*file);
      return 0;
    }
    case cid::kMsgLightingChanged:
      if (flag != 0 && shown) {
        // The caption goes first, then only the lighting control is refreshed, since no other
        // value changed.
        ClearPresetCaption();
        ShowPaperValues(cid::kLighting, 1);
      }
      return 0;
    case kMsgFloatingColourAnswer:
      // The floating picker answers every owner with this message: only our own request counts.
      if (a != CanvasControlsSelf(this)) return 0;
      [[fallthrough]];
    case kMsgPreciseColourAnswer:
      if (b != 0) TakeColour(PackColour(*reinterpret_cast<const CColourValue*>(b)));
      return 0;
    case cid::kMsgPresetChosen:
      ApplyPreset(reinterpret_cast<const gCFPath*>(b));
      return 3;
    case cid::kMsgChosen: {
      if (b == 0) return 0;
      const auto* file = reinterpret_cast<const gCFPath*>(b);
      // Three panes answer with this message, and the sender in a tells them apart. An answer from
      // anywhere else is ignored.
      if (paperPane_ && a == CanvasControlsSelf(paperPane_.get())) {
        ApplyPreset(file);
      } else if (IsPaneOf(a, cid::kPatternPane)) {
        LoadTexture(cid::kPattern, file);
      } else if (IsPaneOf(a, cid::kGrainPane)) {
        LoadTexture(cid::kGrain, file);
      }
      return 0;
    }
    case cid::kMsgPatternChanged:
      // The pattern is read again rather than taken from the notice: the pane keeps no image.
      ShowPaperValues(cid::kPattern, 1);
      return 0;
    default:
      return 0;
  }
}

// Only OK notifies the owner, and does so before Close, while local_ is surely still held. The
// owner gets a pointer to a preset that this pane still owns, and null in the live mode. Here b is
// a preset, whereas the library panes put a path in it.
gCStatus CKV4CanvasControls::Dismiss(uint32_t result) {
  if (result == kControlPaneOkId)
    if (gCCmdTarget* owner = GetPaneOwner())
      (void)owner->HandleMessage(cid::kMsgChosen, CanvasControlsSelf(this),
                                 reinterpret_cast<uint64_t>(local_.get()), 1);
  return Close(0, 1, result);
}
