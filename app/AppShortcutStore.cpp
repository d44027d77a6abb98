/*
 * Lets the keyboard shortcuts panel read, change, parse and save shortcuts through the UI
 * manager's shortcut manager. InstallShortcutStore registers one store object, which has no data
 * of its own. Its calls, apart from KeyName, find the manager anew through Manager() and return an
 * error status when there is none.
 */
#include "app/AppShortcutStore.h"

#include <new>

#include "app/CDWXApp.h"
#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "framework/core/gCFPath.h"
#include "ui/panels/ShortcutStore.h"

namespace {

// Answers from the UI manager's shortcut manager of the moment: the panel may outlive a
// restart of the managers, so nothing is kept.
class AppShortcutStore final : public ShortcutStore {
 public:
  // Appends copies to out without emptying it first, so the panel can edit them without touching
  // the manager's bindings. Copies added before a failure stay in out.
  gCStatus GetShortcutsForCommand(uint32_t command, gCArray<CShortcutKeyData*>* out) override {
    CKV3ShortcutManager* manager = Manager();
    if (manager == nullptr || out == nullptr) return kStatusResourceNotFound;
    gCArray<CShortcutKeyData*> found;
    const gCStatus status = manager->GetBindingsForCommand(command, &found);
    if (status != kStatusOk) return status;
    for (int32_t i = 0; i < found.Count(); ++i) {
      auto* copy = new (std::nothrow) CShortcutKeyData(*found.GetAtChecked(i));
      if (copy == nullptr) return kStatusNoMemory;
      if (out->Add(copy) != kStatusOk) {
        // The copy did not get into out, so this is the last pointer to it.
        delete copy;
        return kStatusNoMemory;
      }
    }
    return kStatusOk;
  }
  gCStatus SetShortcuts(const gCArray<CShortcutKeyData*>& bindings) override {
    CKV3ShortcutManager* manager = Manager();
    return manager != nullptr ? manager->SetBindings(&bindings) : kStatusResourceNotFound;
  }
  gCStatus SaveUserShortcuts() override {
    CKV3ShortcutManager* manager = Manager();
    return manager != nullptr ? manager->SaveUserShortcuts() : kStatusResourceNotFound;
  }
  // Without a manager the status is kStatusReadWrite, not the kStatusResourceNotFound of its
  // neighbours.
  gCStatus GetDefaultShortcutFile(gCFPath* out) override {
    CKV3ShortcutManager* manager = Manager();
    return manager != nullptr ? manager->GetDefaultShortcutPath(out) : kStatusReadWrite;
  }
  gCStatus ParseShortcutFile(gCStream* stream, gCArray<CShortcutKeyData*>* out) override {
    CKV3ShortcutManager* manager = Manager();
    // A null target would replace the manager's own table.
    if (manager == nullptr || out == nullptr) return kStatusBadParameter;
    return manager->ParseShortcutFile(stream, out);
  }
  gCStatus SaveShortcutFile(const gCFPath& path,
                            const gCArray<CShortcutKeyData*>& source) override {
    CKV3ShortcutManager* manager = Manager();
    return manager != nullptr ? manager->SaveShortcutFile(&path, &source) : kStatusResourceNotFound;
  }
  // Needs no manager, as the naming is static.
  gCString KeyName(const CShortcutKeyData& binding) override {
    return CKV3ShortcutManager::KeyName(&binding);
  }

 private:
  // Goes from application to UI manager to shortcut slot; a null at any step gives null.
  static CKV3ShortcutManager* Manager() {
    auto* app = dynamic_cast<CDWXApp*>(GetApp());
    CKV3UIManager* ui = app != nullptr ? app->GetUiManager() : nullptr;
    return ui != nullptr
               ? dynamic_cast<CKV3ShortcutManager*>(ui->GetManager(UiManagerSlot::kShortcut))
               : nullptr;
  }
};

}  // namespace

void InstallShortcutStore() {
  // The store is registered by address, so it has to be static to outlive this call.
  static AppShortcutStore store;
  SetShortcutStore(&store);
}
