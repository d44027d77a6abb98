#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

class CKV2Control;
class CKV3PreferencesPane;
class CKV3ScrollBar;
class CKV4Slider;
class gCString;
class CWidget;

// One collapsible page of the preferences panel: a frame with a title bar that opens and
// closes it, the page's own widget tree below it and the controls the page makes on that
// tree. A page reads the current values into its controls at every opening of the panel and
// gives them to the system only when the user presses OK. The controls tell the page of their
// events; the page answers through the virtual operations. Main thread only.
// Folder paths as the pages compare them: A to Z folded, nothing else.
bool SamePrefsPath(const gCString& a, const gCString& b);

class CKV3PreferenceEntry : public gCCmdTarget {
 public:
  explicit CKV3PreferenceEntry(uint32_t pageId);
  ~CKV3PreferenceEntry() override;
  CKV3PreferenceEntry(const CKV3PreferenceEntry&) = delete;
  CKV3PreferenceEntry& operator=(const CKV3PreferenceEntry&) = delete;

  // Makes the frame and the page and adds them, collapsed, to the list. 6 for a page without
  // an id or a missing argument; 24 when a tree or a control cannot be made (nothing is added).
  gCStatus Create(CWidget* list, CKV3PreferencesPane* pane);
  // Shows only the title (1) or the whole page; with `relayout` the panel stacks its pages
  // again from this one and, when it opened, brings it into view.
  gCStatus SetCollapsed(uint32_t collapsed, uint32_t relayout);
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  CKV2Control* FindControl(uint32_t id) const;
  // The tint on every control, then on the page's own lists.
  void ApplyColour(uint32_t colour);

  // ---- What each page gives a body; the base does nothing and answers 0 ----
  virtual gCStatus BuildControls() { return 0; }
  virtual gCStatus LoadValues() { return 0; }
  virtual gCStatus ApplyValues() { return 0; }
  // 2: handled, answer 0; 3: handled, answer 2; other non-zero: the answer.
  virtual int64_t OnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  virtual int64_t OnControlPressed(CKV2Control* control, uint64_t data);
  // 2 ends the click; 0 lets the title bar toggle the page.
  virtual int64_t OnControlClicked(CKV2Control* control);
  virtual int64_t OnControlChanged(CKV2Control* control, IPoint point);
  virtual gCStatus SetListColour(uint32_t colour);

  uint32_t GetPageId() const { return pageId_; }
  CWidget* GetFrame() const { return frame_; }
  CWidget* GetPageWidget() const { return pageWidget_; }
  CKV3PreferencesPane* GetPane() const { return pane_; }
  uint32_t IsCollapsed() const { return collapsed_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 protected:
  // Attaches a new control to the page's widget of that id and takes it over; null, with the
  // control deleted, when the widget is missing or the control fails.
  CKV2Control* AttachControl(CKV2Control* control, uint32_t id, uint32_t argument);
  // A toggle on the widget of that id, labelled with the text of the id.
  CKV2Control* AttachToggle(uint32_t id);
  // A slider on the widget of that id with its label text and shown range, shown as whole
  // numbers when `whole` is set. A percentage carries its unit; any other value `units`, or none
  // when it is empty.
  CKV4Slider* AttachSlider(uint32_t id, const gCString& label, uint32_t percent, float low,
                           float high, uint32_t whole, const gCString& units = gCString());
  // The scroll bar of a page's own list on the bar widget, not kept in `controls`; null when
  // it cannot be made or attached.
  CKV3ScrollBar* MakeListScrollBar(CWidget* bar, CWidget* view, CWidget* content);
  // Takes an attached control over; false (and the control deleted) when it cannot be kept.
  bool AdoptControl(CKV2Control* control);
  // A toggle's or slider's value through the value message.
  float ReadControl(uint32_t id) const;
  void WriteControl(uint32_t id, float value) const;
  // The query and set forms of an engine or interface property, through a u32.
  bool QueryUI(uint32_t message, uint32_t* value);
  bool QueryEngine(uint32_t message, uint32_t* value);
  void SetUI(uint32_t message, uint32_t value);
  void SetEngine(uint32_t message, uint32_t value);
  void RedrawPage() const;

 private:
  uint32_t pageId_;
  CWidget* frame_ = nullptr;
  CWidget* pageWidget_ = nullptr;
  CKV3PreferencesPane* pane_ = nullptr;
  uint32_t collapsed_ = 0;
  gCArray<CKV2Control*> controls_;
};
