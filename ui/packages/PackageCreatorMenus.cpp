// The package creator's menus: a new group's kind (tool presets through the tools), a group's
// add menu with its library, and the project's commands.
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageCreator.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageLibraries.h"
#include "ui/packages/PackageTexts.h"

namespace menu_ids = package_creator_ids;

namespace {

constexpr uint32_t kToolPresetsItem = 109023u;
// The name of the tools' list: the kinds' tool-preset entry opens it as its sub-menu.
constexpr char16_t kToolListName[] = u"Package creator tools";
// Library sub-menus are numbered from the category id, their entries from the item index.
constexpr uint32_t kLibraryMenuBase = 100u;

// The tools whose presets can form a group, in the menu's order; 0 stands for a divider.
constexpr uint32_t kCreatorTools[] = {4900, 4916, 4905, 4914, 4917, 0,    4901, 4915, 4904, 4918,
                                      4920, 0,    4902, 4923, 4906, 4908, 4913, 0,    4921, 4919};

// The caller sets the menu's id, list and disabled items first; the placement set here is shared
// by the three creator menus. Without a menu manager nothing opens.
void ShowCreatorMenu(CKV3MenuInfo& menu, gCCmdTarget* owner) {
  // At the pointer, as the button's click leaves it.
  menu.placement = 6;
  menu.x = -1;
  menu.y = -1;
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, owner);
}

// The tools' list is filled once a run: its resource holds a single stand-in entry.
void FillCreatorTools(CTextList* tools) {
  if (tools == nullptr || (tools->Count() > 0 && tools->GetValue(0) != kToolPresetsItem)) return;
  (void)tools->Clear();
  UiHost* host = GetUiHost();
  // The divider's text is the interface's, as the libraries' menus take it; the menu line's
  // own text where the interface has none.
  gCString divider = host->GetUiString(menu_ids::kToolDivider, 0);
  if (divider.IsEmpty()) divider = PackageText(menu_ids::kMenuSeparator, 0);
  for (uint32_t tool : kCreatorTools) {
    // The divider gets a value of its own, so that OnPopupCommand can tell it from a tool and add
    // no group for it.
    if (tool == 0) {
      (void)tools->AddEntry(divider, menu_ids::kToolDivider);
      continue;
    }
    // The list stores the tool's id while names are looked up by command, so the id is converted
    // here for the text and again in OnPopupCommand for the group.
    gCString name = host->GetCommandText(ToolIdToCommand(tool));
    if (name.IsEmpty()) name = GetCommandName(ToolIdToCommand(tool));
    (void)tools->AddEntry(name, tool);
  }
}

// The kinds' tool-preset entry names the tools' list as its sub-menu.
void LinkToolSubMenu(CTextList* kinds) {
  for (int32_t i = 0; kinds != nullptr && i < kinds->Count(); ++i) {
    if (kinds->GetValue(i) != kToolPresetsItem) continue;
    gCString text;
    kinds->GetEntryText(&text, i);
    // The entry's text lasts between openings. A ">" in it means an earlier call has linked it,
    // and going on would append the list's name a second time.
    if (text.FindOneOf(gCString(u">")) >= 0) return;
    // The text is changed by taking the entry out and putting it back at the same index with the
    // same value: "X" becomes "X>Package creator tools". If the removal fails nothing is inserted,
    // or the entry would stand there twice.
    if (kinds->RemoveEntry(i) != kStatusOk) return;
    (void)kinds->InsertEntry(i, text.Concat(gCString(u">")).Concat(gCString(kToolListName)),
                             kToolPresetsItem);
    return;
  }
}

}  // namespace

// Translates a chosen entry into the kind number that AddGroup stores. The items do not follow the
// kinds' order: 109020 gives 3 while 109021 gives 1. An unlisted item falls back to 2, the same
// kind as the tool-preset entry.
uint32_t CKV3PackageCreator::KindForMenuItem(uint32_t item) {
  switch (item) {
    case 3000000600u:
      return 0;
    case 109021u:
      return 1;
    case 109023u:
      return 2;
    case 109020u:
      return 3;
    case 109036u:
      return 4;
    case 3000000601u:
      return 5;
    case 124300u:
      return 6;
    case 124500u:
      return 7;
    case 3000000602u:
      return 8;
    case 3000000603u:
      return 9;
    case 3000000656u:
      return 10;
    case 3000000657u:
      return 11;
    default:
      return 2;
  }
}

