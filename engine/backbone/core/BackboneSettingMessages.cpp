// The setting rows of the dispatcher: recent files, the painting's resolution and units,
// canvas lighting, the scratch folder and backup generations.
#include <cmath>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/gCFPath.h"

using namespace engine_msg;

namespace {

constexpr int32_t kMostRecentFiles = 100;
constexpr uint32_t kMostBackupGenerations = 26;

// Both empty, or equal with the letters A to Z taken alike whatever their case.
bool SamePath(const gCString& x, const gCString& y) {
  // Unequal lengths settle it early and make the index valid for both strings in the loop.
  if (x.GetLength() != y.GetLength()) return false;
  for (int64_t i = 0; i < x.GetLength(); ++i) {
    char16_t p = x.CharAt(i);
    char16_t q = y.CharAt(i);
    // Only a to z are folded, so "C:\Art" equals "c:\ART" while é and É stay different.
    if (p >= u'a' && p <= u'z') p = static_cast<char16_t>(p - u'a' + u'A');
    if (q >= u'a' && q <= u'z') q = static_cast<char16_t>(q - u'a' + u'A');
    if (p != q) return false;
  }
  return true;
}

gCString Trimmed(const gCString& path) { return path.TrimSetCopy(gCString(u"\t \n\r")); }

// The same limits as in NewPainting. A NaN would pass through unchanged, so callers must sort it
// out first.
float Resolution(float value) {
  return value < 10.0f ? 10.0f : (value > 6000.0f ? 6000.0f : value);
}

}  // namespace

// The newest file is at index 0, so the cut takes the oldest from the end: with 12 entries and a
// maximum of 10, two are removed from index 10 on.
void CDWXBackbone::CutRecentFiles() {
  if (recentFiles_.Count() > recentMaximum_)
    recentFiles_.RemoveAt(recentMaximum_, recentFiles_.Count() - recentMaximum_);
}

// A flag of 0 reads a setting into the value at b, any other stores it. Most rows pass on even
// when they have done their work, so the chain hears of the change too.
CDWXBackbone::Row CDWXBackbone::SettingMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)a;
  const bool set = flag != 0;
  switch (id) {
    case kRecentAdd: {
      if (b == 0) return Row::PassOn();
      const gCString path = Trimmed(*Param<gCString>(b));
      // A list that cannot grow keeps what it had.
      if (recentFiles_.InsertAt(0, path) == kStatusOk) {
        // Starts at the end so that a removal does not shift entries still to be checked, and
        // stops at 1 to spare the new entry. Adding "A" to B, a gives A, B, a and then A, B.
        for (int32_t i = recentFiles_.Count() - 1; i >= 1; --i)
          if (SamePath(recentFiles_[i], path)) recentFiles_.RemoveAt(i);
      }
      // Cut after the duplicates are gone. Otherwise adding a path already in a full list would
      // push out the oldest entry for nothing.
      CutRecentFiles();
      return Row::PassOn();
    }
    case kRecentRemove: {
      if (b == 0) return Row::PassOn();
      const gCString path = Trimmed(*Param<gCString>(b));
      // Runs down to 0, unlike the loop in kRecentAdd, because here no entry is to be spared.
      for (int32_t i = recentFiles_.Count() - 1; i >= 0; --i)
        if (SamePath(recentFiles_[i], path)) recentFiles_.RemoveAt(i);
      return Row::PassOn();
    }
    case kRecentCount:
      if (!set && b != 0) *Param<int32_t>(b) = recentFiles_.Count();
      return Row::PassOn();
    case kRecentEntry: {
      if (b == 0) return Row::PassOn();
      auto* request = Param<RecentFileRequest>(b);
      // An index outside the list gives an empty path rather than an error, so a caller's old
      // index does no harm.
      if (request->index >= 0 && request->index < recentFiles_.Count())
        request->path = recentFiles_[request->index];
      else
        request->path = gCString();
      return Row::PassOn();
    }
    case kRecentMaximum:
      if (b == 0) return Row::PassOn();
      if (!set) {
        *Param<int32_t>(b) = recentMaximum_;
      } else {
        const int32_t value = *Param<int32_t>(b);
        // Held between 0 and 100: -3 becomes 0 and 250 becomes 100. A smaller maximum shortens the
        // list at once, and 0 empties it.
        recentMaximum_ = value < 0 ? 0 : (value > kMostRecentFiles ? kMostRecentFiles : value);
        CutRecentFiles();
      }
      return Row::PassOn();
    case kRecentClear:
      (void)recentFiles_.RemoveAll();  // always kStatusOk
      return Row::PassOn();
    case kResolution: {
      if (b == 0) return Row::NotHandled();
      float* value = Param<float>(b);
      if (!set) {
        *value = project_.resolution;
      } else if (!std::isnan(*value)) {
        // A NaN never gets this far, so it neither changes the resolution nor marks the painting.
        // Any other value marks it, even one equal to the old.
        MarkModified();
        project_.resolution = Resolution(*value);
      }
      return Row::PassOn();
    }
    case kUnits:
      if (b == 0) return Row::NotHandled();
      if (!set) {
        *Param<uint32_t>(b) = project_.units;
      } else {
        MarkModified();
        project_.units = *Param<uint32_t>(b);
      }
      return Row::PassOn();
    case kLighting: {
      if (renderer_ == nullptr || b == 0) return Row::PassOn();
      auto* value = Param<uint32_t>(b);
      // A live transform renders with the lighting it began with.
      if (set && renderer_->GetLiveLayerIndex() == kNoLiveTransform) {
        // Set before the render request, so that the canvas is drawn again with the new lighting.
        // An answer other than 0 from that request ends the message.
        renderer_->SetLighting(*value);
        const int64_t answer = ForwardToEngine(kRenderAgain, Self(), 0);
        if (answer != 0) return Row::Answer(answer);
      } else {
        *value = renderer_->GetLighting();
      }
      // A change refused during a live transform has by now overwritten the caller's value with
      // the lighting in force, so the caller can see that it was not taken.
      return Row::PassOn();
    }
    case kScratchFolder:
      if (b == 0) return Row::PassOn();
      if (!set) {
        gCString text;
        scratch_.GetPath(&text);
        (void)Param<gCBasePath>(b)->SetPath(text);  // a text that cannot grow keeps the old one
      } else {
        SetScratchFolder(*Param<gCBasePath>(b));
      }
      return Row::PassOn();
    case kBackupGenerations:
      if (b == 0) return Row::PassOn();
      if (!set) {
        *Param<uint32_t>(b) = backupGenerations_;
      } else {
        const uint32_t value = *Param<uint32_t>(b);
        // Has an upper limit only, as the value is unsigned: 40 becomes 26 and 0 stays 0.
        backupGenerations_ = value > kMostBackupGenerations ? kMostBackupGenerations : value;
      }
      return Row::PassOn();
    case kReservedQuery:
      return Row::Answer(kStatusNotWritten);
    default:
      return Row::NotHandled();
  }
}
