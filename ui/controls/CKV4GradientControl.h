#pragma once
#include <cstdint>

#include "ui/controls/CKV2Control.h"

class CGradientDef;
class CKV2Button;
class CKV3PushButton;
class gCFPath;

// The gradient setting of the tool settings pane (kind 14): a swatch showing the engine's
// current painting gradient, which opens the gradient editor, and a menu button that loads a
// gradient file, opens the editor or the library, or saves the current gradient into the
// library. It keeps no gradient: the engine owns the current one, the library its files.
class CKV4GradientControl : public CKV3Control {
 public:
  static constexpr uint32_t kSwatchId = 150241;
  static constexpr uint32_t kMenuButtonId = 150242;
  static constexpr uint32_t kMenuId = 150243;
  static constexpr uint32_t kButtonFace = 130050;
  static constexpr uint32_t kSkin24 = 130001;
  static constexpr uint32_t kSkin30 = 130003;
  static constexpr uint32_t kLoadEntry = 3000000670u;
  static constexpr uint32_t kEditEntry = 3000000672u;
  static constexpr uint32_t kLibraryEntry = 3000000673u;
  static constexpr uint32_t kAddEntry = 3000000679u;
  static constexpr uint32_t kShowEditor = 0xB2DFA1A6u;
  static constexpr uint32_t kShowLibrary = 0xB2DFA1C6u;
  static constexpr uint32_t kLibraryPane = 151010;
  static constexpr uint32_t kAddedToCategory = 0xFF001066u;
  static constexpr uint32_t kItemChosen = 0xFF001146u;
  static constexpr uint32_t kGradientsLoaded = 0xFF001180u;
  static constexpr uint32_t kCurrentGradient = 0xFF00117Fu;
  static constexpr uint32_t kExtensionText = 150154;
  static constexpr uint32_t kSaveFailed = 3000000234u;
  static constexpr uint32_t kLoadFailed = 3000000242u;

  CKV4GradientControl();
  ~CKV4GradientControl() override;

  // The status of BuildImages: 22 for a swatch neither 24 nor 30 high or a missing skin.
  gCStatus Attach(uint32_t argument) override;
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // 6 without a gradient, 24 when the swatch's image cannot be locked.
  gCStatus ShowGradient(const CGradientDef* gradient, uint32_t direction);

  CKV3PushButton* GetMenuButton() const { return menuButton_; }
  CKV2Button* GetSwatchButton() const { return swatchButton_; }

 private:
  void ShowMenu();
  void AskForLibraryPlace();
  void SaveCurrentGradient(const gCFPath& path);
  void LoadGradientFile(const gCFPath& path);

  CKV3PushButton* menuButton_ = nullptr;  // owned
  CKV2Button* swatchButton_ = nullptr;    // owned
};
