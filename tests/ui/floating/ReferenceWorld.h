#pragma once
// The reference panes' world: the controls' world over the program's packed trees and strings,
// an engine that records what it hears and answers the tool and canvas queries, a reference
// host that records the transforms, and pictures and picture files made here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/ReferenceHost.h"
#include "ui/panes/PickerPackedWorld.h"

namespace refworld {

class RefEngine : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t a;
    uint64_t b;
    float rgb[3];
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    Heard h{id, a, b, {0, 0, 0}};
    if (id == reference_messages::kSetColour && b != 0)
      for (int i = 0; i < 3; ++i) h.rgb[i] = reinterpret_cast<const float*>(b)[i];
    if (id == reference_messages::kToolId && b != 0) *reinterpret_cast<int32_t*>(b) = toolId;
    heard.push_back(h);
    if (id == reference_messages::kTracingImage) return tracingAnswer;
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Heard& h : heard) n += h.id == id ? 1 : 0;
    return n;
  }
  std::vector<Heard> heard;
  int32_t toolId = 4100;
  int64_t tracingAnswer = 0;
};

class RefHost : public ReferenceHost {
 public:
  int32_t GetWorkbenchSide() override { return side; }
  void AddToToolbox(uint32_t id) override { toolbox.push_back(id); }
  int32_t IndexOf(const CKV2Reference*) override { return 0; }
  bool IsRecording() override { return recording; }
  void RecordReferenceImageXForm(const ReferenceXForm& xform) override { xforms.push_back(xform); }
  int32_t side = -1;
  bool recording = true;
  std::vector<uint32_t> toolbox;
  std::vector<ReferenceXForm> xforms;
};

// The UI host of the controls' world, also keeping the errors shown and the cursor updates.
class RefUiHost : public controltest::RecordingUiHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { errors.push_back(code); }
  void UpdateCursor() override { ++cursorUpdates; }
  // As the program's host, a closed pane is deleted; one left alive would keep its window and
  // its place among the live panes into the next test.
  gCStatus ReleasePane(CKV3UIBaseObject* pane) override {
    released.push_back(pane);
    return kStatusOk;
  }
  void DeleteReleased() {
    for (CKV3UIBaseObject* pane : released) delete pane;
    released.clear();
  }
  std::vector<CKV3UIBaseObject*> released;
  std::vector<gCStatus> errors;
  int cursorUpdates = 0;
};

// A picture whose red channel is its column, green its row, and alpha 0 in its top-left 8 x 8.
inline std::unique_ptr<CImage> MakePicture(int32_t w, int32_t h) {
  auto image = std::make_unique<CImage>(w, h);
  CImNav nav(image.get());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t alpha = x < 8 && y < 8 ? 0u : 0xFFu;
      nav.Row(y)[x] = alpha << 24 | static_cast<uint32_t>(x & 0xFF) << 16 |
                      static_cast<uint32_t>(y & 0xFF) << 8 | 0x40u;
    }
  return image;
}

// The picture as a PNG file in memory, rewound.
inline std::unique_ptr<gCMemFile> PictureFile(int32_t w, int32_t h) {
  auto picture = MakePicture(w, h);
  auto file = std::make_unique<gCMemFile>();
  EXPECT_EQ(SaveImageAs(file.get(), picture.get(), gCString(u"PNG"), DefaultImageSaveParams),
            kStatusOk);
  EXPECT_EQ(file->Rewind(), kStatusOk);
  return file;
}

// A picture file of that size loaded by the manager as the stream command hands it; the new
// pane, or null when none was made.
inline CKV2Reference* LoadThroughManager(CKV3ReferenceManager& manager, int32_t w, int32_t h) {
  auto file = PictureFile(w, h);
  EXPECT_EQ(manager.HandleMessage(reference_manager_messages::kFromStream, 0,
                                  reinterpret_cast<uint64_t>(file.get()), 1),
            0);
  return manager.Count() > 0 ? manager.At(manager.Count() - 1) : nullptr;
}

// The colour panes' packed world: its reviewed-picture comparison and window serve here too.
class ReferenceWorld : public pickerworld::PackedPickers {
 protected:
  void SetUp() override {
    PackedPickers::SetUp();
    // Each new pane's tilt comes from rand: the same draws in every test, whatever the order.
    std::srand(1);
    SetUiHost(&ui_);
    SetEngineCommandTarget(&engine_);
    SetReferenceHost(&refHost_);
  }
  void TearDown() override {
    panes_.clear();
    ui_.DeleteReleased();
    SetReferenceHost(nullptr);
    SetEngineCommandTarget(nullptr);
    PackedPickers::TearDown();
  }
  // A pane made and opened on a picture file of that size.
  CKV2Reference* OpenFromFile(int32_t w, int32_t h, const char16_t* name = u"sketch.png") {
    auto pane = std::make_unique<CKV2Reference>(gCString(name));
    EXPECT_EQ(pane->Create(&owner_, nullptr, 0), kStatusOk);
    auto file = PictureFile(w, h);
    const gCStatus s = pane->Open(0, 0, reinterpret_cast<uint64_t>(file.get()), nullptr);
    EXPECT_EQ(s, kStatusOk);
    panes_.push_back(std::move(pane));
    return panes_.back().get();
  }
  RefUiHost ui_;
  RefEngine engine_;
  RefHost refHost_;
  std::vector<std::unique_ptr<CKV2Reference>> panes_;
};

}  // namespace refworld
