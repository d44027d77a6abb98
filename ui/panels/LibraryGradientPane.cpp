/*
 * Shows the gradient library as a one-column pop-up chooser and stores gradients that arrive by
 * message as files in the shown category. Each cell is built straight from its gradient file: the
 * file is opened, read, rendered with the host's colours and handed to the preview widget. Clicks
 * choose a gradient, load a file or open a menu, while received gradients go through
 * SaveGradients, which writes them one by one and then rescans the category. The gradient control
 * host supplies both the collection and the colours.
 */
#include <memory>

#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/FileSystem.h"
#include "framework/core/TextParts.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/panels/LibraryChooserPanes.h"

namespace {

namespace lg = library_ids;
namespace rpg = resource_pane_ids;

// The item index is read from slot 0 of the widget's user data; -1 stands for no control or no
// widget.
int32_t GradientPaneIndex(CKV2Control* control) {
  return control != nullptr && control->GetWidget() != nullptr
             ? static_cast<int32_t>(control->GetWidget()->GetUserData(0))
             : -1;
}

}  // namespace

CKV4GradientCollectionPane::CKV4GradientCollectionPane() {
  contentId = lg::kGradientPane;
  popup = 1;
  columns = 1;
}

CKV3ResourceCollection* CKV4GradientCollectionPane::GetCollection() {
  return GetGradientControlHost()->GetGradientLibrary();
}

gCStatus CKV4GradientCollectionPane::AddViewButtons() {
  return AddViewButton(rpg::kViewRecent, rpg::kRecentText);
}

gCStatus CKV4GradientCollectionPane::SetUp() {
  (void)MakeKindButton(lg::kGradientLoad, 0);
  (void)MakeKindButton(lg::kGradientMenuButton, 130050u);
  return kStatusOk;
}

void CKV4GradientCollectionPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(lg::kCmdAddGradientCategory, nullptr, this);
}

// Loading is switched off in the recent view, which is a list of used files and not a category.
void CKV4GradientCollectionPane::OnViewChanged(int32_t view) {
  EnableControl(lg::kGradientLoad, view != rpg::kViewRecent);
}

CWidget* CKV4GradientCollectionPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  gCFRef* item = ItemAt(index);
  if (item == nullptr || content == nullptr) return nullptr;
  gCFile file;
  // The file is opened before the cell is loaded, so an item that cannot be opened adds nothing to
  // the list. A file that opens but does not parse still gets its cell, only without a picture.
  if (OpenExistingPath(&file, *item, 1) != kStatusOk) return nullptr;
  CWidget* cell = LoadCell(lg::kGradientCell);
  if (cell == nullptr) return nullptr;
  // Until AddChild succeeds the cell belongs to this method and has to be deleted here; afterwards
  // it is a child of content.
  if (content->AddChild(cell, 0) != kStatusOk) {
    delete cell;
    return nullptr;
  }
  CGradientDef gradient;
  auto* preview = dynamic_cast<CImWidget*>(cell->FindChildById(lg::kGradientPreview));
  // The image is made at exactly the preview's size, so a preview without width or height is left
  // out first.
  if (ReadGradientFile(&gradient, &file) == kStatusOk && preview != nullptr &&
      preview->GetWidth() > 0 && preview->GetHeight() > 0) {
    auto* image = new CImage(preview->GetWidth(), preview->GetHeight());
    if (image != nullptr && image->GetPixels() != nullptr) {
      CImNav nav(image);
      // Ownership passes only when both the render and SetImage succeed. Clearing the pointer then
      // makes the delete below do nothing, while a failure in either step leaves it set and the
      // image is freed.
      if (gradient.RenderPreview(nav, 0, 0, GetGradientControlHost()->GetColours()) == kStatusOk &&
          preview->SetImage(image, 0, 0) == kStatusOk) {
        image = nullptr;  // the widget keeps it
        (void)preview->Refresh(0);
      }
    }
    delete image;
  }
  CWidget* mark = cell->FindChildById(rpg::kProgramMark);
  const bool builtIn = IsProgramItem(*item);
  if (mark != nullptr) mark->SetVisible(builtIn ? 1 : 0, 0);
  if (auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(lg::kGradientCaption))) {
    gCString name;
    item->GetName(&name);
    (void)caption->SetText(name, 1, 0);  // a failed render shows no text
    // The caption starts two units right of the mark: a mark ending at 16 puts it at 18. Items
    // without the mark keep the position from the layout.
    if (builtIn && mark != nullptr) (void)caption->SetX(mark->GetContentBounds().right + 2, 0);
  }
  // The tint goes to the cell whose path equals the chosen one. An empty chosen path means no
  // choice, so it is tested first and cannot match an item.
  gCString chosen, path;
  GetChosenFile().GetPath(&chosen);
  item->GetPath(&path);
  if (auto* coloured = dynamic_cast<CCoWidget*>(cell))
    (void)coloured->SetColour(!chosen.IsEmpty() && chosen == path ? CellTint() : rpg::kWhite, 0);
  return cell;
}

