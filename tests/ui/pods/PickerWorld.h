#pragma once
// The corner pop-ups' test world: the pods' world with the program's packed resources (trees,
// images, texts, the swatch menu), the image codecs, a font resource 100200 made from DejaVu
// Sans, and an engine that keeps a colour state, a metallic value and a tool size and echoes
// every colour it is sent, as the real engine does, back to the pop-up under test.
#include <memory>
#include <string>

#include "PodWorld.h"
#include "engine/backbone/core/ColourState.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/data/CKV3MenuManager.h"

namespace pickertest {

class PickerEngine : public podtest::PodEngine {
 public:
  PickerEngine() {
    state.first.SetRGB(0.2f, 0.4f, 0.8f);
    state.second.SetRGB(1.0f, 1.0f, 1.0f);
  }
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    switch (id) {
      case 0xFF001173u:  // the colour state
        *Param<ColourState>(b) = state;
        return 0;
      case 0xFF001174u: {  // a new current colour
        sent.push_back(*Param<CColourValue>(b));
        if (answer != 0) return answer;
        state.first = sent.back();
        Echo();
        return 0;
      }
      case 0xFF001175u: {  // red, green, blue
        const float* rgb = Param<float>(b);
        rgbSent.push_back({rgb[0], rgb[1], rgb[2]});
        if (answer != 0) return answer;
        state.first.SetRGB(rgb[0], rgb[1], rgb[2]);
        Echo();
        return 0;
      }
      case 0xFF001176u: {
        float* hls = Param<float>(b);
        hls[0] = state.first.hue;
        hls[1] = state.first.lightness;
        hls[2] = state.first.saturation;
        return 0;
      }
      case 0xFF001178u:
        *Param<uint32_t>(b) = PackColour(state.first);
        return 0;
      case 0xFF00107Au:
        if (flag == 0) {
          *Param<float>(b) = state.metallic;
        } else {
          metallicSent.push_back(*Param<float>(b));
          state.metallic = metallicSent.back();
        }
        return 0;
      default:
        return podtest::PodEngine::HandleMessage(id, a, b, flag);
    }
  }
  // The engine's change notice, as the UI manager passes it to the pop-up.
  void Echo() {
    if (listener != nullptr)
      (void)listener->HandleMessage(0xFF001172u, 0, reinterpret_cast<uintptr_t>(&state.first), 1);
  }
  ColourState state;
  std::vector<CColourValue> sent;
  std::vector<std::vector<float>> rgbSent;
  std::vector<float> metallicSent;
  int64_t answer = 0;
  gCCmdTarget* listener = nullptr;
};

// The program's packed resource file and string table from the build's Resources folder, made
// the application's with the given pools. False, with the reason, when either cannot be read.
inline ::testing::AssertionResult UsePackedResources(gCFile& file, ResourceIndex& index,
                                                     gCStringTable& strings, CResourcePool* pools) {
  const auto open = [](gCFile& f, const char* name) {
    gCString path;
    if (path.AssignUtf8((std::string(testpaths::kBuiltResources) + name).c_str()) != 0)
      return false;
    const gCFRef ref(path);
    return f.OpenExisting(&ref, FileAccessMode::kRead) == 0;
  };
  if (!open(file, "/system.brf"))
    return ::testing::AssertionFailure() << "packed resources missing";
  if (LoadResourceIndex(&index, &file) != 0)
    return ::testing::AssertionFailure() << "the resource index cannot be read";
  gCFile stringFile;
  if (!open(stringFile, "/system.bsf") || strings.Load(&stringFile, 1) != 0)
    return ::testing::AssertionFailure() << "the packed strings cannot be read";
  AppResourceSet set;
  set.systemFile = &file;
  set.systemIndex = &index;
  set.pools = pools;
  set.strings = &strings;
  SetAppResources(&set);
  return ::testing::AssertionSuccess();
}

// The UI host with the picker mode the UI manager keeps.
class PickerHost : public podtest::PodHostFake {
 public:
  uint32_t GetPickerMode(PickerModeSlot) const override { return mode; }
  void SetPickerMode(PickerModeSlot, uint32_t value) override { mode = value; }
  // What the commands' parameter blocks held when they came.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    if (id == 0xB2DFA1B3u && parameters != nullptr)
      autoTraceParameter = *static_cast<uint32_t*>(parameters);
    if (id == 0xB2DFA199u && parameters != nullptr) {
      const auto* prompt = static_cast<CKV3StringPromptSetup*>(parameters);
      promptText = std::u16string(prompt->defaultText.Text());
      promptAt = prompt->position;
      promptTextId = prompt->promptTextId;
    }
    return PodHostFake::HandleCommand(id, parameters, sender);
  }
  uint32_t mode = 2;
  uint32_t autoTraceParameter = 0xFFFFFFFFu;
  std::u16string promptText;
  IPoint promptAt{};
  uint32_t promptTextId = 0;
};

class PickerWorld : public podtest::PodWorld {
 protected:
  void SetUp() override {
    PodWorld::SetUp();
    SetEngineCommandTarget(&engine_);
    SetUiHost(&ui_);
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_TRUE(UsePackedResources(file_, index_, strings_, pools_));
    root_->SetBackgroundColour(0xFF262C38u);
    root_->SetReady();
    container_->SetVisible(1, 0);
    menus_ = std::make_unique<CKV3MenuManager>();
    GetUiDataManagers().SetMenus(menus_.get());
  }
  void TearDown() override {
    GetUiDataManagers().Clear();
    menus_.reset();
    PodWorld::TearDown();
    (void)file_.Close();  // read only
  }
  // The dial's font, pooled as the resources would hold it.
  void PoolMetallicFont() {
    auto* font = new gCFont();
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(font->OpenFile(gCString(std::u16string(file.begin(), file.end()).c_str()), 0), 0u);
    font->SetId(100200);
    (void)font->Name().Assign(u"Dial Face");
    ASSERT_EQ(pools_[5].Add(font), 0u);
  }
  // Presses at a window point and runs `during` on every tick of the held wait (tick number
  // from the press); it returns false to release the button there.
  void HoldAt(IPoint window, const std::function<bool(int)>& during,
              const std::function<void()>& press = nullptr) {
    backend_.InjectPointerMove(window.x, window.y);
    Drain();
    const int start = app_->ticks;
    bool down = true;
    app_->onTick = [&, start](int tick) {
      if (!down) return;
      if (!during(tick - start)) {
        backend_.InjectButton(plat::vk::LButton, false);
        down = false;
      }
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    if (press) {
      press();
    } else {
      CWidget* handledBy = nullptr;
      IPoint local = window;
      root_->WindowToLocal(local);
      (void)root_->HandleLeftButtonDown(handledBy, local);
    }
    if (down) backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    app_->onTick = nullptr;
  }
  // Moves the held pointer to a window point.
  void MoveTo(IPoint window) {
    backend_.InjectPointerMove(window.x, window.y);
    Drain();
  }
  // A point of a widget in window coordinates.
  static IPoint InWindow(CWidget* widget, IPoint local) {
    widget->LocalToWindow(local);
    return local;
  }

  gCFile file_;
  ResourceIndex index_;
  PickerEngine engine_;
  PickerHost ui_;
  std::unique_ptr<CKV3MenuManager> menus_;
};

}  // namespace pickertest
