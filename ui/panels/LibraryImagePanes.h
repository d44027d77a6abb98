#pragma once
#include <cstdint>

#include "ui/panels/ResourcePane.h"

class CKV3PushButton;

namespace library_ids {
inline constexpr uint32_t kGrainPane = 124500u;
inline constexpr uint32_t kGrainCell = 124510u;
inline constexpr uint32_t kGrainCaption = 124511u;
inline constexpr uint32_t kGrainPreview = 124512u;
inline constexpr uint32_t kGrainImport = 124513u;
inline constexpr uint32_t kGrainMenuButton = 124514u;
inline constexpr uint32_t kGrainMenu = 100028u;
inline constexpr uint32_t kPickerPane = 124300u;
inline constexpr uint32_t kPickerCell = 124310u;
inline constexpr uint32_t kPickerCaption = 124311u;
inline constexpr uint32_t kPickerPreview = 124312u;
inline constexpr uint32_t kPickerImport = 124313u;
inline constexpr uint32_t kPickerCreate = 124314u;
inline constexpr uint32_t kPickerMenuButton = 124315u;
inline constexpr uint32_t kPickerMenu = 100024u;
inline constexpr uint32_t kPickerStateTag = 0xFF003E96u;
inline constexpr uint32_t kPatternPane = 150950u;
inline constexpr uint32_t kPatternImport = 150951u;
inline constexpr uint32_t kPatternMenuButton = 150952u;
inline constexpr uint32_t kPatternMenu = 100054u;
inline constexpr uint32_t kMenuImage = 130050u;
inline constexpr uint32_t kCreateText = 3000000023u;
inline constexpr uint32_t kToolboxFailed = 3000000247u;
inline constexpr uint32_t kToolboxHolds = 3000000695u;
inline constexpr uint32_t kCreatePickerEntry = 3001000140u;
inline constexpr uint32_t kMsgLibraryChanged = 0xFF001145u;
inline constexpr uint32_t kMsgGrainsChanged = 0xFF001147u;
inline constexpr uint32_t kCmdAddGrainCategory = 0xB2DFA097u;
inline constexpr uint32_t kCmdAddPickerCategory = 0xB2DFA0CEu;
inline constexpr uint32_t kCmdAddPatternCategory = 0xB2DFA163u;
inline constexpr uint32_t kCmdCreatePickerForCategory = 0xB2DFA1B1u;
}  // namespace library_ids

// A cell of an image library: the picture fitted into the preview, the caption and the mark of
// a built-in item. Null when the cell gives no cell (a file that cannot be read, a grain whose
// file is missing).
struct LibraryImageCell {
  uint32_t cell;
  uint32_t preview;
  uint32_t caption;
  // A missing file leaves the cell without a picture instead of leaving it out.
  bool missingIsEmpty;
};
CWidget* BuildLibraryImageCell(CKV3ResourcePane& pane, const LibraryImageCell& kind, int32_t index,
                               CWidget* content);
// The preview's size and place for an image of that size: scaled by the larger ratio.
void FitLibraryPreview(CWidget* preview, int32_t cellHeight, int32_t imageWidth,
                       int32_t imageHeight);
// The chooser kinds' change notice: the shown view again when the category is the one shown.
int64_t LibraryReselectOn(CKV3ResourcePane& pane, uint64_t category, bool allToo);

// The paper grain chooser: always a pop-up that hands the chosen grain file to its owner.
class CKV3GrainPane : public CKV3ResourcePane {
 public:
  CKV3GrainPane();
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void AddCategory() override;
  void OnViewChanged(int32_t view) override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Dismiss(uint32_t result) override { return Close(0, 1, result); }
};

// The pattern chooser: as the grain chooser over the pattern library, in the picker's cells.
class CKV4PatternPane : public CKV3ResourcePane {
 public:
  CKV4PatternPane();
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void AddCategory() override;
  void OnViewChanged(int32_t view) override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Dismiss(uint32_t result) override { return Close(0, 1, result); }
};

// The custom colour picker library, a docked panel: a click makes the picker current.
class CKV3CustomPickerPane : public CKV3ResourcePane {
 public:
  CKV3CustomPickerPane();
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void AddCategory() override;
  void OnViewChanged(int32_t view) override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus AddToToolbox(const gCString& category, const gCString& item) override;

 private:
  // The category's user folder (made when missing) to the custom colour pane's command.
  void CreatePickerInShownCategory();
};
