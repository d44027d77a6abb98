/*
 * Turns clicks, menu choices and library events into commands for the UI host and messages to the
 * engine about its current gradient. Attach wraps the two child widgets as buttons and then has
 * BuildImages give the swatch its own picture, which ShowGradient later draws into.
 * HandleControlMessage is the entry point for everything that follows. Saving takes two steps:
 * AskForLibraryPlace opens a panel, and the answer arrives later as a message that leads to
 * SaveCurrentGradient. Loading comes in either as a path picked in the library pane or as
 * gradients already read, and both ways end in the same kCurrentGradient message.
 */
#include "ui/controls/CKV4GradientControl.h"

#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/controls/detail/StringParts.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV4AddToCategorySetup.h"

namespace {}  // namespace

CKV4GradientControl::CKV4GradientControl() : CKV3Control(ControlKind::kGradientControl) {}

// Either pointer may still be null, because its widget was absent or its Attach failed; deleting
// null does nothing.
CKV4GradientControl::~CKV4GradientControl() {
  delete menuButton_;
  delete swatchButton_;
}

// A missing child widget or a button that fails to attach does not fail the control: its pointer
// just stays null and the rest goes on.
gCStatus CKV4GradientControl::Attach(uint32_t) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusResourceNotFound;
  if (CWidget* menu = widget->FindChildById(kMenuButtonId)) {
    auto* button = new CKV3PushButton();
    if (button != nullptr) {
      button->SetWidget(menu);
      // Owner and id belong together: the owner is where the click is sent, and the id, copied
      // from the widget, is what the kClick case compares to tell the two buttons apart.
      button->SetOwner(this);
      button->SetControlId(menu->GetId());
      if (button->Attach(kButtonFace) != kStatusOk) {
        delete button;
      } else {
        menuButton_ = button;
      }
    }
  }
  if (CWidget* swatch = widget->FindChildById(kSwatchId)) {
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(swatch);
      button->SetOwner(this);
      button->SetControlId(swatch->GetId());
      if (button->Attach(0) != kStatusOk) {
        delete button;
      } else {
        swatchButton_ = button;
      }
    }
  }
  return BuildImages(0);
}

// Makes a picture of the swatch's own size from a skin and hands it to the swatch. The skin is
// chosen by height alone, while the width may be anything, since nine-slice scaling stretches the
// middle and keeps the corners.
gCStatus CKV4GradientControl::BuildImages(uint32_t redraw) {
  CWidget* widget = GetWidget();
  auto* swatch =
      widget != nullptr ? dynamic_cast<CImWidget*>(widget->FindChildById(kSwatchId)) : nullptr;
  if (swatch == nullptr) return kStatusResourceNotFound;
  const int32_t height = swatch->GetHeight();
  if (height != 24 && height != 30) return kStatusResourceNotFound;
  CImage* skin = CImage::Get(height == 30 ? kSkin30 : kSkin24, nullptr, nullptr);
  if (skin == nullptr) return kStatusResourceNotFound;
  // The swatch gets an image of its own: the gradient is drawn into it, so it must not be one
  // the tree or a pool shares.
  auto* image = new CImage(swatch->GetWidth(), height);
  // The tests run in this order because each needs the one before: pixels must exist before they
  // are filled, and SetImage comes last so that the delete below reaches only an image the swatch
  // did not accept.
  if (image == nullptr || image->GetPixels() == nullptr ||
      ResampleImageNineSlice(image, skin, false) != kStatusOk ||
      swatch->SetImage(image, 0, 0) != kStatusOk) {
    delete image;
    return kStatusOk;  // the resource's own picture stays
  }
  (void)swatch->CompressImage();
  return swatch->Refresh(redraw);
}

// Hands over the whole control, so the push button's routine decides how the state and the dimming
// are applied here too.
gCStatus CKV4GradientControl::SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) {
  return CKV3PushButton::SetEnabledDimmed(*this, enabled, apply, redraw);
}

