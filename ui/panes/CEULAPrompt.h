#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CWidget;
class gCStream;

inline constexpr uint32_t kLicencePaneId = 151800u;
inline constexpr uint32_t kLicenceTitleLine = 151804u;
inline constexpr uint32_t kLicenceTextArea = 151805u;
inline constexpr uint32_t kLicenceParagraph = 151807u;
inline constexpr uint32_t kLicenceDecline = 151810u;
inline constexpr uint32_t kLicenceAccept = 151811u;
inline constexpr uint32_t kLicenceScrollBar = 151815u;
inline constexpr char16_t kLicenceFileName[] = u"eula.txt";

// The licence text: its title line and paragraphs from the language's "eula.txt" in a
// scrolling list, with a button that accepts it and one that does not. Accepting lets the
// program go on; declining (or Escape) quits it without writing its settings.
class CEULAPrompt : public CKV3Pane {
 public:
  CEULAPrompt();
  ~CEULAPrompt() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;

  // 0 with the path of the licence text, 2 when there is none.
  static gCStatus FindLicenceText(gCFRef* out);
  // The UTF-16 lines of the text, each trimmed of blanks, tabs and line ends; lines of one
  // character or none are left out. The first is the title.
  static gCStatus ReadLicenceLines(gCStream* stream, gCArray<gCString>* lines);

  uint64_t GetResult() const { return result_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  // The paragraphs' widgets in the scrolled content, top to bottom.
  CWidget* GetContent() const { return content_; }

 private:
  static gCStatus OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  void AddButtons(CWidget* tree);
  void AddParagraphs(CWidget* tree, const gCArray<gCString>& lines);
  void QuitAfterClosing();

  gCArray<CKV2Control*> controls_;
  uint64_t result_ = 0;
  CWidget* content_ = nullptr;
};
