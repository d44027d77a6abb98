#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CKV2Control;
class CKV3ResourceCategory;
class CKV3ResourceCollection;
class CKV4CreatePresetData;
class CTextList;
class CImWidget;
class gCFPath;
class gCFRef;

namespace add_preset_ids {
inline constexpr uint32_t kPane = 128200;
inline constexpr uint32_t kBackdrop = 128202;
inline constexpr uint32_t kLowerBackdrop = 128204;
inline constexpr uint32_t kOk = 128206;
inline constexpr uint32_t kCancel = 128207;
inline constexpr uint32_t kCategory = 128210;
inline constexpr uint32_t kCategoryControl = 112161;
inline constexpr uint32_t kCategoryList = 128211;
inline constexpr uint32_t kMenuButton = 128212;
inline constexpr uint32_t kMenuButtonSkin = 130050;
inline constexpr uint32_t kCategoryMenu = 100034;
inline constexpr uint32_t kIcon = 128215;
inline constexpr uint32_t kIconMenu = 128216;
inline constexpr uint32_t kNameLabel = 128220;
inline constexpr uint32_t kName = 128221;
inline constexpr uint32_t kSizeToggle = 128225;
inline constexpr uint32_t kColourToggle = 128226;
inline constexpr uint32_t kToolboxToggle = 128227;
inline constexpr uint32_t kOkCaption = 3000000015u;
inline constexpr uint32_t kCancelCaption = 3000000014u;
inline constexpr uint32_t kIconLabel = 3000000472u;
inline constexpr uint32_t kToolIconEntry = 3000000463u;
inline constexpr uint32_t kPictureEntry = 3000000464u;
inline constexpr uint32_t kCreatorEntry = 3000000465u;
inline constexpr uint32_t kBrokenText = 3000000247u;
inline constexpr uint32_t kUnknownPicture = 3000000238u;
inline constexpr uint32_t kPictureFailed = 3000000242u;
inline constexpr uint32_t kExistsTitle = 3000000468u;
inline constexpr uint32_t kExistsText = 3000000466u;
inline constexpr uint32_t kReplaceAnswer = 3000000467u;
inline constexpr uint32_t kGoneTitle = 3000000488u;
inline constexpr uint32_t kGoneText = 3000000489u;
inline constexpr uint32_t kYesAnswer = 3000000016u;
inline constexpr uint32_t kPresetExtension = 206u;
inline constexpr uint32_t kToolboxFailed = 3000000695u;
inline constexpr uint32_t kPictureLocation = 0xFF00410Eu;
inline constexpr uint32_t kCmdShowYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kCmdGetCustomPresetIcon = 0xB2DFA1C1u;
inline constexpr uint32_t kMsgIcon = 0xFF001116u;
inline constexpr uint32_t kMsgCategoryScanned = 0xFF001144u;
}  // namespace add_preset_ids

// Saves the current tool's settings as a new tool preset: a name, a category of the tool's
// preset collection, an icon (the tool's own, a picture file or one made in the icon creator)
// and three switches. It asks before replacing a preset, has the preset manager write it, and
// pins it to the toolbox when asked and only once it was written.
class CKV3AddPresetDialog : public CKV3Pane {
 public:
  CKV3AddPresetDialog();
  ~CKV3AddPresetDialog() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  CKV2Control* FindControl(uint32_t id) const;
  gCStatus Validate();
  // 0 and the path, or 6.
  gCStatus BuildPresetPath(const gCString& name, gCFPath* path);
  // `select` 0xFFFFFFFF or 0xFFFFFFFE selects nothing.
  void FillCategories(uint32_t select, uint32_t redraw);
  void SetDefaultIcon(uint32_t redraw);
  // Null asks for a picture file.
  gCStatus SetCustomIcon(const CImage* image);
  CKV3ResourceCategory* SelectedCategory();
  static gCStatus OnKeyDown(void* dialog, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static gCStatus OnNameKeyDown(void* dialog, CWidget* widget, CWidget*& handledBy, uint32_t key);

  uint32_t GetToolCommand() const { return toolCommand_; }
  uint32_t HasCustomIcon() const { return customIcon_; }
  CImage* GetIconImage() const;

 protected:
  // The seams to the preset manager; tests answer them with folders and files of their own.
  virtual CKV3ResourceCollection* ToolCollection(uint32_t toolCommand);
  // As the preset manager's CreatePreset: `written` is set only when the file was written.
  virtual gCStatus WritePreset(CKV4CreatePresetData* data, gCFPath* written);
  // The open-file dialog of the preset icon location: 0 with a path, 2 when cancelled.
  virtual gCStatus AskForPicture(gCFPath* path);

 private:
  void ShowIcon(const CImage* image);
  void ShowMenu(uint32_t menuId, CWidget* anchor);
  void Ask(uint32_t titleId, const gCString& question, uint32_t first);
  gCString CleanedName() const;

  gCArray<CKV2Control*> controls_;
  CTextList* list_ = nullptr;
  uint32_t toolCommand_ = 0xFFFFFFFFu;
  uint32_t customIcon_ = 0;
  std::unique_ptr<gCFRef> pending_;
  uint32_t pendingQuestion_ = 0;
};
