/*
 * Implements the world the dialog tests run in: it installs the hosts and command targets, feeds
 * input to the backdrop and compares what is drawn. Input comes in at two levels: Click hands a
 * pane the control's message directly, while PressWidget works out a window position and goes
 * through real hit testing. SetUp and TearDown mirror each other around the base fixture, which
 * must be ready first and go last.
 */
#include "DialogTestSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/gCStringTable.h"
#include "tools/respack/StringSource.h"

namespace dialogtest {

// Copies the question's fields at once, because the setup belongs to the caller. For other
// commands, or without parameters, those fields stay empty or 0. The base class still handles the
// command and gives the result.
uint32_t DialogHost::HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) {
  Command c{id, sender, {}, 0, 0, 0};
  if (id == 0xB2DFA19Du && parameters != nullptr) {
    const auto* setup = static_cast<const CKV3YesNoDialogSetup*>(parameters);
    c.question = setup->questionText.Text();
    c.titleId = setup->questionId;
    c.firstButton = setup->buttonTextIds[0];
    c.oneButton = setup->oneButton;
  }
  asked.push_back(c);
  return RecordingUiHost::HandleCommand(id, parameters, sender);
}

void DialogWorld::SetUp() {
  PackedControlResources::SetUp();
  (void)RegisterTxEdWidgetKind();  // a second registration is refused and changes nothing
  root_->SetBackgroundColour(0xFF3A4252u);
  root_->SetReady();
  // The managers get a bare pointer while states_ keeps ownership, which is why TearDown clears
  // the managers before it resets states_.
  states_ = std::make_unique<CKV3PanelStateManager>();
  GetUiDataManagers().SetPanelStates(states_.get());
  SetUiHost(&dialogHost_);
  SetUICommandTarget(&ui_);
  SetEngineCommandTarget(&engine_);
}

void DialogWorld::TearDown() {
  CBackdrop::PopCaptureTo(0);
  (void)ModalWidgets().RemoveAll();
  SetUICommandTarget(nullptr);
  SetEngineCommandTarget(nullptr);
  GetUiDataManagers().Clear();
  states_.reset();
  PackedControlResources::TearDown();
}

// Rebuilds the whole resource set, since the strings are only one part of it; the file, index and
// pools are the fixture's own, unchanged.
void DialogWorld::Strings(const std::string& source) {
  UseStrings(source);
  AppResourceSet set;
  set.systemFile = &file_;
  set.systemIndex = &index_;
  set.pools = pools_;
  set.strings = &strings_;
  SetAppResources(&set);
}

void DialogWorld::Key(uint32_t key) {
  CWidget* handledBy = nullptr;
  (void)root_->HandleKeyDown(handledBy, key);
}

// Sends one key for each UTF-16 unit, so a character outside the basic plane would arrive as two
// keys.
void DialogWorld::Type(const std::u16string& text) {
  for (char16_t c : text) Key(c);
}

int64_t DialogWorld::Click(CKV3Pane& pane, CKV2Control* control) {
  EXPECT_NE(control, nullptr);
  if (control == nullptr) return -1;
  return pane.HandleMessage(0xFF00103Cu, reinterpret_cast<uint64_t>(control), 0, 1);
}

// Returns void because the ASSERT macros need it. The press lands on the widget's middle, with
// halves rounded down: an 81 by 25 widget is pressed at (40, 12).
void DialogWorld::PressWidget(CKV3Pane& pane, CWidget* widget) {
  ASSERT_NE(widget, nullptr);
  CXFormWidget* transform = pane.GetTransformWidget();
  ASSERT_NE(transform, nullptr);
  IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
  // Up to the pane's tree, then through the transform widget's turn and scale.
  for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
    // Converting before the test for the root widget means the root's own offset is included,
    // leaving the point in the transform widget's local space.
    w->LocalToParent(p);
    if (w == pane.GetRootWidget()) break;
  }
  const FPoint q = transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
  IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
  transform->LocalToParent(at);
  // If the transform sits directly in root_, the point is already in root coordinates and needs no
  // further step.
  if (CWidget* parent = transform->GetParent(); parent != nullptr && parent != root_)
    parent->LocalToRoot(at);
  PressAt(at.x, at.y, 2);
}

// Rounds up to whole steps: Run(25) takes three and moves the clock by 30 ms.
void DialogWorld::Run(uint32_t ms) {
  for (uint32_t t = 0; t < ms; t += 10) {
    Advance(10);
    (void)root_->HandleHeartbeat();
  }
}

::testing::AssertionResult DialogWorld::Matches(const char* file, int32_t height) {
  // Everything is invalidated so that the picture shows the full window and not just what changed
  // last.
  root_->Invalidate(0);
  if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
  root_->ClearInvalidRegion();
  plat::PixelView view;
  if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
  // A window lower than the height asked for gives a shorter picture, and no row is read past its
  // end.
  height = std::min(height, view.height);
  CImage shot(kWidth, height);
  auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
  // The image's stride is in bytes, so it is divided by 4 to index 32-bit pixels; the view's
  // stride is used as pixels already.
  const int64_t stride = shot.GetStride() / 4;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < kWidth; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
  return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
}

CKV2Control* DialogWorld::Find(const gCArray<CKV2Control*>& controls, uint32_t id) {
  for (CKV2Control* control : controls)
    if (control->GetControlId() == id) return control;
  return nullptr;
}

}  // namespace dialogtest
