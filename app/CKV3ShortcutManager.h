#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/ShortcutKeyData.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV3ShortcutHandler;
class gCFPath;
class gCFolderRef;
class gCStream;

// The user commands a binding may run.
inline constexpr uint32_t kFirstShortcutCommand = 0xB2DFA040u;
inline constexpr uint32_t kLastShortcutCommand = 0xB2DFA170u;
// The assign-shortcut dialog, which takes keys first while it is open.
inline constexpr uint32_t kAssignShortcutPane = 124820u;

// Where the shortcut files are looked for. The user's file lives in the settings folder; the
// default file in the interface language's folder, else in the resources folder under the
// program folder. Each answers 0 with the folder, or its failure.
struct ShortcutFolders {
  std::function<gCStatus(gCFolderRef*)> user;
  std::function<gCStatus(gCFolderRef*)> language;
  std::function<gCStatus(const gCString& name, gCFolderRef*)> program;
};

// The program's key bindings: the table, the lookups menus and panels make, the shortcut files,
// and the key hook that turns a key press into its command. The UI manager owns it for the
// program's lifetime. Main thread only.
class CKV3ShortcutManager : public CKV3UIBaseObject {
 public:
  CKV3ShortcutManager();
  ~CKV3ShortcutManager() override;

  // ---- Bindings ----
  // The first binding whose key (a probe's 8 read as 127) and modifiers match; none: 0xFFFFFFFF.
  uint32_t FindCommandForKey(const CShortcutKeyData& probe) const;
  // 0 without a binding; 2 once one matched, whether its command ran or not.
  uint32_t RunShortcut(const CShortcutKeyData& probe);
  // Null for none and for an id outside the user commands.
  CShortcutKeyData* FindBindingForCommand(uint32_t command) const;
  // Appends every binding of the command, in table order, to `out` (which does not own them); 6
  // for an id outside the user commands.
  gCStatus GetBindingsForCommand(uint32_t command, gCArray<CShortcutKeyData*>* out) const;
  // Replaces the table by copies of the non-null entries; 6 for a null array.
  gCStatus SetBindings(const gCArray<CShortcutKeyData*>* bindings);
  void ClearBindings();
  const gCArray<CShortcutKeyData*>& Bindings() const { return bindings_; }
  CKV3ShortcutHandler* GetHandler() const { return handler_.get(); }

  // ---- Key names ----
  // The key of a file key name (exact text); -1 for none.
  static int32_t KeyCodeFromName(const gCString& name);
  // The file's text of a key; empty when its name is missing from the string table.
  static gCString FileKeyName(int32_t key);
  // "Ctrl+Shift+A" as the interface shows it; empty for null or a missing key text.
  static gCString KeyName(const CShortcutKeyData* binding);

  // ---- The shortcut file ----
  // Reads bindings from the stream's position. Null `target`: the own table, cleared first; a
  // caller's array is appended to. 6 without a stream, 22 when a word of the file is missing
  // from the string table, 24 out of memory, or the read failure; the bindings read so far stay.
  gCStatus ParseShortcutFile(gCStream* stream, gCArray<CShortcutKeyData*>* target);
  // Writes the bindings (null: the own table) to the file; null `path`: the save dialog asks.
  // The file is replaced whole or not at all. 0 when written or cancelled, 22 for a missing word
  // (nothing written), else the failure, which has been shown.
  gCStatus SaveShortcutFile(const gCFPath* path, const gCArray<CShortcutKeyData*>* source);
  // The file's bytes of the bindings, written to `out` in one piece; 22 for a missing word.
  gCStatus WriteShortcutLines(const gCArray<CShortcutKeyData*>& source, gCStream* out) const;
  // The key hook, then the user's bindings, else the defaults (then written as the user's).
  // Every failure is shown; always 0.
  gCStatus LoadShortcuts();
  // The own table as the user's file: the folder's failure or the save's status.
  gCStatus SaveUserShortcuts();
  // 6 for null, 16 when no default file is found (`out` unchanged).
  gCStatus GetDefaultShortcutPath(gCFPath* out) const;

  // The folders the files are looked for in; unset members keep the program's own.
  void SetFolders(ShortcutFolders folders);

 private:
  gCStatus UserFilePath(gCFPath* out) const;
  void Report(gCStatus code, uint32_t text) const;

  gCArray<CShortcutKeyData*> bindings_;
  std::unique_ptr<CKV3ShortcutHandler> handler_;
  ShortcutFolders folders_;
};

// True when a menu built from command ids may show the command and a shortcut may run it.
bool IsCommandListable(uint32_t command);
