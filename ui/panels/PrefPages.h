#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/panels/CKV3PreferenceEntry.h"

class CKV2Button;
class CKV3ScrollBar;
class CKV3SwatchInfo;
class gCFolderRef;
class gCStream;

// The pages of the preferences panel, each on the page base's conventions: LoadValues reads
// the current settings into the controls, ApplyValues gives them to the system on OK.

// The look of the interface: sounds, pane transitions, one further switch, the workspace and
// tint colours, the tool-tip delay, and a list of tint presets (built-in ones beside the
// program, the user's own in the user data folder).
class CKV3PrefStyleEntry : public CKV3PreferenceEntry {
 public:
  static constexpr uint32_t kDefaultTint = 0xFFD3FF4Cu;
  static constexpr uint32_t kDefaultWorkspace = 0xFF535353u;

  CKV3PrefStyleEntry();
  ~CKV3PrefStyleEntry() override;

  gCStatus BuildControls() override;
  gCStatus LoadValues() override;
  gCStatus ApplyValues() override;
  int64_t OnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlClicked(CKV2Control* control) override;
  int64_t OnControlChanged(CKV2Control* control, IPoint point) override;
  gCStatus SetListColour(uint32_t colour) override;

  // ---- Tint presets ----
  void LoadTintLists();
  void ClearUserTints();
  void LayoutTintRows(uint32_t redraw);
  gCStatus AddTintRow(const CKV3SwatchInfo& record, uint32_t builtIn);
  void ShowTintRecord(const CKV3SwatchInfo& record, CKV2Button* button);
  CKV2Button* FindTintRow(uint32_t id, uint32_t* builtIn) const;
  // Without a name the user is asked for one first.
  void AddUserTint(const gCString* name);
  void RemoveUserTint(uint32_t id);
  // Writes the user's rows to their file, or deletes the file when there are none.
  gCStatus SaveUserTints();
  // The records of the user's rows, in order, as the file keeps them.
  virtual gCStatus WriteUserTints(gCStream* out);

  // The folders of the two preset files (the user's made when missing with `create`).
  static gCStatus GetBuiltInTintFolder(gCFolderRef* folder);
  static gCStatus GetUserTintFolder(gCFolderRef* folder, uint32_t create);
  static gCString TintFileName();

  uint32_t SwatchColour(uint32_t id) const;
  void SetSwatchColour(uint32_t id, uint32_t colour, uint32_t redraw);
  const gCArray<CKV2Button*>& BuiltInRows() const { return builtInRows_; }
  const gCArray<CKV2Button*>& UserRows() const { return userRows_; }
  CWidget* GetListContent() const { return listContent_; }
  uint32_t GetEditedButton() const { return editedButton_; }

 private:
  void ReadTintFile(const gCFolderRef& folder, uint32_t builtIn);
  void DeleteRow(CKV2Button* button);
  void ShowTintMenu(CKV2Control* anchor);
  void OpenPrecisePicker(uint32_t id);
  int64_t HoldSwatch(CKV2Control* control);

  uint32_t editedButton_ = 0xFFFFFFFFu;
  CKV3ScrollBar* listScrollBar_ = nullptr;
  CWidget* listViewport_ = nullptr;
  CWidget* listContent_ = nullptr;
  gCArray<CKV2Button*> builtInRows_;
  gCArray<CKV2Button*> userRows_;
  // Queried at opening, so that OK sends only what differs.
  uint32_t loadedSwitch_ = 0;
  uint32_t loadedWorkspace_ = 0;
};

// Pen and touch switches. Three of them are read by the input layer only at start-up, and a
// change asks for a restart.
class CKV3PrefTabletEntry : public CKV3PreferenceEntry {
 public:
  CKV3PrefTabletEntry();
  gCStatus BuildControls() override;
  gCStatus LoadValues() override;
  gCStatus ApplyValues() override;
};

// The size and turn of every panel, with a button that forgets every saved panel place.
class CKV3PrefPanelEntry : public CKV3PreferenceEntry {
 public:
  CKV3PrefPanelEntry();
  gCStatus BuildControls() override;
  gCStatus LoadValues() override;
  gCStatus ApplyValues() override;
  int64_t OnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlClicked(CKV2Control* control) override;

  // A typed value: the scale in percent (clamped to 25..200) or the turn in degrees (0..360).
  void TakeTypedValue(uint32_t controlId, const gCString& text);

  float pendingScale = -1.0f;
  float pendingRotation = -1.0f;
};

// The undo journal's folder, the threading switch, the export quality, the generation count
// and two switches.
class CKV4PrefAdvancedEntry : public CKV3PreferenceEntry {
 public:
  CKV4PrefAdvancedEntry();
  ~CKV4PrefAdvancedEntry() override;
  gCStatus BuildControls() override;
  gCStatus LoadValues() override;
  gCStatus ApplyValues() override;
  int64_t OnControlClicked(CKV2Control* control) override;

  // Fits the path into the text widget: smaller type first, then the folder's name alone
  // behind "/.../".
  void ShowFolderText(const gCString& text, uint32_t redraw);
  void SetChosenFolder(const gCFolderRef& folder, uint32_t redraw);
  const gCFolderRef* GetChosenFolder() const { return chosen_; }

 private:
  gCFolderRef* chosen_ = nullptr;
};

// The cursor style, the magnified precise cursor and the precise cursor's opacity.
class CKV3PrefCursorEntry : public CKV3PreferenceEntry {
 public:
  CKV3PrefCursorEntry();
  gCStatus BuildControls() override;
  gCStatus LoadValues() override;
  gCStatus ApplyValues() override;
  int64_t OnControlClicked(CKV2Control* control) override;

  // Shows the style's button pressed and the others released; the opacity slider works only
  // with the precise style.
  void SelectStyle(uint32_t id, uint32_t redraw);
  uint32_t GetSelectedStyle() const { return selected_; }

 private:
  uint32_t selected_ = 0xFFFFFFFFu;
};

// The folders in which filter plug-ins are looked for; a changed list takes effect after a
// restart.
class CKV3PrefFiltersEntry : public CKV3PreferenceEntry {
 public:
  CKV3PrefFiltersEntry();
  ~CKV3PrefFiltersEntry() override;
  gCStatus BuildControls() override;
  gCStatus LoadValues() override;
  gCStatus ApplyValues() override;
  int64_t OnControlClicked(CKV2Control* control) override;
  gCStatus SetListColour(uint32_t colour) override;

  // A folder the list does not hold yet (compared without A to Z case); 18 for a duplicate.
  gCStatus AddFolder(const gCFolderRef& folder, uint32_t redraw);
  // Every listed folder with the path, compared the same way.
  void RemoveFolder(const gCString& path, uint32_t redraw);
  void RebuildRows(uint32_t redraw);
  const gCArray<gCFolderRef*>& Folders() const { return folders_; }
  const gCArray<CKV2Button*>& RowButtons() const { return rowButtons_; }
  CWidget* GetListContent() const { return listContent_; }

 private:
  void ClearRows();
  void ClearFolders();

  CKV3ScrollBar* listScrollBar_ = nullptr;
  CWidget* listViewport_ = nullptr;
  CWidget* listContent_ = nullptr;
  gCArray<gCFolderRef*> folders_;
  // The rows' remove buttons, in row order.
  gCArray<CKV2Button*> rowButtons_;
};

// Reads a typed number as the runtime's decimal conversion does, without the locale: an
// optional sign, digits and a fraction; anything else ends the number, and text that starts
// with no number reads 0, so "nan" or "inf" never becomes a value.
double ParseTypedDecimal(const gCString& text);
