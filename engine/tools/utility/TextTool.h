#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCString.h"

// A face as the text-style messages carry it: its name and the style value of the engine's
// font list (-1 when none).
struct FontFaceEntry {
  gCString name;
  int64_t style = -1;
};

// The style the text tool and the text layers exchange, by pointer within the process.
struct TextToolStyle {
  uint32_t bold = 0;
  uint32_t italic = 0;
  uint32_t underline = 0;
  float size = 24.0f;
  gCString fontName;
  int64_t fontStyle = -1;
  uint32_t colour = 0xFF000000u;  // 0xAARRGGBB
  uint8_t metallic = 0;
  uint32_t alignment = 0;  // 0 left, 1 centred, 2 right
};

// The text tool paints nothing: the canvas turns its presses into text layers and carets. It
// owns the current text style, shows it as its properties, keeps it in the settings record and
// keeps it in step with the text being edited through the engine's text-style messages.
class CTextTool : public CToolBase {
 public:
  static constexpr uint32_t kPropFont = 3000000084u;
  static constexpr uint32_t kPropFontSize = 3000000085u;
  static constexpr uint32_t kPropBold = 3000000081u;
  static constexpr uint32_t kPropUnderline = 3000000082u;
  static constexpr uint32_t kPropItalic = 3000000083u;
  static constexpr uint32_t kPropAlignment = 3000000086u;
  static constexpr uint32_t kAlignmentFirstList = 50160u;
  static constexpr uint32_t kAlignmentSecondList = 50165u;
  static constexpr uint32_t kFontChoiceTexts = 50150u;
  static constexpr uint32_t kFontChoiceImages = 50155u;
  static constexpr uint32_t kFontChoiceValueBase = 0x17200000u;

  // Text-style messages to the engine; data points to the value, set or asked.
  static constexpr uint32_t kMsgStyleBold = 0xFF0010E0u;
  static constexpr uint32_t kMsgStyleUnderline = 0xFF0010E1u;
  static constexpr uint32_t kMsgStyleItalic = 0xFF0010E2u;
  static constexpr uint32_t kMsgStyleSize = 0xFF0010E3u;
  static constexpr uint32_t kMsgStyleColour = 0xFF0010E4u;
  static constexpr uint32_t kMsgStyleMetallic = 0xFF0010E5u;
  static constexpr uint32_t kMsgStyleFont = 0xFF0010E6u;
  static constexpr uint32_t kMsgStyleAlignment = 0xFF0010E7u;
  static constexpr uint32_t kMsgStyleWhole = 0xFF0010E8u;
  static constexpr uint32_t kMsgStyleAtCaret = 0xFF0010E9u;
  // The engine's metallic value and colour (in: changed; out: set).
  static constexpr uint32_t kMsgEngineMetallic = 0xFF00107Au;
  static constexpr uint32_t kMsgEngineColourChanged = 0xFF001172u;
  static constexpr uint32_t kMsgEngineSetColour = 0xFF001175u;

  // Chunks of the own block.
  static constexpr uint32_t kChunkBold = 0xFF003F01u;
  static constexpr uint32_t kChunkUnderline = 0xFF003F02u;
  static constexpr uint32_t kChunkItalic = 0xFF003F03u;
  static constexpr uint32_t kChunkSize = 0xFF003F04u;
  static constexpr uint32_t kChunkFontName = 0xFF003F05u;
  static constexpr uint32_t kChunkFiller = 0xFF003F06u;
  static constexpr uint32_t kChunkFontStyle = 0xFF003F07u;
  static constexpr uint32_t kChunkAlignment = 0xFF003F08u;

  CTextTool();
  static CToolBase* Make() { return new CTextTool(); }

  gCStatus ResetToDefaults() override;
  void SetDefaultStyle();
  // What applying a preset does for this tool: the defaults without telling anyone, then the
  // record. The record's status is returned.
  gCStatus ResetAndReadSettings(gCStream* stream, uint32_t applySize);

  float GetMinSize() override { return 2.5f; }
  float GetMaxSize() override { return 75.0f; }
  float GetDabSpacing(float size) override { return size * 0.125f + 1.6f; }
  void SetUpHead() override {}
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus InstallModifiers() override { return kStatusOk; }

  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  // The layer manager hands the style messages here while no text layer is current.
  void SetTextProperty(uint32_t message, uint64_t data) override {
    OnTextStyleMessage(message, data);
  }

  // One chunk's payload of `size` bytes at the stream's position; fields too short for their
  // type are skipped.
  virtual gCStatus ReadStyleField(gCStream* stream, uint32_t tag, uint64_t size);
  // Rebuilds the font choices (text list 50150) from the installed families.
  virtual gCStatus RefreshFontChoices();

  // A style change from the text side, taken over without echoing it back.
  void OnTextStyleMessage(uint32_t message, uint64_t data);

  const TextToolStyle& Style() const { return style_; }
  uint32_t GetStyleGuard() const { return styleGuard_; }

 private:
  bool IsQuiet() const { return styleGuard_ != 0 || IsSilentClone(); }
  // Sends a text-style message with the value, set; the engine's answer.
  int64_t SendStyle(uint32_t message, void* value);
  int64_t AskStyle(uint32_t message, void* value);
  // Sets a property through the engine as the panel would.
  void SendPropertySet(uint32_t id, float value);
  void SendEngineColour(uint32_t colour);
  void SendEngineMetallic(float value);
  // The index of the face with exactly that name in the engine's list, or -1.
  static int32_t FindFontByName(const gCString& name);

  uint32_t styleGuard_ = 0;
  TextToolStyle style_;
};
