#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panels/ResourcePane.h"

class CGradientDef;

namespace library_ids {
inline constexpr uint32_t kGradientPane = 151010u;
inline constexpr uint32_t kGradientLoad = 151011u;
inline constexpr uint32_t kGradientMenuButton = 151012u;
inline constexpr uint32_t kGradientCell = 151015u;
inline constexpr uint32_t kGradientPreview = 151016u;
inline constexpr uint32_t kGradientCaption = 151017u;
inline constexpr uint32_t kGradientMenu = 100055u;
inline constexpr uint32_t kMsgGradientsReceived = 0xFF001180u;
inline constexpr uint32_t kUnnamedGradient = 3000000656u;
inline constexpr uint32_t kGradientExtension = 150154u;
inline constexpr uint32_t kGradientsNotSaved = 3000000684u;
inline constexpr uint32_t kCmdAddGradientCategory = 0xB2DFA165u;
inline constexpr uint32_t kSamplePane = 151350u;
inline constexpr uint32_t kSampleImport = 151351u;
inline constexpr uint32_t kSampleMenuButton = 151352u;
inline constexpr uint32_t kSampleCell = 151355u;
inline constexpr uint32_t kSampleCaption = 151356u;
inline constexpr uint32_t kSampleMark = 151357u;
inline constexpr uint32_t kSwatchViewport = 151360u;
inline constexpr uint32_t kSwatchContent = 151361u;
inline constexpr uint32_t kSwatchBar = 151362u;
inline constexpr uint32_t kSwatchChip = 119031u;
inline constexpr uint32_t kSampleMenu = 100069u;
inline constexpr uint32_t kCmdAddSwatchCategory = 0xB2DFA0E0u;
inline constexpr uint32_t kFileUnreadable = 3000000241u;
}  // namespace library_ids

// The gradient chooser: one gradient a row, its preview drawn from the file; gradients handed
// to it (a gradient file or an import) are saved into the category shown.
class CKV4GradientCollectionPane : public CKV3ResourcePane {
 public:
  CKV4GradientCollectionPane();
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
  // Writes each gradient into the shown category's user folder under a free name; one error
  // lists those that could not be written.
  gCStatus SaveGradients(const gCArray<CGradientDef*>& gradients);
};

// The swatch file chooser: one file a row, and the chosen file's swatches as chips below.
class CKV4SampleCollectionPane : public CKV3ResourcePane {
 public:
  CKV4SampleCollectionPane();
  ~CKV4SampleCollectionPane() override;
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void AddCategory() override;
  void OnViewChanged(int32_t view) override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  void OnScrollBarsRebuilt() override;
  void OnChosenFileChanged(const gCString& path) override;
  void SetTint(const uint32_t* colour) override;
  gCStatus Dismiss(uint32_t result) override { return Close(0, 1, result); }
  // The chips of the file's swatches, in rows.
  void ShowSwatches(const gCString& path);
  CWidget* GetSwatchContent() const { return swatchContent_; }

 private:
  CKV3ScrollBar* swatchBar_ = nullptr;
  CWidget* swatchContent_ = nullptr;
  CWidget* swatchViewport_ = nullptr;
};
