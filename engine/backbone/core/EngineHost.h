#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage8;
class CTextList;
class gCCmdTarget;
class EngineFilterPlugins;
class EngineScriptManager;
class EngineStickers;
class EngineUpdateClient;
class GradientLibrary;
class gCFRef;
class gCFolderRef;
class gCStream;

// A pop-up menu of a text list's entries (texts with their string ids as values) at a point
// of the screen. The choice reaches `owner` later as 0xFF001126 with the menu id as a and the
// chosen entry's value as b.
struct EngineMenuRequest {
  CTextList* list = nullptr;
  uint32_t menuId = 0;
  gCArray<uint32_t> checked;
  gCArray<uint32_t> disabled;
  IPoint at{-1, -1};
  gCCmdTarget* owner = nullptr;
};

// What the engine asks of the application and its interface, which sit above it: messages to
// the user, the language, temporary names, the interface's presets, file locations, swatches,
// toolbox, menus and commands, and the makers of the members that live above the engine
// (script manager, update client, sticker manager, filter plug-ins). The application installs
// its host at start-up; until then, and in tests that install none, the default answers as a
// program without an interface: failures go to the error reporter, no preset, folder, swatch,
// toolbox, menu or command exists, and every member is the engine's do-nothing default.
class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The command-failure text of the code, then `text`, shown over the main window.
  virtual void ShowErrorMessage(gCStatus code, const gCString& text);
  // The name of the current language's folder; empty while none is known.
  virtual gCString GetLanguageName() { return gCString(); }
  // A name in the temporary folder ($TMPDIR, else /tmp) that no file has yet: the prefix, "_",
  // six letters from a running counter and ".tmp". Only a name: whoever creates the file must
  // create it exclusively. kStatusNotWritten when 100 names in a row are taken.
  virtual gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix);
  // The application's float setting kept in hundredths in the settings file.
  virtual float GetApplicationSetting() { return 0.0f; }

  // ---- The interface's preset collections of the tools ----
  // The current category and item of a tool's presets; kStatusNotFound without a collection.
  virtual gCStatus GetToolPreset(uint32_t toolId, gCString* category, gCString* item);
  virtual void SetToolPreset(uint32_t toolId, const gCString& category, const gCString& item) {
    (void)toolId;
    (void)category;
    (void)item;
  }
  // Clears the current item and, unless `keepCategory`, the category too.
  virtual void ClearToolPreset(uint32_t toolId, uint32_t keepCategory) {
    (void)toolId;
    (void)keepCategory;
  }

  // ---- File locations ----
  // kStatusCreateFailed when the folder cannot be had.
  virtual gCStatus GetUserDataFolder(gCFolderRef* out);
  virtual gCStatus GetLocationFolder(uint32_t location, gCFolderRef* out);
  virtual gCStatus GetDefaultFolder(uint32_t location, gCFolderRef* out, uint32_t create);
  // The open (mode 1) or save (mode 0) dialog of a location: kStatusHandled when cancelled.
  virtual gCStatus ShowFileDialog(uint32_t location, uint32_t mode, gCFRef* out,
                                  const gCString& title);

  // ---- Swatches and toolbox, stored in painting files ----
  virtual void ClearSwatches() {}
  virtual gCStatus ReadSwatches(gCStream* stream);
  // Whether paintings carry a toolbox block; the two below write and read its payload.
  virtual bool HasToolbox() { return false; }
  virtual gCStatus WriteToolboxObjects(gCStream* stream);
  virtual gCStatus ReadToolboxObjects(gCStream* stream);

  // ---- Menus and commands ----
  // The chosen id, or 0.
  virtual uint32_t ShowMenu(const gCString& description, IPoint at) {
    (void)description;
    (void)at;
    return 0;
  }
  // Shows the menu through the interface's menu manager; without one nothing is shown.
  virtual gCStatus ShowListMenu(const EngineMenuRequest& request) {
    (void)request;
    return kStatusOk;
  }
  // Runs an interface command with its parameter (a) and its sender (b); its failure is shown
  // to the user and answered 0.
  virtual gCStatus HandleCommand(uint32_t command, uint64_t a, uint64_t b) {
    (void)command;
    (void)a;
    (void)b;
    return kStatusOk;
  }
  // The command that selects the tool; 0 without one.
  virtual uint32_t ToolIdToCommand(uint32_t toolId) {
    (void)toolId;
    return 0;
  }
  virtual void ClosePopupPanel() {}
  virtual uint32_t InterfaceSoundsOn() { return 0; }

  // A new, unbound resource collection of the interface for the gradient library; null
  // without an interface, and the engine then keeps no library.
  virtual std::unique_ptr<GradientLibrary> MakeGradientLibrary();

  // The paper image stored under an id in the interface's shared resources; null without one.
  virtual CImage8* FindPaperImage(uint64_t id) {
    (void)id;
    return nullptr;
  }

  // ---- Members above the engine; null leaves the engine's default in place ----
  virtual std::unique_ptr<EngineScriptManager> MakeScriptManager();
  virtual std::unique_ptr<EngineUpdateClient> MakeUpdateClient();
  virtual std::unique_ptr<EngineStickers> MakeStickerManager();
  virtual std::unique_ptr<EngineFilterPlugins> MakeFilterPluginManager();
};

// The host that answers before the application installs its own.
EngineHost* DefaultEngineHost();
// Main thread only. Null puts the default back.
void SetEngineHost(EngineHost* host);
// Never null.
EngineHost* GetEngineHost();
