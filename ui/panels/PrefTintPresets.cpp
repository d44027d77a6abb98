// The style page's tint presets: rows made from two swatch files, the built-in one beside the
// program and the user's own, which OK writes back whole or not at all.
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/SkinRoutines.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

constexpr uint32_t kTintRowResource = 119030u;
constexpr uint32_t kTintChip = 119031u;
constexpr uint32_t kTintName = 119032u;
constexpr uint32_t kTintSeparator = 124968u;
constexpr uint32_t kTintSwatchId = 124957u;
constexpr uint32_t kChipTexture = 130040u;
constexpr uint32_t kTintFolderText = 229u;
constexpr uint32_t kTintNameTitle = 3000000440u;
constexpr uint32_t kTintNameDefault = 3000000530u;
// Tint records are swatches of no manager's list.
constexpr uint32_t kTintList = 0xFFFFFFFFu;
constexpr uint32_t kNameOpacity = 160u;

// "%%" at the start marks a preset without a name. WriteUserTints stores it for an empty name and
// ShowTintRecord shows it as blank, so an unnamed preset survives saving and loading.
bool IsNoName(const gCString& name) {
  return name.GetLength() >= 2 && name.CharAt(0) == u'%' && name.CharAt(1) == u'%';
}

gCString TintText(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

CWidget* RowOf(const CKV2Button* button) {
  return button != nullptr ? button->GetWidget() : nullptr;
}

}  // namespace

// Part 1 of the text is the file name; part 0 of the same text is the folder name, used for both
// the built-in and the user's folder.
gCString CKV3PrefStyleEntry::TintFileName() { return TintText(kTintFolderText, 1); }

gCStatus CKV3PrefStyleEntry::GetBuiltInTintFolder(gCFolderRef* folder) {
  return folder->SetRelative(TintText(kTintFolderText, 0), 0);
}

// With create at 0 the call can succeed for a folder that does not exist, so the caller has to
// test Exists() itself, as SaveUserTints does. A non-zero status from either step is handed on
// unchanged.
gCStatus CKV3PrefStyleEntry::GetUserTintFolder(gCFolderRef* folder, uint32_t create) {
  if (const gCStatus status = CKV3FileLocationManager::GetUserDataFolder(folder)) return status;
  if (const gCStatus status = folder->AppendColonPath(TintText(kTintFolderText, 0))) return status;
  if (create != 0 && !folder->Exists()) return folder->Create();
  return kStatusOk;
}

// A missing folder or file, or one that cannot be opened or parsed, simply adds no rows. The
// records live until the end of this call; what lasts is the id, name and colour placed in the
// row's widgets. The caller lays the rows out afterwards.
void CKV3PrefStyleEntry::ReadTintFile(const gCFolderRef& folder, uint32_t builtIn) {
  if (!folder.Exists()) return;
  gCFRef path;
  if (folder.Append(TintFileName(), &path) != 0 || !path.Exists()) return;
  gCFile file;
  if (file.Open(&path, FileAccessMode::kRead) != 0) return;
  CKV3SwatchManager reader;
  SwatchList records;
  if (reader.ParseSwatches(kTintList, &file, 0, &records) == 0)
    for (const auto& record : records) (void)AddTintRow(*record, builtIn);
  (void)file.Close();
}

void CKV3PrefStyleEntry::LoadTintLists() {
  // Built-in rows are read once and kept, while the user's rows are dropped and read again on each
  // load, which discards edits that were not saved.
  if (builtInRows_.Count() == 0) {
    gCFolderRef folder;
    if (GetBuiltInTintFolder(&folder) == 0) ReadTintFile(folder, 1);
  }
  ClearUserTints();
  gCFolderRef folder;
  if (GetUserTintFolder(&folder, 1) == 0) ReadTintFile(folder, 0);
  LayoutTintRows(0);
}

// The row is fetched before the button is deleted, since the button is the way to reach it. The
// arrays are not touched here: a caller must take the pointer out of its list itself, or it is
// left dangling.
void CKV3PrefStyleEntry::DeleteRow(CKV2Button* button) {
  CWidget* row = RowOf(button);
  delete button;
  if (row == nullptr) return;
  if (CWidget* parent = row->GetParent())
    (void)parent->DeleteChild(row, 0);
  else
    delete row;
}

