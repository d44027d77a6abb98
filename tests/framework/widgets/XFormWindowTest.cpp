// A transform widget in window mode: the content of a backdrop whose window follows it.
#include <gtest/gtest.h>

#include <string>

#include "BackdropTestSupport.h"
#include "XFormTestSupport.h"

namespace widgettest {
namespace {

class XFormWindow : public BackdropWindowTest {
 protected:
  // A 100 x 60 pane shown about (200, 150) of the window, then in window mode.
  CXFormWidget* MakePane() {
    root_->SetReady();
    auto* widget = new CXFormWidget();
    widget->SetVisible(1, 0);
    EXPECT_EQ(root_->AddChild(widget, 0), 0u);
    EXPECT_EQ(widget->GetContainer().SetSize(100, 60, 0), 0u);
    AddColoured(widget, {0, 0, 100, 60}, 0xFF3366CCu);
    EXPECT_EQ(widget->SetCentre({200.0f, 150.0f}, 0, 0), 0u);
    EXPECT_EQ(widget->SetWindowMode(1, 0), 0u);
    return widget;
  }
  IRect Client() {
    IRect r;
    window_->GetClientRect(r);
    return r;
  }
  // One pan event of a gesture that only pans.
  void Pan(CXFormWidget* widget, float dx, float dy, uint32_t leaving) {
    CWidget* handledBy = nullptr;
    const GestureRecord record{1.0f, 0.0f, dx, dy};
    EXPECT_EQ(widget->OnHover(handledBy, {}, &record, leaving), 0u);
  }

  AnnouncementLog log_;
};

TEST_F(XFormWindow, TheWindowTakesThePendingBounds) {
  const IRect client = Client();
  CXFormWidget* widget = MakePane();
  // The container's corners (-51, -31) and (51, 31) about the centre on the screen, with the
  // margins; the centre is kept relative to the bounds.
  const IRect expected{client.left + 148, client.top + 118, client.left + 253, client.top + 183};
  EXPECT_EQ(widget->GetPendingWindowBounds(), expected);
  EXPECT_EQ(widget->GetCentre(), (FPoint{52.0f, 32.0f}));
  EXPECT_EQ(widget->GetPosition(), (IPoint{0, 0}));
  // Until the window gets there, the pending bounds are where the centre is measured from.
  ASSERT_EQ(widget->ApplyTransform(0), 0u);
  EXPECT_EQ(widget->GetPendingWindowBounds(), expected);
  ASSERT_EQ(widget->ApplyPlacement(0), 0u);
  EXPECT_EQ(Client(), expected);
  EXPECT_EQ(root_->GetWidth(), 105);
  EXPECT_EQ(root_->GetHeight(), 65);
  EXPECT_TRUE(RectIsEmpty(widget->GetPendingWindowBounds()));
  const std::vector<uint32_t> image = Image(*root_);
  EXPECT_EQ(image[static_cast<size_t>(32) * 105 + 52], 0xFF3366CCu);
  // Moved by its centre, the widget asks again; an update hands the bounds to the window.
  ASSERT_EQ(widget->MoveCentreBy({-40.0f, 10.0f}, 1, 0), 0u);
  const IRect moved{expected.left - 40, expected.top + 10, expected.right - 40,
                    expected.bottom + 10};
  EXPECT_EQ(widget->GetPendingWindowBounds(), moved);
  widget->Update();
  EXPECT_EQ(Client(), moved);
  EXPECT_TRUE(RectIsEmpty(widget->GetPendingWindowBounds()));
  // Showing and hiding the widget shows and hides its window.
  widget->SetVisible(0, 0);
  EXPECT_FALSE(backend_.IsVisible(window_->GetHandle()));
  widget->SetVisible(1, 0);
  EXPECT_TRUE(backend_.IsVisible(window_->GetHandle()));
}

TEST_F(XFormWindow, PlacementOnTheScreenTakesTheReferenceOfItsKind) {
  // A second monitor to the right of the primary one, each with a panel.
  backend_.SetMonitors(
      {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}}});
  CXFormWidget* widget = MakePane();
  const struct {
    uint32_t kind;
    float x, y;
    uint32_t farEdge;
    IRect bounds;
  } cases[] = {
      {1, 10.0f, 10.0f, 0, {0, 0, 105, 65}},            // the primary work area; pushed inside
      {2, 10.0f, 10.0f, 0, {1920, 0, 2025, 65}},        // the first monitor that is not the primary
      {0, 2000.0f, 500.0f, 0, {1948, 468, 2053, 533}},  // the monitor under the point
      {3, 10.0f, 10.0f, 1, {1815, 975, 1920, 1040}},    // the main window's; from the far edges
  };
  for (const auto& c : cases) {
    WidgetLayout rules;
    rules.x = c.x;
    rules.y = c.y;
    rules.xFromRight = rules.yFromBottom = c.farEdge;
    EXPECT_EQ(widget->SetPlacement(rules, c.kind, 0), 0u);
    EXPECT_EQ(widget->GetPendingWindowBounds(), c.bounds) << "kind " << c.kind;
    ASSERT_EQ(widget->ApplyPlacement(0), 0u);
    EXPECT_EQ(Client(), c.bounds) << "kind " << c.kind;
  }
}

TEST_F(XFormWindow, APanMovesTheWindowWithinTheWorkArea) {
  CXFormWidget* widget = MakePane();
  ASSERT_EQ(widget->ApplyPlacement(0), 0u);
  widget->SetGestureParts(1, 0, 0);
  const IRect start = Client();
  Pan(widget, 0.0f, 0.0f, 0);
  Pan(widget, 30.4f, -20.0f, 1);
  EXPECT_EQ(Client(),
            (IRect{start.left + 30, start.top - 20, start.right + 30, start.bottom - 20}));
  Pan(widget, 5000.0f, -20.0f, 1);
  EXPECT_EQ(Client().right, 1920) << "the default screen's work area";
  EXPECT_EQ(Client().top, start.top - 20);
}

TEST_F(XFormWindow, WhereTheSystemPlacesWindowsAPanMovesNothingAndSaysSoOnce) {
  CXFormWidget* widget = MakePane();
  ASSERT_EQ(widget->ApplyPlacement(0), 0u);
  widget->SetGestureParts(1, 0, 0);
  backend_.SetCanPlaceWindows(false);
  const IRect start = Client();
  testing::internal::CaptureStderr();
  Pan(widget, 0.0f, 0.0f, 0);
  Pan(widget, 30.0f, 10.0f, 1);
  Pan(widget, 60.0f, 20.0f, 1);
  const std::string said = testing::internal::GetCapturedStderr();
  backend_.SetCanPlaceWindows(true);
  EXPECT_EQ(Client(), start);
  // Once in the process: an earlier test may have been the one told.
  size_t lines = 0;
  for (size_t at = said.find("places the program's windows"); at != std::string::npos;
       at = said.find("places the program's windows", at + 1)) {
    ++lines;
  }
  EXPECT_LE(lines, 1u) << said;
}

}  // namespace
}  // namespace widgettest
