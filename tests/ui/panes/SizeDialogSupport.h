/*
 * Plays the engine and the UI host for a size dialog, so a test can choose their answers and read
 * what was sent. SetUp installs both; the dialog's engine messages then land in HandleMessage,
 * where reads fill the caller's storage and changes are copied into a list. The host likewise
 * collects errors and notices. Tests set the public fields before the step they affect and read
 * the lists after it.
 */
#pragma once
// The painting size dialogs' world: the dialogs' world with an engine that keeps a painting's
// information, draws a thumbnail and records every size, resolution and unit it is asked for,
// and a UI host that names the two size commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"

namespace sizedialogtest {

// What the engine heard, with copies of the values behind the pointers.
struct EngineHeard {
  uint32_t id;
  CanvasResizeRequest request;
  float resolution = 0.0f;
  uint32_t unit = 0;
};

class PaintingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    EngineHeard h{id, {}};
    switch (id) {
      case 0xFF000005u:
        // Hands out the address of the member itself, so later edits to info show through it.
        // Without info the answer is still 0 and the caller's pointer stays as it was.
        if (b != 0 && hasInfo) *reinterpret_cast<CProjectInfo**>(b) = &info;
        return 0;
      case 0xFF001055u:
        if (b != 0) {
          auto* image = reinterpret_cast<CImage*>(b);
          thumbnails.push_back({image->GetWidth(), image->GetHeight()});
          auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
          // The stride is in bytes and pixels take four, so rows are stepped in pixels. At width 5
          // columns 0 and 1 get the first colour and 2 to 4 the second.
          const int64_t stride = image->GetStride() / 4;
          for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x)
              p[y * stride + x] = x < image->GetWidth() / 2 ? 0xFFC04030u : 0xFF3050C0u;
        }
        return 0;
      case 0xFF00107Cu:
        // Copied now, because the pointer is the sender's; it must not be null.
        h.request = *reinterpret_cast<CanvasResizeRequest*>(b);
        break;
      case 0xFF00107Du:
        h.resolution = *reinterpret_cast<float*>(b);
        break;
      case 0xFF00107Eu:
        h.unit = *reinterpret_cast<uint32_t*>(b);
        break;
      default:
        // These messages return here and never enter heard, so Ids lists just the three change
        // messages.
        if (onOther) return onOther(id, b);
        return 0;
    }
    heard.push_back(h);
    // A refused message has already been recorded. The default refuse of 0 matches none of the ids
    // that get this far.
    return id == refuse ? static_cast<int64_t>(static_cast<uint32_t>(refusal)) : 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> out;
    for (const EngineHeard& h : heard) out.push_back(h.id);
    return out;
  }
  bool hasInfo = true;
  CProjectInfo info{300, 200, gCString(u"p"), gCString(), nullptr};
  std::vector<EngineHeard> heard;
  std::vector<IPoint> thumbnails;
  uint32_t refuse = 0;
  gCStatus refusal = 0;
  std::function<int64_t(uint32_t, uint64_t)> onOther;
};

class SizeHost : public dialogtest::DialogHost {
 public:
  gCString GetCommandText(uint32_t id) override {
    if (id == 0xB2DFA0A6u) return scaleText;
    if (id == 0xB2DFA0A7u) return canvasText;
    if (id == 0xB2DFA042u) return gCString(u"File New");
    return gCString();
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, text.Text()});
  }
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    // The hook runs before the base handler, whose answer is the one returned.
    if (onCommand) onCommand(id, parameters);
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  gCStatus ShowNotWhileRecording(const gCString& title) override {
    unavailable.push_back(title.Text());
    return kStatusOk;
  }
  gCString scaleText{u"Painting Size.."};
  gCString canvasText{u"Canvas Size.."};
  std::vector<std::pair<gCStatus, std::u16string>> errors;
  std::vector<std::u16string> unavailable;
  std::function<void(uint32_t, void*)> onCommand;
};

class SizeDialogWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&sizeHost_);
    SetEngineCommandTarget(&painting_);
    // Animations and drags wait on the clock: every tick is 20 ms.
    app_->onTick = [this](int) { Advance(20); };
  }
  void TearDown() override {
    // The tick hook captures this fixture, so it goes before the base is torn down.
    app_->onTick = nullptr;
    DialogWorld::TearDown();
  }

  PaintingEngine painting_;
  SizeHost sizeHost_;
};

}  // namespace sizedialogtest
