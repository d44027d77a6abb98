#pragma once

class CWidget;

// Watches one widget across a loop that ticks the application while a button is held (a
// drag, a selection sweep): a tick may destroy the widget (its pane closes, its layer is
// deleted), and the loop must then end rather than touch freed memory. A watch is a stack
// object; the widget's destructor clears every watch on it, so no widget pays for being
// watchable. Main thread only, like the widgets.
class CWidgetWatch {
 public:
  explicit CWidgetWatch(const CWidget* widget);
  ~CWidgetWatch();
  CWidgetWatch(const CWidgetWatch&) = delete;
  CWidgetWatch& operator=(const CWidgetWatch&) = delete;

  // False once the watched widget has been destroyed (or when a null widget was watched).
  bool Alive() const { return widget_ != nullptr; }

 private:
  friend class CWidget;
  // Called by ~CWidget: every watch on `widget` stops being alive.
  static void WidgetGone(const CWidget* widget);

  const CWidget* widget_;
  CWidgetWatch* prev_ = nullptr;
  CWidgetWatch* next_ = nullptr;
};
