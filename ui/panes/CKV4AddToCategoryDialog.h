#pragma once
#include <cstdint>
#include <memory>

#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3PopupListControl;
class CKV3ResourceCategory;
class CKV3TextEdit;
class CTextList;
class gCFPath;
class gCFRef;

namespace add_category_ids {
inline constexpr uint32_t kPane = 150900;
inline constexpr uint32_t kBackdrop = 150901;
inline constexpr uint32_t kLowerBackdrop = 128204;
inline constexpr uint32_t kCategory = 150905;
inline constexpr uint32_t kCategoryList = 150906;
inline constexpr uint32_t kMenuButton = 150907;
inline constexpr uint32_t kMenu = 150908;
inline constexpr uint32_t kName = 150911;
inline constexpr uint32_t kMenuButtonSkin = 130050;
inline constexpr uint32_t kAccepted = 128206;
inline constexpr uint32_t kNewCategoryEntry = 3000000278u;
inline constexpr uint32_t kNewCategoryPrompt = 3000000716u;
inline constexpr uint32_t kDefaultName = 3000000530u;
inline constexpr uint32_t kBrokenText = 3000000247u;
inline constexpr uint32_t kExistsTitle = 3000000784u;
inline constexpr uint32_t kExistsText = 3000000785u;
inline constexpr uint32_t kReplaceTitle = 3000000468u;
inline constexpr uint32_t kReplaceText = 3000000466u;
inline constexpr uint32_t kReplaceAnswer = 3000000467u;
inline constexpr uint32_t kGoneTitle = 3000000488u;
inline constexpr uint32_t kGoneText = 3000000489u;
inline constexpr uint32_t kOkAnswer = 3000000015u;
inline constexpr uint32_t kYesAnswer = 3000000016u;
inline constexpr uint32_t kCancelAnswer = 3000000014u;
inline constexpr uint32_t kCmdShowYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kCmdShowStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kMsgPromptAnswer = 0xFF00105Fu;
inline constexpr uint32_t kMsgAdded = 0xFF001066u;  // to the owner: a = the set-up, b = gCFPath*
}  // namespace add_category_ids

// Asks where a new library item goes before its owner writes it: a name and one of the
// collection's categories (or a new one). It checks the name, builds the item's path in the
// category's user folder, asks before replacing an item, makes the category the collection's
// current one once accepted, and hands the path to its owner (0xFF001066, with the dialog's copy
// of the set-up so the owner tells its requests apart).
class CKV4AddToCategoryDialog : public CKV3ControlPane {
 public:
  CKV4AddToCategoryDialog();
  ~CKV4AddToCategoryDialog() override;

  // The parameter is a CKV4AddToCategorySetup*; 24 without one or without a collection.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus Dismiss(uint32_t result) override;
  // Typing anywhere in the dialog goes into the name; Enter and Escape are the pane's.
  gCStatus OnKeyDown(CWidget* widget, CWidget*& handledBy, uint32_t key) override;

  // The OK check: closes accepted, asks, or reports; the dialog stays open on a refusal.
  gCStatus CheckAndAccept();
  // `select` 0xFFFFFFFF selects nothing.
  void FillCategories(uint32_t select, uint32_t redraw);

  const CKV4AddToCategorySetup& GetSetup() const { return setup_; }
  const gCFRef* GetResultPath() const { return result_.get(); }
  CKV3ResourceCategory* SelectedCategory() const;
  static gCStatus OnNameKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

 private:
  void Ask(uint32_t titleId, const gCString& question, uint32_t first, uint32_t second,
           bool oneButton);
  void AskForNewCategory();
  void TakeNewCategory(const gCString& typed);
  void Report(gCStatus code, const gCString& text);

  CTextList* list_ = nullptr;
  CKV4AddToCategorySetup setup_;
  std::unique_ptr<gCFRef> result_;
  // The title of the question the dialog waits for an answer to; 0 for none.
  uint32_t pendingQuestion_ = 0;
};
