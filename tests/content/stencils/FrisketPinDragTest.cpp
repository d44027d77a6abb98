// Dragging a stencil's pin with the button held: the pin follows the pointer (one axis with
// Shift), the engine hears once that the stencil changes, and the release sets the pin point.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

namespace pindragtest {

// The button is down for as many ticks as the pointer path is long; each tick moves the pointer
// to the path's next point.
class DragApp : public CApp {
 public:
  // Follows from the path alone: a path of two points keeps the button down for two ticks, and an
  // empty one means it is already up.
  uint32_t IsPrimaryDown() override { return step < path.size() ? 1u : 0u; }
  uint32_t IsShiftDown() override { return shift ? 1u : 0u; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  // The pointer moves and the step advances before onTick runs, so a callback that sees step 2
  // runs with the second point in place.
  gCStatus TickOnce() override {
    if (step < path.size()) pointer = path[step++];
    if (onTick) onTick();
    return kStatusOk;
  }
  std::vector<IPoint> path;
  size_t step = 0;
  // The press starts here, and the expected moves are differences from this point.
  IPoint pointer{200, 200};
  bool shift = false;
  std::function<void()> onTick;
};

class PinDragTest : public ::testing::Test {
 protected:
  // Also called by a test for each of its rows, so it builds everything anew, including the host
  // with its noted messages.
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<DragApp>();
    host_ = FakeStencilHost();
    host_.origin = {40.0f, 30.0f};
    stencil_ = std::make_unique<CFrisketWidget>();
    stencil_->SetManager(&host_);
    // PinOffsetAt has this location written into its arithmetic; change both together.
    stencil_->SetLocation({12.0f, -8.0f});
    pin_ = std::make_unique<CImWidget>();
    ASSERT_EQ(pin_->SetSize(10, 50, 0), kStatusOk);
    ASSERT_EQ(pin_->SetPosition(100, 100, 0), kStatusOk);
    stencil_->SetPinWidget(pin_.get());
  }
  // Unhooks the pin before either widget is destroyed. The stencil may already be gone, because
  // one test deletes it, and a second call finds nothing left to do.
  void TearDown() override {
    if (stencil_) stencil_->SetPinWidget(nullptr);
    stencil_.reset();
    pin_.reset();
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  // Presses at (5, 5) inside the pin and returns after the whole drag, since DragPin keeps running
  // until the button is up. The pin must be named as the widget that handled it.
  gCStatus Press() {
    CWidget* handledBy = nullptr;
    const gCStatus status =
        CFrisketWidget::DragPin(stencil_.get(), pin_.get(), handledBy, IPoint{5, 5});
    EXPECT_EQ(handledBy, pin_.get());
    return status;
  }
  // Where the pin's tip lands on the canvas, from the canvas centre and the location.
  FPoint PinOffsetAt(IPoint pinPosition) {
    // The tip sits at (4, 44) in the 10 x 50 pin. Its canvas point less half the canvas and less
    // the location (12, -8) is the pin offset, hence the - 12 and + 8.
    const FPoint canvas = host_.ViewToCanvas(
        {static_cast<float>(pinPosition.x + 4), static_cast<float>(pinPosition.y + 44)});
    return {canvas.x - host_.canvasSize.x / 2.0f - 12.0f,
            canvas.y - host_.canvasSize.y / 2.0f + 8.0f};
  }
  // Counts the notices that the stencil is about to change; a drag should send one at most,
  // however many ticks it lasts.
  size_t Announced() const {
    return static_cast<size_t>(
        std::count(host_.messages.begin(), host_.messages.end(), kMsgFrisketBeforeChange));
  }

  plat::HeadlessBackend backend_;
  std::unique_ptr<DragApp> app_;
  FakeStencilHost host_;
  std::unique_ptr<CFrisketWidget> stencil_;
  std::unique_ptr<CImWidget> pin_;
};

TEST_F(PinDragTest, ThePinFollowsThePointerAndItsTipBecomesThePinPoint) {
  struct Row {
    const char* name;
    bool shift;
    std::vector<IPoint> path;
    IPoint pinAt;
    size_t announced;
  };
  // From the start at (200, 200), a last point of (230, 215) moves the pin by (30, 15) to (130,
  // 115). With Shift, (30, 10) keeps only the 30 across and (5, 40) only the 40 down. A pointer
  // that stays put announces nothing.
  const Row rows[] = {
      {"free", false, {{210, 205}, {230, 215}}, {130, 115}, 1},
      {"shift keeps the larger move", true, {{230, 210}}, {130, 100}, 1},
      {"shift, mostly down", true, {{205, 240}}, {100, 140}, 1},
      {"no move", false, {{200, 200}, {200, 200}}, {100, 100}, 0},
  };
  for (const Row& row : rows) {
    SetUp();
    app_->path = row.path;
    app_->shift = row.shift;
    std::vector<bool> modalTop;
    // Looks at the modal stack on every tick, because it is back to normal by the time Press
    // returns.
    app_->onTick = [&] {
      modalTop.push_back(ModalWidgets().Count() > 0 &&
                         ModalWidgets()[ModalWidgets().Count() - 1] == pin_.get());
    };
    const int32_t modalBefore = ModalWidgets().Count();
    EXPECT_EQ(Press(), kStatusOk) << row.name;
    EXPECT_EQ(pin_->GetPosition(), row.pinAt) << row.name;
    EXPECT_EQ(stencil_->GetPinOffset(), PinOffsetAt(row.pinAt)) << row.name;
    EXPECT_EQ(Announced(), row.announced) << row.name;
    // The pin alone took input while held, and the modal stack is as it was after.
    EXPECT_TRUE(std::all_of(modalTop.begin(), modalTop.end(), [](bool b) { return b; }))
        << row.name;
    EXPECT_EQ(ModalWidgets().Count(), modalBefore) << row.name;
    EXPECT_EQ(pin_->GetOpacity(), 255u) << row.name;
    EXPECT_TRUE(host_.recorded.empty()) << row.name;
    TearDown();
  }
}

TEST_F(PinDragTest, ARecordedDragIsWrittenAsTheStencilsTransform) {
  // State 1 turns recording on; in the test above the host keeps its default state and nothing is
  // recorded. The one entry comes from the drag as a whole, not from its ticks.
  host_.recorderState = 1;
  app_->path = {{220, 200}};
  ASSERT_EQ(Press(), kStatusOk);
  ASSERT_EQ(host_.recorded.size(), 1u);
  EXPECT_EQ(host_.recorded[0], stencil_.get());
}

TEST_F(PinDragTest, AStencilDeletedDuringTheDragIsNotTouchedAgain) {
  app_->path = {{210, 200}, {220, 200}, {230, 200}};
  app_->onTick = [&] {
    // Deletes the stencil in the second tick, in the middle of DragPin's loop. The pin is unhooked
    // first and stays alive, so the drag can still finish, report success and take the pin off the
    // modal stack.
    if (app_->step == 2) {
      stencil_->SetPinWidget(nullptr);
      stencil_.reset();
    }
  };
  EXPECT_EQ(Press(), kStatusOk);
  EXPECT_EQ(stencil_, nullptr);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

TEST_F(PinDragTest, APressOnAnotherWidgetIsNotAPinDrag) {
  CImWidget other;
  CWidget* handledBy = nullptr;
  // The widget is not the stencil's pin, so DragPin returns at once: nobody is named as handler
  // and no tick runs.
  EXPECT_EQ(CFrisketWidget::DragPin(stencil_.get(), &other, handledBy, IPoint{}), kStatusOk);
  EXPECT_EQ(handledBy, nullptr);
  EXPECT_EQ(app_->step, 0u);
}

}  // namespace pindragtest

}  // namespace
