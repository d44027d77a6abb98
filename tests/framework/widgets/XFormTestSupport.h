#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"

namespace widgettest {

// The UI target as a transform widget's announcements reach it; it can refuse either kind.
class AnnouncementLog : public gCCmdTarget {
 public:
  struct Seen {
    uint32_t id;
    float value;
    // The rotation the widget held while it announced.
    float storedRotation;
  };

  AnnouncementLog() { SetUICommandTarget(this); }
  ~AnnouncementLog() override { SetUICommandTarget(nullptr); }
  AnnouncementLog(const AnnouncementLog&) = delete;
  AnnouncementLog& operator=(const AnnouncementLog&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    const auto* widget = reinterpret_cast<const CXFormWidget*>(static_cast<uintptr_t>(a));
    seen.push_back({id, *reinterpret_cast<const float*>(static_cast<uintptr_t>(b)),
                    widget != nullptr ? widget->GetRotation() : 0.0f});
    return id == kXFormScaleMessage ? refuseScale : refuseRotation;
  }

  std::vector<Seen> seen;
  int64_t refuseScale = 0;
  int64_t refuseRotation = 0;
};

// A visible transform widget in the parent whose container is w x h, shown with its centre at
// `centre` (scale 1, rotation 0).
inline CXFormWidget* AddXForm(CWidget* parent, int32_t w, int32_t h, FPoint centre) {
  auto* widget = new CXFormWidget();
  widget->SetVisible(1, 0);
  if (parent != nullptr) {
    EXPECT_EQ(parent->AddChild(widget, 0), 0u);
  }
  EXPECT_EQ(widget->GetContainer().SetSize(w, h, 0), 0u);
  EXPECT_EQ(widget->SetCentre(centre, 1, 0), 0u);
  return widget;
}

// A coloured child of the container, at x, y of w x h.
inline CCoWidget* AddColoured(CXFormWidget* owner, IRect at, uint32_t colour) {
  auto* child = Add<CCoWidget>(&owner->GetContainer(), at.left, at.top, at.right - at.left,
                               at.bottom - at.top);
  EXPECT_EQ(child->SetColour(colour, 0), 0u);
  return child;
}

inline uint32_t PixelOf(CImage* image, int32_t x, int32_t y) {
  CImNav nav(image);
  return nav.IsLocked() ? nav.Row(y)[x] : 0xDEADBEEFu;
}

}  // namespace widgettest