// Both lists are prepared before the menu opens, because the kinds' entry refers to the tools'
// list by name. The choice comes back through OnPopupCommand, under kKindMenu or kToolMenu.
void CKV3PackageCreator::ShowAddGroupMenu() {
  FillCreatorTools(CTextList::Get(menu_ids::kToolMenu, nullptr, nullptr, nullptr));
  CTextList* kinds = CTextList::Get(menu_ids::kKindMenu, nullptr, nullptr, nullptr);
  LinkToolSubMenu(kinds);
  CKV3MenuInfo menu;
  menu.menuId = menu_ids::kKindMenu;
  menu.list = kinds;
  ShowCreatorMenu(menu, this);
}

// Works out afresh at each opening which commands are greyed, so the list is emptied before ids
// are added.
void CKV3PackageCreator::ShowProjectMenu() {
  (void)disabled_.RemoveAll();  // always kStatusOk
  const bool noRow = project_.Rows().empty();
  if (noRow) {
    (void)disabled_.Add(menu_ids::kExpandAll);
    (void)disabled_.Add(menu_ids::kCollapseAll);
  }
  // Having no rows is not enough to be empty: a project with just a byline can still be saved or
  // cleared, though it has nothing to expand.
  const bool empty = noRow && project_.Preview() == nullptr && project_.PackageName().IsEmpty() &&
                     project_.Byline().IsEmpty() && project_.Description().IsEmpty();
  // Emptiness is tested before Modified(), since ClearProject leaves the project both empty and
  // modified, and Save must stay disabled then. With content but no changes, Save alone is
  // disabled here and Save As stays open.
  if (empty) {
    (void)disabled_.Add(menu_ids::kSaveProject);
    (void)disabled_.Add(menu_ids::kSaveProjectAs);
    (void)disabled_.Add(menu_ids::kClearProject);
  } else if (!project_.Modified()) {
    (void)disabled_.Add(menu_ids::kSaveProject);
  }
  CKV3MenuInfo menu;
  menu.menuId = menu_ids::kProjectMenu;
  // The menu is given the address of the member, not of a local array, so the ids outlast this
  // call.
  menu.disabled = &disabled_;
  ShowCreatorMenu(menu, this);
}

