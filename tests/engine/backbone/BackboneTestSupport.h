#pragma once
// A headless stand for the engine object: the application and its backend, the engine made the
// engine command target, a recording interface target and engine host, an empty font source,
// and fake tools and members that note what they receive in one shared log.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"

class CGradientManager;
class CTextureFillManager;

namespace backbonetest {

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Who received what, in order.
struct Seen {
  std::string who;
  uint32_t id = 0;
  uint64_t a = 0;
  uint64_t b = 0;
  int32_t flag = 0;
};
using Log = std::vector<Seen>;

// A member of the chain that notes each message and answers `answer` to one id (or to all
// with id 0).
template <class Base>
class Recording : public Base {
 public:
  Recording(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    log_->push_back({name_, id, a, b, flag});
    return answerId == 0 || answerId == id ? answer : 0;
  }
  uint32_t answerId = 0;
  int64_t answer = 0;

 protected:
  Log* log_;
  std::string name_;
};

class RecordingSymmetry final : public Recording<EngineSymmetry> {
 public:
  using Recording::Recording;
  void ApplyLiveValue(float value) override { liveValues.push_back(value); }
  std::vector<float> liveValues;
};

class RecordingStickers final : public Recording<EngineStickers> {
 public:
  using Recording::Recording;
  void RefreshSheetList(CToolBase* gun) override { refreshed.push_back(gun); }
  std::vector<CToolBase*> refreshed;
};

class RecordingScript final : public Recording<EngineScriptManager> {
 public:
  using Recording::Recording;
  uint32_t GetState() override { return state; }
  gCStatus Tick() override { return tickAnswer; }
  void RecordPaintingRotate90(uint32_t direction) override {
    log_->push_back({"record turn", direction, 0, 0, 0});
  }
  uint32_t state = 0;
  gCStatus tickAnswer = kStatusOk;
};

// The interface: keeps a copy of the colour state and the float each message carried.
class RecordingUi final : public gCCmdTarget {
 public:
  explicit RecordingUi(Log* log) : log_(log) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  ColourState colours;
  float metallic = -1.0f;
  int64_t answer = 0;

 private:
  Log* log_;
};

// A tool of any id: notes its messages and deselection; Deactivate answers `refuse`.
class FakeTool final : public CToolBase {
 public:
  explicit FakeTool(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  uint32_t GetMode() override { return mode; }
  gCStatus Deactivate() override;
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  static Log* log;
  gCStatus refuse = kStatusOk;
  uint32_t mode = 0;
};

// While alive, fake tools stand in for the ids nobody registered (or for the ids given, real
// or not); afterwards only the real tools are registered again.
class FakeToolMakers {
 public:
  FakeToolMakers();
  explicit FakeToolMakers(std::initializer_list<uint32_t> ids);
  ~FakeToolMakers();
  FakeToolMakers(const FakeToolMakers&) = delete;
  FakeToolMakers& operator=(const FakeToolMakers&) = delete;
  const std::vector<uint32_t>& Faked() const { return faked_; }

 private:
  std::vector<uint32_t> faked_;
};

// An engine host that notes the messages shown to the user.
class RecordingEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString& text) override;
  std::unique_ptr<EngineStickers> MakeStickerManager() override;
  std::vector<std::pair<gCStatus, std::string>> shown;
  Log* stickerLog = nullptr;
};

// A canvas view that counts how often its whole content is invalidated.
class CountingView final : public CWidget {
 public:
  void InvalidateContent(uint32_t update) override {
    ++invalidations;
    CWidget::InvalidateContent(update);
  }
  int32_t invalidations = 0;
};

// The headless application with an engine that is the engine command target.
class BackboneStand : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh engine in place of the stand's, made the engine target.
  void Remake();
  int64_t Send(uint32_t id, uint64_t b, int32_t flag = 1, uint64_t a = 0) {
    return engine->HandleMessage(id, a, b, flag);
  }
  bool UiSaw(uint32_t id) const;
  // Initialise, with a view widget for the canvas, as the main window would give it.
  void StartEngine();
  int32_t Count(const std::string& who, uint32_t id) const;
  // The engine's own gradient and texture fill managers (a failure where fakes stand in).
  CGradientManager& Gradients();
  CTextureFillManager& Texture();

  plat::HeadlessBackend backend;
  std::unique_ptr<CApp> app;
  Log log;
  RecordingUi ui{&log};
  RecordingEngineHost host;
  SystemFontSource* fonts = nullptr;
  std::unique_ptr<CDWXBackbone> engine;
  CountingView view;
};

}  // namespace backbonetest
