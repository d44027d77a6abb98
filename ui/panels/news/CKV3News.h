#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Button;
class CKV2Control;
class CKV3NewsBundle;
class CKV3ScrollBar;
class CWidget;

// The update check's pane: opening it starts the check through the engine and shows a bouncing
// busy indicator; the result shows whether a newer version exists, the installed version and
// the server's news as a scrolling list of coloured lines, each of which may open a web page or
// run a program command. Closing it cancels a check still running. Modal, destroyed once closed.
class CKV3News : public CKV3Pane {
 public:
  CKV3News();
  ~CKV3News() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  gCStatus ShowNews(uint32_t showResult, const CKV3NewsBundle* bundle, uint32_t redraw);
  gCStatus ShowUpdateStatus(const CKV3NewsBundle* bundle);
  gCStatus BuildNewsList(const CKV3NewsBundle* bundle);
  void ClearNews();
  void ArrangeLines();
  CKV2Control* FindDownloadButton() const;
  void ShowServerMessage(uint32_t textId);
  static gCStatus ParseColour(const gCString& text, uint32_t& colour);
  // The busy indicator's heartbeat: one step along its row every 250 ms at most.
  static gCStatus StepBusyIndicator(void* pane, CWidget* indicator);
  // The version line: text 128136, then the version and the build type of entry 100.
  static gCString BuildVersionLine();

  // ---- State read by tests ----
  int32_t GetNewsShown() const { return newsShown_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  const gCArray<CKV2Button*>& LinkButtons() const { return linkButtons_; }
  const gCArray<CWidget*>& LineWidgets() const { return lineWidgets_; }
  const gCArray<gCString>& Links() const { return links_; }
  CWidget* GetNewsList() const { return newsList_; }
  CWidget* GetNewsViewport() const { return newsViewport_; }
  CKV3ScrollBar* GetScrollBar() const { return scrollBar_.get(); }
  CWidget* FindWidget(uint32_t id) const;

 private:
  // The line's link, by its 1-based number in user data 0, and then its command.
  void OnLineClicked(CWidget* text);
  void OpenAddress(uint32_t addressId);
  void ForgetWidgets();

  gCArray<CKV2Control*> controls_;
  gCArray<CKV2Button*> linkButtons_;
  gCArray<CWidget*> lineWidgets_;
  gCArray<gCString> links_;
  int32_t newsShown_ = -1;
  CWidget* newsList_ = nullptr;
  CWidget* newsViewport_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> scrollBar_;
  CWidget* busyIndicator_ = nullptr;
};