// Builds the add menu for the group at this row: the file entry first, then the entries of the
// library that fits its kind and tool. A row out of range opens nothing.
void CKV3PackageCreator::ShowAddMenu(int32_t row) {
  const std::vector<PackageCreatorRow>& rows = project_.Rows();
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  const PackageCreatorRow& header = rows[static_cast<size_t>(row)];
  // The same list serves every group, so it is cleared first; otherwise the entries of the group
  // opened before would remain.
  CTextList* list = CTextList::Get(menu_ids::kAddMenu, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  (void)list->Clear();
  (void)list->AddEntry(PackageText(menu_ids::kAddFileEntry, 0), menu_ids::kAddFileEntry);
  CKV3ResourceCollection* library = nullptr;
  if (FindPackageLibrary(header.kind, header.tool, &library) && library != nullptr) {
    CTextList items;
    // The separator is added only when library entries follow it. A group without a library, or
    // with an empty one, gets the file entry alone.
    if (library->BuildMenu(&items) == kStatusOk && items.Count() > 0) {
      (void)list->AddEntry(PackageText(menu_ids::kMenuSeparator, 0), menu_ids::kMenuSeparator);
      for (int32_t i = 0; i < items.Count(); ++i) {
        gCString text;
        items.GetEntryText(&text, i);
        (void)list->AddEntry(text, items.GetValue(i));
      }
    }
  }
  // The menu carries the group's id, not its row, because row indexes shift when rows are added or
  // removed. OnPopupCommand turns the id back into a row.
  CKV3MenuInfo menu;
  menu.menuId = menu_ids::kAddMenu;
  menu.list = list;
  (void)menu.customData.Add(CKV3MenuCustomData(menu_ids::kKeyTarget, header.groupId));
  ShowCreatorMenu(menu, this);
}

// Routes a choice by the menu it came from. The creator's own menus answer 2, even for entries
// that do nothing; 0 means that the needed target group is absent or the menu id is below the
// library range. Library choices return AddLibraryItem's status.
int64_t CKV3PackageCreator::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  // Only the add menu and the library sub-menus need the target, so a null is tolerated until one
  // of those is reached.
  const CKV3MenuCustomData* target =
      menus != nullptr ? menus->GetMenuEntry(menu_ids::kKeyTarget) : nullptr;
  switch (menuId) {
    case menu_ids::kKindMenu:
      (void)AddGroup(KindForMenuItem(itemId), gCString(), 1, kNoPackageTool);
      return 2;
    case menu_ids::kToolMenu:
      if (itemId != menu_ids::kToolDivider)
        (void)AddGroup(static_cast<uint32_t>(PackageContentKind::kToolPresets), gCString(), 1,
                       ToolIdToCommand(itemId));
      return 2;
    case menu_ids::kAddMenu: {
      if (target == nullptr) return 0;
      if (itemId != menu_ids::kAddFileEntry) return 2;
      const int32_t group = project_.FindGroupById(target->value);
      if (group < 0) return 0;
      (void)AddChosenFile(group);
      return 2;
    }
    case menu_ids::kProjectMenu:
      switch (itemId) {
        case menu_ids::kExpandAll:
        case menu_ids::kCollapseAll:
          // The id -1 addresses all groups at once.
          project_.ExpandGroup(-1, itemId == menu_ids::kExpandAll);
          // Expanding and collapsing change how many rows show, so the list's y goes back to 0
          // before the project is shown again.
          if (CWidget* list = listContent_) (void)list->SetY(0, 0);
          ShowProject(1);
          break;
        case menu_ids::kClearProject:
          project_.ClearProject();
          if (CWidget* list = listContent_) (void)list->SetY(0, 0);
          ShowProject(1);
          break;
        case menu_ids::kSaveProject:
        case menu_ids::kSaveProjectAs:
          (void)SaveProjectFile(itemId == menu_ids::kSaveProjectAs ? 1 : 0);
          break;
        case menu_ids::kLoadProject:
          (void)LoadProjectFile();
          break;
        default:
          break;
      }
      return 2;
    default:
      // Both ids must reach the base before it is subtracted, as unsigned values below it would
      // wrap to huge ones. Menu 103 with item 105 means category 3, item 5.
      if (target == nullptr || menuId < kLibraryMenuBase || itemId < kLibraryMenuBase) return 0;
      return AddLibraryItem(target->value, menuId - kLibraryMenuBase,
                            static_cast<int32_t>(itemId - kLibraryMenuBase));
  }
}

// Adds one library item to a group, looking everything up again from ids. Failures found here are
// reported on the spot and answered with kStatusOk; past that point the status is AddFile's.
gCStatus CKV3PackageCreator::AddLibraryItem(uint32_t groupId, uint32_t categoryId, int32_t item) {
  const int32_t group = project_.FindGroupById(groupId);
  const auto fail = [](gCStatus status, uint32_t text) {
    ReportError(status, PackageText(text, 0));
    return kStatusOk;
  };
  if (group < 0) return fail(kStatusCreateFailed, package_creator_texts::kNoGroup);
  // This reference into the rows is good only until AddFile inserts one, so it is read just for
  // the library lookup.
  const PackageCreatorRow& header = project_.Rows()[static_cast<size_t>(group)];
  CKV3ResourceCollection* library = nullptr;
  // A kind or tool without a library ends quietly, while a library that was expected but is null
  // gets reported.
  if (!FindPackageLibrary(header.kind, header.tool, &library)) return kStatusOk;
  if (library == nullptr) return fail(kStatusCreateFailed, package_creator_texts::kNoGroup);
  CKV3ResourceCategory* category = library->GetCategoryById(categoryId);
  if (category == nullptr) return fail(kStatusCreateFailed, package_creator_texts::kNoGroup);
  gCFRef* file = item >= 0 ? category->GetItem(item) : nullptr;
  if (file == nullptr) return fail(kStatusCreateFailed, package_creator_texts::kItemMissing);
  gCString path;
  file->GetPath(&path);
  // AddFile also returns kStatusOk for a refusal it has reported, so the row count, not the
  // status, shows whether something was added.
  const size_t before = project_.Rows().size();
  const gCStatus added = project_.AddFile(group, path, true);
  ShowProject(1);
  // The group is passed by id because adding the file may have moved its row.
  if (project_.Rows().size() > before) ShowGroupEnd(groupId);
  return added;
}