// Draws a preview into the image that BuildImages installed. A missing widget, a missing image and
// a failed rendering all come back as kStatusCreateFailed, so a caller cannot tell them apart.
gCStatus CKV4GradientControl::ShowGradient(const CGradientDef* gradient, uint32_t direction) {
  if (gradient == nullptr) return kStatusBadParameter;
  CWidget* widget = GetWidget();
  auto* swatch =
      widget != nullptr ? dynamic_cast<CImWidget*>(widget->FindChildById(kSwatchId)) : nullptr;
  CImage* image = swatch != nullptr ? swatch->GetImage() : nullptr;
  if (image == nullptr) return kStatusCreateFailed;
  // BuildImages leaves the image compressed, and the rendering below needs plain pixels to write
  // to.
  if (swatch->IsImageCompressed()) (void)swatch->DecompressImage();
  gCStatus status = kStatusOk;
  {
    // The inner block ends the navigator's life before CompressImage runs, so that nothing is
    // still working on the pixels when they are packed again.
    CImNav nav(image);
    if (!nav.IsLocked()) return kStatusCreateFailed;
    status = gradient->RenderPreview(nav, direction, 1, GetGradientControlHost()->GetColours());
  }
  (void)swatch->CompressImage();
  swatch->InvalidateContent(0);
  return status != kStatusOk ? kStatusCreateFailed : kStatusOk;
}

