#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCStatus.h"
#include "ui/data/CKV3ResourceCollection.h"

class CKV3CanvasPreset;
class CTextList;
class gCFPath;
class gCStream;

// The current canvas preset in the settings file, and the collections' state records.
inline constexpr uint32_t kCurrentCanvasPresetRecord = 0xFF003F88u;
inline constexpr uint32_t kCanvasPresetsRecord = 0xFF003703u;
inline constexpr uint32_t kPaperGrainsRecord = 0xFF003704u;
// To the interface: a preset or a grain was added (a: the manager, b: the category id).
inline constexpr uint32_t kMsgCanvasPresetAdded = 0xFF001114u;
inline constexpr uint32_t kMsgPaperGrainAdded = 0xFF001147u;
// To the pane of the menu: a preset of the menu was chosen (a: the manager, b: its gCFRef*).
inline constexpr uint32_t kMsgCanvasPresetChosen = 0xFF001128u;
// The painting's canvas image record (b: CanvasImageRecord*; flag 0 asks).
inline constexpr uint32_t kMsgCanvasImageValues = 0xFF001187u;
// The command that applies a paper grain from an open stream, and its text.
inline constexpr uint32_t kCmdLoadGrainFromStream = 0xB2DFA1DAu;
// The menu entries that need a current preset.
inline constexpr uint32_t kCanvasMenuNeedsPresetA = 3000000742u;
inline constexpr uint32_t kCanvasMenuNeedsPresetB = 3000000388u;
// The name a new preset is offered under, and failures shown to the user.
inline constexpr uint32_t kNewCanvasPresetName = 3000000532u;
inline constexpr uint32_t kCanvasPresetNotApplied = 3000000236u;
inline constexpr uint32_t kCanvasPresetNotStored = 3000000234u;
inline constexpr uint32_t kCanvasPresetCopyTaken = 3000000235u;
inline constexpr uint32_t kCanvasPresetNotReadable = 3000000238u;

// The libraries of painting surfaces: canvas presets, paper grain images and size presets, the
// one current canvas preset kept across runs, and the operations that store the painting's
// surface as a preset and apply presets, grains and canvas images to it.
class CKV3CanvasPresetManager final : public CKV3UIBaseObject {
 public:
  CKV3CanvasPresetManager();
  ~CKV3CanvasPresetManager() override;

  // The three collections, then the current preset from the settings file. A collection that
  // cannot be had fails it.
  gCStatus Init();
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Applies a preset file to the painting; failures are shown. Always 0.
  gCStatus LoadPresetFile(const gCFPath* path);
  // Stores the painting's surface as a new preset file (no path: the save dialog asks). 24
  // without the collection, the category or its user folder, else 0.
  gCStatus AddPreset(uint32_t categoryId, const gCFPath* path);
  gCStatus ImportPresets(uint32_t categoryId);
  gCStatus ImportPaperGrain(uint32_t categoryId);
  // Apply an image file to the painting's paper or canvas image. 6 without a path, 16 for a
  // file that is missing, unreadable or no image.
  gCStatus LoadPaperImage(const gCFPath* path);
  gCStatus LoadCanvasImage(const gCFPath* path);
  // The grain command: null asks for a file and runs the command with it; a stream that holds
  // an image becomes the painting's paper grain.
  gCStatus LoadGrainCommand(gCStream* stream);
  gCStatus ShowPresetMenu(uint32_t listId, CKV3UIBaseObject* pane);
  // Always 2.
  gCStatus OnMenuCommand(uint64_t a, uint64_t b);
  gCStatus SetCurrentPreset(const CKV3CanvasPreset* preset);
  gCStatus SaveCurrentPreset(gCStream* settings);
  // The library paper menu's 3000000388: the current preset loses its paper image, so the settings
  // file's next (atomic) write keeps the preset without it. 6 without a current preset, 2 when
  // it holds no paper image.
  gCStatus RemovePaperImage();
  // A pane that goes is no longer the menu's pane.
  void ForgetPane(const CKV3UIBaseObject* pane);

  // The collections' file tests.
  static uint32_t IsCanvasPresetStream(gCStream* stream);
  static uint32_t IsPaperGrainStream(gCStream* stream);
  static uint32_t IsSizePresetStream(gCStream* stream);

  CKV3ResourceCollection* GetPresets() { return presets_.get(); }
  CKV3ResourceCollection* GetGrains() { return grains_.get(); }
  CKV3ResourceCollection* GetSizePresets() { return sizePresets_.get(); }
  CKV3CanvasPreset* GetCurrentPreset() { return currentPreset_.get(); }
  const CTextList* GetMenuList() const { return menuList_.get(); }

 private:
  gCStatus ImportInto(CKV3ResourceCollection* collection, uint32_t categoryId, uint32_t location,
                      uint32_t notice, bool preset);

  std::unique_ptr<CKV3ResourceCollection> presets_;
  std::unique_ptr<CKV3ResourceCollection> grains_;
  std::unique_ptr<CKV3ResourceCollection> sizePresets_;
  std::unique_ptr<CTextList> menuList_;
  CKV3UIBaseObject* menuPane_ = nullptr;
  uint32_t menuListId_ = 0;
  std::unique_ptr<CKV3CanvasPreset> currentPreset_;
  gCArray<uint32_t> disabled_;
};
