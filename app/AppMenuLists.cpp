#include "app/AppMenuLists.h"

#include <string>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "plugins/CPSFilterPluginManager.h"

namespace {

constexpr uint32_t kFirstRecentValue = 268;
constexpr uint32_t kSeparatorText = 3001000417u;
constexpr uint32_t kRecentSeparatorValue = 3000000025u;
constexpr uint32_t kClearRecentCommand = 0xB2DFA04Au;
constexpr uint32_t kFilterListBaseText = 280;
constexpr uint32_t kFirstFilterList = 0x17000000u;
constexpr uint32_t kFilterSeparatorValue = 0xB2DFA1E1u;
constexpr uint32_t kRedoFilterCommand = 0xB2DFA123u;
// The application's pool of text lists the menus find by name.
constexpr int32_t kTextListPool = 0;

uint64_t AppMenuListsPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Engine reads without the set flag go through a target that is no one in particular.
int64_t AskEngine(uint32_t id, const void* record) {
  gCCmdTarget asker;
  return asker.ForwardToEngineNoFlag(id, 0, AppMenuListsPtr(record));
}

// The pooled sub-list of the name, made and pooled when missing; null when it cannot be.
CTextList* SubList(const gCString& name, int32_t category) {
  if (auto* found = dynamic_cast<CTextList*>(FindResourceByName(kTextListPool, name))) return found;
  CResourcePool* pool = GetAppPool(kTextListPool);
  if (pool == nullptr) return nullptr;
  auto* list = new CTextList();
  if (list == nullptr) return nullptr;
  list->SetId(kFirstFilterList + static_cast<uint32_t>(category));
  if (list->Name().Assign(name) != kStatusOk || pool->Add(list) != kStatusOk) {
    delete list;
    return nullptr;
  }
  return list;
}

}  // namespace

void ShortenMenuText(gCString* text) {
  if (text->GetLength() <= kMenuTextUnits) return;
  std::u16string kept(text->Text(), static_cast<size_t>(kMenuTextUnits - 1));
  // Half of a character written as two units would show as nothing readable.
  if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF) kept.pop_back();
  kept.push_back(u'\u2026');
  *text = gCString(kept.c_str());
}

void CleanMenuText(gCString* text) {
  text->ReplaceChar(u'>', u' ');
  text->ReplaceChar(u'*', u'o');
  text->ReplaceChar(u'+', u'-');
}

int32_t FillRecentFileList(CTextList* list) {
  if (list == nullptr) return 0;
  int32_t count = 0;
  (void)AskEngine(engine_msg::kRecentCount, &count);
  (void)list->Clear();
  for (int32_t i = 0; i < count; ++i) {
    RecentFileRequest request;
    request.index = i;
    (void)AskEngine(engine_msg::kRecentEntry, &request);
    gCFRef file(request.path);
    gCString name;
    file.GetFileName(&name);
    name.TrimSet(gCString(u"\t \n\r"));
    // A name of blanks alone still counts among the recent files.
    if (!name.IsEmpty()) (void)list->AddEntry(name, kFirstRecentValue + static_cast<uint32_t>(i));
  }
  UiHost* host = GetUiHost();
  if (count > 0) (void)list->AddEntry(host->GetUiString(kSeparatorText, 0), kRecentSeparatorValue);
  (void)list->AddEntry(host->GetCommandText(kClearRecentCommand), kClearRecentCommand);
  return count;
}

int32_t FillFilterMenuList(CTextList* list, bool hasFilterPlugins) {
  if (list == nullptr) return 0;
  (void)list->Clear();
  if (!hasFilterPlugins) return 0;
  uint32_t categories = 0;
  (void)AskEngine(kMsgFilterCategoryCount, &categories);
  gCString base;
  GetAppString(&base, kFilterListBaseText, 0);
  FilterRunRequest last;
  (void)AskEngine(kMsgFilterRun, &last);  // without the flag: the last filter's serial
  UiHost* host = GetUiHost();
  gCString redo = host->GetCommandText(kRedoFilterCommand);
  for (uint32_t i = 0; i < categories && i < 0x00FFFFFFu; ++i) {
    const auto index = static_cast<int32_t>(i);
    FilterCategoryRecord category;
    category.index = index;
    (void)AskEngine(kMsgFilterCategory, &category);
    if (category.name.IsEmpty()) continue;
    // A category "a>b" would name a sub-menu of its own and fail the whole menu.
    gCString categoryName = category.name;
    CleanMenuText(&categoryName);
    // The sub-list goes by the whole name, so that two long ones that begin alike stay apart.
    const gCString subName = base.Concat(gCString(u"_")).Concat(categoryName);
    ShortenMenuText(&categoryName);
    CTextList* sub = SubList(subName, index);
    if (sub == nullptr) continue;
    (void)sub->Clear();
    for (int32_t j = 0; j < category.count; ++j) {
      FilterEntryRecord filter;
      filter.category = index;
      filter.filter = j;
      filter.serial = -1;
      (void)AskEngine(kMsgFilterEntry, &filter);
      if (filter.name.IsEmpty()) continue;
      gCString text = filter.name;
      CleanMenuText(&text);
      ShortenMenuText(&text);
      if (filter.incompatible == 0) (void)sub->AddEntry(text, static_cast<uint32_t>(filter.serial));
      if (last.serial != -1 && filter.serial == last.serial) {
        gCString named = filter.name;
        ShortenMenuText(&named);
        redo = redo.Concat(gCString(u":  ")).Concat(named);
      }
    }
    if (sub->Count() > 0)
      (void)list->AddEntry(categoryName.Concat(gCString(u">")).Concat(subName), i + 1);
  }
  if (list->Count() > 0)
    (void)list->AddEntry(host->GetUiString(kSeparatorText, 0), kFilterSeparatorValue);
  (void)list->AddEntry(redo, kRedoFilterCommand);
  return static_cast<int32_t>(categories);
}