// Names this control as the menu's owner; HandleControlMessage then handles the choice as
// kPopupCommand, with kMenuId telling it which menu was used.
void CKV4GradientControl::ShowMenu() {
  CTextList* list = CTextList::Get(kMenuId, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  ControlMenuRequest request;
  request.list = list;
  request.menuId = kMenuId;
  request.owner = this;
  (void)GetControlMenuShower()->ShowMenu(request);
}

// Saves nothing itself. It only asks for a name and category; the writing waits for the
// kAddedToCategory message.
void CKV4GradientControl::AskForLibraryPlace() {
  CKV3ResourceCollection* library = GetGradientControlHost()->GetGradientLibrary();
  if (library == nullptr) return;
  CKV4AddToCategorySetup setup;
  setup.collection = library;
  // Acts as a marker: the kAddedToCategory case saves only when the record it receives carries
  // this same value, so answers to other requests are passed over.
  setup.value = kAddEntry;
  setup.title = StringPart(kAddEntry, 0);
  setup.extension = StringPart(kExtensionText, 0);
  (void)GetUiHost()->HandleCommand(kShowAddItemToCategory, &setup, this);
}

// Finds the category of the target folder, fetches the engine's current gradient, names it after
// the file, writes it, and finally rescans that category so the library picks up the new file.
void CKV4GradientControl::SaveCurrentGradient(const gCFPath& path) {
  CKV3ResourceCollection* library = GetGradientControlHost()->GetGradientLibrary();
  if (library == nullptr || !path.IsSet()) return;
  gCFolderRef folder;
  // This value stays when the folder cannot be resolved. The gradient is still written then, and
  // the rescan at the end depends on the library returning a category for the id.
  uint32_t category = 0xFFFFFFFFu;
  if (gCFPath::GetFolderRef(path, &folder) == kStatusOk) {
    gCString folderName;
    folder.GetName(&folderName);
    category = library->FindCategory(folderName);
  }
  // The engine answers by filling this pointer through the address passed below. If it is still
  // null afterwards there is nothing to save, and the method ends without an error message.
  CGradientDef* current = nullptr;
  (void)ForwardToEngineNoFlag(kCurrentGradient, 0, reinterpret_cast<uintptr_t>(&current));
  if (current == nullptr) return;
  gCString name;
  path.GetName(&name);
  (void)current->SetName(name);
  gCString target;
  path.GetPath(&target);
  // Never in place: a failed write leaves the library's old file of that name as it was.
  const gCStatus status =
      SaveGradientFile(*current, target, GetGradientControlHost()->GetColours());
  // Leaves before the rescan, since a failed write gives the library nothing new to read.
  if (status != kStatusOk) {
    ReportError(status, StringPart(kSaveFailed, 0));
    return;
  }
  if (CKV3ResourceCategory* scanned = library->GetCategoryById(category)) (void)scanned->Scan(0);
}

// Reads the file into a local gradient and passes that to the engine. Failures to open, to
// recognise and to read share one message text and differ only in the status reported.
void CKV4GradientControl::LoadGradientFile(const gCFPath& path) {
  gCFile file;
  gCStatus status = file.OpenExisting(&path, FileAccessMode::kRead);
  if (status != kStatusOk) {
    ReportError(status, StringPart(kLoadFailed, 0));
    return;
  }
  CGradientDef gradient;
  // The check yields only yes or no, so a file of another kind is reported as kStatusBadParameter
  // instead of a read status.
  if (IsGradientFile(&file) == 0) {
    ReportError(kStatusBadParameter, StringPart(kLoadFailed, 0));
  } else if ((status = ReadGradientFile(&gradient, &file)) != kStatusOk) {
    ReportError(status, StringPart(kLoadFailed, 0));
  } else {
    // The message carries the address of a pointer, the same form the kGradientsLoaded case uses.
    // The gradient behind it lives only until this method returns.
    CGradientDef* slot = &gradient;
    (void)ForwardToEngine(kCurrentGradient, 0, reinterpret_cast<uintptr_t>(&slot));
  }
  (void)file.Close();  // read only
}

// What a and b hold depends on the message: a sender, a menu id, a record or a path. Clicks and
// menu commands return 2 even when nothing was done; the other messages return 0.
int64_t CKV4GradientControl::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case control_msg::kClick: {
      auto* sender = dynamic_cast<CKV2Control*>(reinterpret_cast<gCCmdTarget*>(a));
      if (sender == nullptr) return 2;
      if (sender->GetControlId() == kSwatchId) {
        (void)GetUiHost()->HandleCommand(kShowEditor, nullptr, nullptr);
      } else if (sender->GetControlId() == kMenuButtonId) {
        ShowMenu();
      }
      return 2;
    }
    case control_msg::kPopupCommand:
      if (a != kMenuId) return 2;
      switch (static_cast<uint32_t>(b)) {
        case kLoadEntry:
          // This is the host's loader, not the private method of the same name, which takes a
          // path.
          GetGradientControlHost()->LoadGradientFile(this, 1);
          break;
        case kEditEntry:
          (void)GetUiHost()->HandleCommand(kShowEditor, nullptr, nullptr);
          break;
        case kLibraryEntry:
          (void)GetUiHost()->HandleCommand(kShowLibrary, nullptr, this);
          break;
        case kAddEntry:
          AskForLibraryPlace();
          break;
        default:
          break;
      }
      return 2;
    case kAddedToCategory: {
      const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(a);
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      if (setup != nullptr && path != nullptr && setup->value == kAddEntry) {
        SaveCurrentGradient(*path);
      }
      return 0;
    }
    case kItemChosen: {
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      CKV3UIBaseObject* pane = GetUiHost()->GetPanel(kLibraryPane, nullptr, 0, nullptr);
      // Only a choice made in the library pane counts. The pane is cast to gCCmdTarget before the
      // comparison because a base's address can differ from that of the whole object.
      if (pane != nullptr && a == reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(pane)) &&
          path != nullptr && path->IsSet()) {
        LoadGradientFile(*path);
      }
      return 0;
    }
    case kGradientsLoaded: {
      auto* loaded = reinterpret_cast<gCArray<CGradientDef*>*>(b);
      // Only the first gradient becomes current: of three loaded, entry 0 is used and the other
      // two are ignored here.
      if (loaded != nullptr && loaded->Count() > 0 && (*loaded)[0] != nullptr) {
        CGradientDef* slot = (*loaded)[0];
        (void)ForwardToEngine(kCurrentGradient, 0, reinterpret_cast<uintptr_t>(&slot));
      }
      return 0;
    }
    default:
      return 0;
  }
}
