#include "framework/widgets/CWidgetWatch.h"

namespace {

// The live watches, newest first. Watches are few (one per running drag loop), so a widget's
// destructor walks the whole list.
CWidgetWatch* gWatches = nullptr;

}  // namespace

CWidgetWatch::CWidgetWatch(const CWidget* widget) : widget_(widget) {
  next_ = gWatches;
  if (next_ != nullptr) next_->prev_ = this;
  gWatches = this;
}

CWidgetWatch::~CWidgetWatch() {
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else {
    gWatches = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
}

void CWidgetWatch::WidgetGone(const CWidget* widget) {
  for (CWidgetWatch* watch = gWatches; watch != nullptr; watch = watch->next_) {
    if (watch->widget_ == widget) watch->widget_ = nullptr;
  }
}
