// The playback strip's readings of the manager: progress through the events, the wait left,
// the recorded painting size.
#include "framework/core/gCFile.h"
#include "framework/shell/CTimer.h"
#include "script/recording/CScriptManager.h"

float CScriptManager::GetPlaybackProgress() {
  if (!playbackFile_ || !playbackFile_->IsOpen()) return 0.0f;
  const int64_t at = playbackFile_->Tell();
  const int64_t length = playbackFile_->GetLength();
  const auto start = static_cast<int64_t>(context.eventsStart);
  if (at < 0 || length <= start) return 0.0f;
  const double fraction = static_cast<double>(at - start) / static_cast<double>(length - start);
  // The last bytes may be blank lines the player never reaches as an event.
  if (fraction > 0.99 && length - at >= 10) return 0.99f;
  return static_cast<float>(fraction);
}

float CScriptManager::GetRemainingWaitSeconds() {
  if (state_ != kScriptPlaying || honourWaits == 0) return 0.0f;
  const uint32_t elapsed = GetMilliseconds() - stepStampMilliseconds;
  if (elapsed >= pendingWait) return 0.0f;
  return static_cast<float>(pendingWait - elapsed) / 1000.0f;
}

void CScriptManager::GetPaintingSize(int32_t* width, int32_t* height) const {
  *width = static_cast<int32_t>(header.paintingWidth);
  *height = static_cast<int32_t>(header.paintingHeight);
}
