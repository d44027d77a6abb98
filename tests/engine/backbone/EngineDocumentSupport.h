#pragma once
// A headless engine with a painting of 96 x 64, its folders in a fresh temporary folder and an
// engine host whose dialogs and data folder the test sets; helpers to paint, read cells and
// compare files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "UndoTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "support/ScopedEnvironment.h"

namespace wire57test {

inline std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

inline gCString PathOf(const CProjectInfo& info) {
  gCString path;
  info.GetPathText(&path);
  return path;
}

inline CProjectInfo Request(const gCString& path, const char16_t* name) {
  CProjectInfo request;
  request.name = gCString(name);
  request.file = gCFRef(path);
  return request;
}

inline std::vector<char> FileBytes(const gCString& path) {
  std::ifstream in(Utf8(path), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const gCString& path, const std::vector<char>& bytes) {
  std::ofstream out(Utf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The interface's side as the document asks it: the save dialog (cancelled, counted), the
// per-user data folder (none until set) and the language folder's name.
class DocumentHost final : public EngineHost {
 public:
  gCStatus ShowFileDialog(uint32_t, uint32_t mode, gCFRef* out, const gCString&) override {
    if (mode == 0) ++saveDialogs;
    if (dialogPath.IsEmpty()) return kStatusHandled;
    *out = gCFRef(dialogPath);
    return kStatusOk;
  }
  gCStatus GetUserDataFolder(gCFolderRef* out) override {
    if (dataFolder.IsEmpty()) return kStatusCreateFailed;
    (void)out->SetPath(dataFolder);  // always kStatusOk
    return kStatusOk;
  }
  gCString GetLanguageName() override { return language; }

  int32_t saveDialogs = 0;
  gCString dialogPath;
  gCString dataFolder;
  gCString language;
};

// An update client that keeps the requests it was asked to fetch.
class WatchingUpdateClient final : public EngineUpdateClient {
 public:
  uint32_t GetMode() override { return mode; }
  gCStatus StartUpdateCheck(const gCString& request) override {
    requests.push_back(Utf8(request));
    return answer;
  }
  uint32_t mode = 0;
  gCStatus answer = kStatusOk;
  std::vector<std::string> requests;
};

class EngineDocumentTest : public backbonetest::BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    InstallImageCodecs();
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    HeadlessMessageBoxes().Clear();
    SetEngineHost(&docHost);
    gCFolderRef scratch;
    (void)scratch.SetPath(PathIn("").Concat(gCString(u"scratch/")));  // always kStatusOk
    engine->SetScratchFolder(scratch);
    StartEngine();
    CProjectInfo painting(96, 64, gCString(u"p"), gCString(), nullptr);
    ASSERT_EQ(Send(engine_msg::kNewPainting, backbonetest::Ptr(&painting)), 0);
    log.clear();
  }
  void TearDown() override {
    BackboneStand::TearDown();
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
  }

  // A name in the test's own folder.
  gCString PathIn(const char* name) const {
    gCString path;
    (void)path.AssignUtf8((temp_.Path() + "/" + name).c_str());  // short: cannot fail
    return path;
  }

  CCanvas* Canvas() { return engine->GetCanvas(); }
  CLayer* Layer(int32_t index) {
    return dynamic_cast<CLayer*>(Canvas()->GetLayerManager().GetLayer(index));
  }

  void Paint(int32_t layerIndex, const IRect& rect, uint32_t colour, uint16_t amount) {
    CLayer* layer = Layer(layerIndex);
    ASSERT_NE(layer, nullptr);
    const PaintCell cell = undotest::Cell(colour, amount, 0x40, 3);
    CPaintCellNav nav(&layer->Cells(), &rect);
    nav.Fill(&cell);
  }

  // Each layer's size and every cell, in list order.
  std::vector<std::vector<uint64_t>> AllCells() {
    std::vector<std::vector<uint64_t>> out;
    CLayerManager& layers = Canvas()->GetLayerManager();
    for (int32_t i = 0; i < layers.GetLayerCount(); ++i) {
      CLayer* layer = Layer(i);
      if (layer == nullptr) continue;
      std::vector<uint64_t> cells{static_cast<uint64_t>(layer->GetWidth()),
                                  static_cast<uint64_t>(layer->GetHeight())};
      CPaintCellMap& map = layer->Cells();
      CPaintCellNav resident(&map, nullptr);
      for (int32_t y = 0; y < layer->GetHeight(); ++y)
        for (int32_t x = 0; x < layer->GetWidth(); ++x) {
          const PaintCell* cell = map.PeekCell(x, y);
          cells.push_back(cell ? PaintCellBits(*cell) : 0);
        }
      out.push_back(std::move(cells));
    }
    return out;
  }

  DocumentHost docHost;

 private:
  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
};

}  // namespace wire57test