int64_t CKV4GradientCollectionPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case lg::kGradientCell:
      return ChooseCell(control);
    case lg::kGradientLoad:
      GetGradientControlHost()->LoadGradientFile(this, 0);
      return 2;
    case lg::kGradientMenuButton:
      (void)ShowKindMenu(lg::kGradientMenu, 0, 0, control->GetWidget());
      return 2;
    default:
      return 0;
  }
}

int64_t CKV4GradientCollectionPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != lg::kGradientCell) return 0;
  (void)ShowItemMenu(GradientPaneIndex(control));
  return 2;
}

// The third argument carries the address of the gradient array, which is read here and not freed.
// The reply is 3 even for an empty array, and the status of the save does not change it.
int64_t CKV4GradientCollectionPane::OnKindMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  if (id != lg::kMsgGradientsReceived || b == 0) return 0;
  const auto* gradients = reinterpret_cast<const gCArray<CGradientDef*>*>(b);
  if (gradients->Count() > 0) (void)SaveGradients(*gradients);
  return 3;
}

// Each gradient is saved on its own, so one failure does not stop the rest. Without a shown
// category or its user folder nothing is written and kStatusBadParameter comes back.
gCStatus CKV4GradientCollectionPane::SaveGradients(const gCArray<CGradientDef*>& gradients) {
  CKV3ResourceCategory* category = ShownCategory();
  gCFolderRef* folder = category != nullptr ? category->GetUserFolder(1) : nullptr;
  if (folder == nullptr) return kStatusBadParameter;
  gCString folderText, extension;
  folder->GetPath(&folderText);
  GetAppString(&extension, lg::kGradientExtension, 0);
  // The colours are fetched once, so the whole batch is written with the same set.
  const GradientColours colours = GetGradientControlHost()->GetColours();
  gCString failed;
  bool anyFailed = false;
  for (const CGradientDef* gradient : gradients) {
    if (gradient == nullptr) continue;
    gCString name = gradient->GetName();
    // A name that begins with $$$ is treated as no name, and like an empty one it is replaced by
    // the default text.
    if (name.Left(3) == u"$$$") name.SetLength(0);
    if (name.IsEmpty()) GetAppString(&name, lg::kUnnamedGradient, 0);
    gCString text = folderText;
    if (!text.IsEmpty() && text.CharAt(text.GetLength() - 1) != u'/') (void)AppendText(text, u"/");
    (void)AppendText(text, TextView(name));
    (void)AppendText(text, TextView(extension));
    gCFRef path;
    // A name that IsSafeItemName refuses never becomes a path; the gradient is counted among the
    // failed ones.
    gCStatus status = IsSafeItemName(name) ? path.SetPath(text) : kStatusBadParameter;
    if (status == kStatusOk && path.Exists()) {
      // An existing file is kept and the new one gets another name. kStatusHandled counts as
      // success, and without the change to kStatusOk the save below would be skipped.
      status = MakeUniqueFileName(&path);
      if (status == kStatusHandled) status = kStatusOk;
    }
    if (status == kStatusOk) {
      gCString target;
      path.GetPath(&target);
      status = SaveFileAtomically(
          target, [&](gCStream& out) { return WriteGradientFile(*gradient, &out, colours); });
    }
    if (status != kStatusOk) {
      // Each failed name gets a comma in front, the first one too, because the list is appended
      // directly to the message text.
      anyFailed = true;
      (void)AppendText(failed, u", ");
      (void)AppendText(failed, TextView(name));
    }
  }
  if (anyFailed) {
    gCString message;
    GetAppString(&message, lg::kGradientsNotSaved, 0);
    (void)AppendText(message, TextView(failed));
    GetUiHost()->ShowErrorMessage(kStatusReadWrite, message);
  }
  (void)category->Scan(1);
  return anyFailed ? kStatusReadWrite : kStatusOk;
}