void CKV3PrefStyleEntry::ClearUserTints() {
  for (int32_t i = 0; i < userRows_.Count(); ++i) DeleteRow(userRows_.GetAtChecked(i));
  (void)userRows_.RemoveAll();
  LayoutTintRows(1);
}

// Stacks built-in rows, separator and user rows from the top. With two built-in rows and one user
// row, each 20 high, the rows land at 0, 20 and 41, the separator at 40, and the content becomes
// 61 high.
void CKV3PrefStyleEntry::LayoutTintRows(uint32_t redraw) {
  if (listContent_ == nullptr) return;
  int32_t y = 0;
  const auto stack = [&](const gCArray<CKV2Button*>& rows) {
    for (int32_t i = 0; i < rows.Count(); ++i)
      if (CWidget* row = RowOf(rows.GetAtChecked(i))) {
        (void)row->SetPosition(row->GetPosition().x, y, 0);
        y += row->GetHeight();
      }
  };
  stack(builtInRows_);
  if (CWidget* separator = listContent_->FindChildById(kTintSeparator)) {
    // The separator takes its one unit of height just when there are rows on both sides of it.
    const bool both = builtInRows_.Count() > 0 && userRows_.Count() > 0;
    separator->SetVisible(both ? 1 : 0, 0);
    if (both) {
      (void)separator->SetPosition(separator->GetPosition().x, y, 0);
      y += 1;
    }
  }
  stack(userRows_);
  (void)listContent_->SetSize(listContent_->GetWidth(), y, 0);
  // The scroll bar is refreshed after the content has its new height, because its range and thumb
  // depend on that size.
  if (listScrollBar_ != nullptr) {
    listScrollBar_->UpdateRange();
    listScrollBar_->UpdateThumbSize();
    listScrollBar_->UpdateThumbPosition(0);
  }
  if (redraw != 0) RedrawPage();
}

// Builds one row and files it in the list chosen by builtIn, without placing it: LayoutTintRows
// must follow. Slot 0 of the row's user data gets the record id, which is what FindTintRow
// compares.
gCStatus CKV3PrefStyleEntry::AddTintRow(const CKV3SwatchInfo& record, uint32_t builtIn) {
  if (listContent_ == nullptr || GetPane() == nullptr) return kStatusCreateFailed;
  CWidget* row = GetPane()->LoadPageWidget(kTintRowResource);
  if (row == nullptr) return kStatusCreateFailed;
  (void)row->SetUserData(0, record.id);
  auto* button = new CKV2Button();
  button->SetWidget(row);
  button->SetOwner(this);
  button->SetControlId(kTintRowResource);
  // Until AddChild succeeds the row has no parent, so each failure up to there deletes button and
  // row by hand.
  if (button->Attach(0) != 0) {
    delete button;
    delete row;
    return kStatusCreateFailed;
  }
  if (CWidget* chip = row->FindChildById(kTintChip))
    (void)ApplyTextureEffectById(chip, kChipTexture);
  // The button is passed in because it is not in either array yet, so a search by id would miss
  // it.
  ShowTintRecord(record, button);
  gCArray<CKV2Button*>& rows = builtIn != 0 ? builtInRows_ : userRows_;
  if (listContent_->AddChild(row, 0) != 0) {
    delete button;
    delete row;
    return kStatusCreateFailed;
  }
  // By now the row belongs to the list content, so DeleteRow removes it through its parent.
  if (rows.Add(button) != 0) {
    DeleteRow(button);
    return kStatusCreateFailed;
  }
  return kStatusOk;
}

// With a null button the row is looked up by the record's id; an id without a row changes nothing.
// The chip's colour is forced opaque: 0x00336699 is shown as 0xFF336699.
void CKV3PrefStyleEntry::ShowTintRecord(const CKV3SwatchInfo& record, CKV2Button* button) {
  if (button == nullptr) {
    uint32_t builtIn = 0;
    button = FindTintRow(record.id, &builtIn);
  }
  CWidget* row = RowOf(button);
  if (row == nullptr) return;
  if (auto* name = dynamic_cast<CTxWidget*>(row->FindChildById(kTintName))) {
    (void)name->SetText(IsNoName(record.name) ? gCString() : record.name, 1, 0);
    name->SetOpacity(kNameOpacity, 0);
  }
  if (auto* chip = dynamic_cast<CCoWidget*>(row->FindChildById(kTintChip)))
    (void)chip->SetColour(record.colour | 0xFF000000u, 0);
}

