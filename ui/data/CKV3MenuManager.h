#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/MenuEntries.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "platform/Message.h"
#include "platform/PopupMenu.h"
#include "ui/data/CKV3MenuInfo.h"

class CTextList;

inline constexpr uint32_t kMenuSettingsRecord = 0xFF003F8Eu;
inline constexpr uint32_t kMsgMenuChoice = 0xFF001126u;
inline constexpr uint32_t kMenuFailureText = 3000000228u;
inline constexpr uint32_t kLayerMenuEntry = 0xB2DFA1E8u;
// The filter menu's greyed entry while no filter plug-in is installed.
inline constexpr uint32_t kNoFiltersText = 3000000851u;
// Sub-menus nest at most this deep; deeper, or a list already open on the path, fails the menu.
inline constexpr uint32_t kMaxMenuDepth = 16;

// Every popup menu of the program: a text list made into a platform menu with the commands'
// shortcuts, checked and greyed from the program's state, shown at a widget or the pointer; the
// choice goes to the menu's owner first, then to the command dispatcher. Main thread only.
class CKV3MenuManager : public CKV3UIBaseObject, public MenuEntries {
 public:
  CKV3MenuManager();
  ~CKV3MenuManager() override;

  // Always 0: failures are reported (6, 22 or 24 with string 3000000228), never returned.
  gCStatus ShowMenu(CKV3MenuInfo* request, gCCmdTarget* owner);
  // The list of the name (its own id then replaces the menu id), else of the id; 24 when
  // missing or when the dynamic entries cannot be put in. Adds the values to check and grey.
  gCStatus LoadMenuList(uint32_t* menuId, CTextList** out, gCArray<uint32_t>* checked,
                        gCArray<uint32_t>* disabled, const gCString& name);
  gCStatus PrepareDynamicMenu(uint32_t menuId, CTextList* list, gCArray<uint32_t>* checked,
                              gCArray<uint32_t>* disabled);
  bool IsEntryChecked(uint32_t menuId, uint32_t value);
  bool IsEntryDisabled(uint32_t menuId, uint32_t value);
  // Greyed in any menu (every rule group applies).
  bool IsCommandGreyed(uint32_t value) { return IsEntryDisabled(0xFFFFFFFFu, value); }
  // A MenuCommand message of the main window; 6 for a menu that is not ours.
  gCStatus HandleMenuMessage(const plat::Message& message);
  gCStatus OnMenuCommand(uint32_t listId, uint32_t value, gCCmdTarget* owner);
  // The command an entry stands for when no menu can carry the command by its id (the news,
  // which the command filter keeps out of menus, and the gradient editor, a script command run
  // without a parameter); 0 for any other value. The entry's value is the pane's id.
  static uint32_t StandInCommand(uint32_t value);
  // The first pair of the last request's custom data with that id; null when none.
  CKV3MenuCustomData* GetMenuEntry(uint32_t id);
  bool FindMenuEntry(uint32_t entryId, int32_t* value) const override;
  // The entries of the last menu built are forgotten (a shortcut runs as no menu's choice).
  void ClearMenuEntries() { (void)customData_.RemoveAll(); }
  // The owner leaves: a choice of its menu is handled as one without owner.
  void ForgetOwner(const gCCmdTarget* owner);

  // 0xFF001106 writes record 0xFF003F8E; 0 for every message.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Test access: the menu last built, and the number of records held.
  const plat::PopupMenu* CurrentMenu() const { return current_.get(); }
  // The value of an entry of the menu last built (or one of its sub-menus), by position; false
  // for another menu or a position past its end.
  bool ItemValue(const plat::PopupMenu& menu, size_t index, uint32_t* value) const;
  size_t RecordCount() const { return records_.size(); }
  uint32_t settingsFlag = 1;

 private:
  struct MenuRecord {
    uint32_t listId = 0;
    gCCmdTarget* owner = nullptr;
    plat::PopupMenu* menu = nullptr;
    std::vector<uint32_t> values;  // by position
  };
  gCStatus BuildNativeMenu(CTextList* list, uint32_t listId, gCArray<uint32_t>* checked,
                           gCArray<uint32_t>* disabled, gCCmdTarget* owner,
                           std::vector<uint32_t>& path, plat::PopupMenu* into);
  void ApplyMarks(const gCArray<uint32_t>& values, bool grey);
  plat::PopupMenuItem* FindItem(const plat::PopupMenu& menu, uint32_t value);
  int32_t TargetLayer();
  void FreeRecords();
  gCStatus RunLayerModeCommand(uint32_t listId, uint32_t value);
  gCStatus OpenRecentFile(uint32_t index);

  gCArray<CKV3MenuCustomData> customData_;
  std::unique_ptr<plat::PopupMenu> current_;
  std::vector<std::unique_ptr<MenuRecord>> records_;
  gCArray<uint32_t> checkedIds_;
  gCArray<uint32_t> disabledIds_;
  // The next (sub-)menu's token; a choice of an older menu finds no record.
  uint64_t nextToken_ = 1;
};
