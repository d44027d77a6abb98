/*
 * Tells listeners how far a long operation has got, through the installed host or else the
 * application object. With a host, the constructor also enters the modal state and shows a busy
 * cursor, which the destructor undoes. The step methods turn their counts into a fraction for
 * SetFraction, which decides by elapsed time what is broadcast. A stored fraction of -1 marks the
 * report cancelled and makes later calls return early.
 */
#include "framework/shell/gCProgress.h"

#include <cmath>

#include "framework/shell/CAppBase.h"

namespace {

gCProgressHost* gProgressHost = nullptr;

// The hourglass.
constexpr uint32_t kBusyCursorShape = 2;
constexpr double kFractionScale = 16777215.0;
constexpr double kLargestScaled = 9007199254740992.0;  // 2^53

}  // namespace

void SetProgressHost(gCProgressHost* host) { gProgressHost = host; }

gCProgressHost* GetProgressHost() { return gProgressHost; }

gCProgress::gCProgress(uint32_t totalSteps, const gCString& title, uint32_t mode, bool cancellable)
    : mode_(mode), total_(totalSteps), cancellable_(cancellable) {
  timer_.Start();
  if (gCProgressHost* host = gProgressHost) {
    host->EnterModal();
    savedCursorShape_ = host->GetCursorShape();
    host->SetCursorShape(kBusyCursorShape);
  }
  (void)title_.Assign(title);  // the title stays empty
  if (Broadcast(kProgressBegan, 0) != 0) fraction_ = kCancelled;
}

gCProgress::~gCProgress() {
  Broadcast(kProgressEnded, 0);
  if (gCProgressHost* host = gProgressHost) {
    host->SetCursorShape(savedCursorShape_);
    host->LeaveModal();
  }
}

uint32_t gCProgress::Broadcast(uint32_t id, uint64_t value) {
  if (mode_ == kSilent) return 0;
  const uint64_t self = reinterpret_cast<uintptr_t>(this);
  if (gProgressHost) return gProgressHost->Broadcast(id, self, value);
  CAppBase* app = GetApp();
  return app ? app->BroadcastMessage(id, self, value) : 0;
}

gCStatus gCProgress::SetFraction(float fraction) {
  if (fraction_ == kCancelled) return kStatusCancelled;
  // Counts from construction until the first fraction broadcast and from the latest one after
  // that, because the timer restarts there.
  const uint32_t elapsed = timer_.ElapsedMilliseconds();
  if (displayPending_ && elapsed >= showDelay_) {
    displayPending_ = 0;
    if (const uint32_t answer = Broadcast(kProgressShow, 0)) {
      fraction_ = kCancelled;
      return answer;
    }
  }
  // A finished operation ignores later reports.
  if (fraction_ >= 1.0f) {
    fraction_ = 1.0f;
    return 0;
  }
  fraction_ = fraction;
  if (!displayPending_ && elapsed > interval_) {
    // Nonsense fractions still give a value the broadcast can carry.
    double scaled = std::isfinite(fraction) ? std::round(fraction * kFractionScale) : 0.0;
    // Keeps the conversion to a 64-bit integer defined for huge fractions. Within range, 0.5
    // scales to 8388607.5 and is sent as 8388608.
    scaled = std::fmax(-kLargestScaled, std::fmin(kLargestScaled, scaled));
    const uint32_t answer =
        Broadcast(kProgressFraction, static_cast<uint64_t>(static_cast<int64_t>(scaled)));
    timer_.Start();
    // The answer reaches the caller without marking the report cancelled, so the next call reports
    // again.
    if (answer) return answer;
  }
  return 0;
}

gCStatus gCProgress::ReportSteps() {
  return SetFraction(total_ ? static_cast<float>(current_) / static_cast<float>(total_) : 0.0f);
}

gCStatus gCProgress::SetStepOf(uint32_t step, uint32_t total) {
  if (total != kKeepTotal) total_ = total;
  current_ = step;
  return ReportSteps();
}

gCStatus gCProgress::SetStep(uint32_t increment) {
  current_ += increment;
  return ReportSteps();
}