// Built-in rows are searched first and win if an id occurs in both lists. On a miss builtIn is not
// written, so the caller's starting value stands.
CKV2Button* CKV3PrefStyleEntry::FindTintRow(uint32_t id, uint32_t* builtIn) const {
  const auto find = [id](const gCArray<CKV2Button*>& rows) -> CKV2Button* {
    for (int32_t i = 0; i < rows.Count(); ++i)
      if (CWidget* row = RowOf(rows.GetAtChecked(i)))
        if (static_cast<uint32_t>(row->GetUserData(0)) == id) return rows.GetAtChecked(i);
    return nullptr;
  };
  if (CKV2Button* found = find(builtInRows_)) {
    if (builtIn != nullptr) *builtIn = 1;
    return found;
  }
  if (CKV2Button* found = find(userRows_)) {
    if (builtIn != nullptr) *builtIn = 0;
    return found;
  }
  return nullptr;
}

// Works in two steps. A null name opens the prompt at the pointer, with this entry passed along,
// and adds nothing; a call with a name makes the row. The colour is read from the swatch in that
// second step, so it is the one current when the name arrives.
void CKV3PrefStyleEntry::AddUserTint(const gCString* name) {
  if (name == nullptr) {
    IPoint at{};
    if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
    CKV3StringPromptSetup prompt(kTintNameTitle, at, TintText(kTintNameDefault, 0), -1, gCString(),
                                 -1);
    (void)GetUiHost()->HandleCommand(prefs_ids::kCmdShowStringPrompt, &prompt, this);
    return;
  }
  CKV3SwatchInfo record(kTintList);
  record.colour = SwatchColour(kTintSwatchId);
  record.name = *name;
  (void)AddTintRow(record, 0);
  LayoutTintRows(1);
}

// Built-in presets and unknown ids are left alone. The button leaves userRows_ before DeleteRow
// frees it, so the array does not hold a dead pointer during the layout.
void CKV3PrefStyleEntry::RemoveUserTint(uint32_t id) {
  uint32_t builtIn = 1;
  CKV2Button* button = FindTintRow(id, &builtIn);
  if (button == nullptr || builtIn != 0) return;
  for (int32_t i = 0; i < userRows_.Count(); ++i)
    if (userRows_.GetAtChecked(i) == button) {
      (void)userRows_.RemoveAt(i);
      break;
    }
  DeleteRow(button);
  LayoutTintRows(1);
}

// The widgets are the source here, as no separate record list is kept: colour comes from the chip,
// name from the text, and file order is row order. A row without a chip is written with
// kDefaultTint.
gCStatus CKV3PrefStyleEntry::WriteUserTints(gCStream* out) {
  SwatchList records;
  for (int32_t i = 0; i < userRows_.Count(); ++i) {
    CWidget* row = RowOf(userRows_.GetAtChecked(i));
    auto record = std::make_unique<CKV3SwatchInfo>(kTintList);
    record->colour = kDefaultTint;
    if (auto* chip =
            row != nullptr ? dynamic_cast<CCoWidget*>(row->FindChildById(kTintChip)) : nullptr)
      (void)chip->GetColour(record->colour);
    gCString name;
    if (auto* text =
            row != nullptr ? dynamic_cast<CTxWidget*>(row->FindChildById(kTintName)) : nullptr)
      text->GetText(name);
    record->name = name.GetLength() > 0 ? name : gCString(u"%%");
    records.push_back(std::move(record));
  }
  CKV3SwatchManager writer;
  return writer.WriteSwatches(kTintList, out, &records);
}

gCStatus CKV3PrefStyleEntry::SaveUserTints() {
  gCFolderRef folder;
  // The folder is not created here; LoadTintLists does that. Without one there is nothing to write
  // to, and the call ends with kStatusOk.
  if (GetUserTintFolder(&folder, 0) != 0 || !folder.Exists()) return kStatusOk;
  gCFRef path;
  if (const gCStatus status = folder.Append(TintFileName(), &path)) return status;
  // An empty list is saved as no file at all, which ReadTintFile takes as no presets.
  if (userRows_.Count() == 0) {
    if (path.Exists()) return DeleteFileAt(path);
    return kStatusOk;
  }
  // Whole or not at all: a failed or killed write leaves the user's old presets in place.
  gCString text;
  path.GetPath(&text);
  return SaveFileAtomically(text, [this](gCStream& out) { return WriteUserTints(&out); });
}
