#include "HeadlessPainting.h"

#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"

namespace whole {

bool FlattenedPainting(const std::string& path, const std::string& scratch, Pixels* out) {
  // The reader runs in a home of its own: nothing of the program's run is touched.
  ScopedEnvVar data{"XDG_DATA_HOME", scratch + "/reader-data"};
  ScopedEnvVar config{"XDG_CONFIG_HOME", scratch + "/reader-config"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", scratch + "/reader-cache"};
  ScopedEnvVar runtime{"XDG_RUNTIME_DIR", scratch};
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  bool read = false;
  {
    CDWXApp app;
    InstallHooks();
    // The resource files are opened first, as the run function does before the start-up: the
    // renderer takes its light map from them, and without it the canvas lighting loses its
    // curvature and every paper pixel comes out a few levels darker than the program's.
    CDWXBackbone* engine =
        app.InitInstance() == kStatusOk && app.StartUp() == kStatusOk ? app.GetEngine() : nullptr;
    // A reader without the light map would flatten otherwise than the program does.
    if (engine != nullptr &&
        (engine->GetRenderer() == nullptr || engine->GetRenderer()->GetLightMap() == nullptr))
      engine = nullptr;
    CCanvas* canvas = engine != nullptr ? engine->GetCanvas() : nullptr;
    CWidget view;
    (void)view.SetSize(400, 300, 0);
    gCString name;
    CProjectInfo request;
    if (canvas != nullptr && canvas->AttachView(&view) == kStatusOk &&
        name.AssignUtf8(path.c_str()) == 0) {
      request.file = gCFRef(name);
      if (engine->HandleMessage(engine_msg::kOpenPainting, 0, reinterpret_cast<uint64_t>(&request),
                                1) == 0) {
        // What export writes for a painting on opaque paper: the canvas's display image, every
        // layer rendered over the paper.
        (void)canvas->RenderAll(kRenderAllLayers, 0, 1);
        CImage image(canvas->GetWidth(), canvas->GetHeight());
        if (image.GetPixels() != nullptr &&
            engine->HandleMessage(kMsgCopyDisplayImage, 0, reinterpret_cast<uint64_t>(&image), 0) ==
                0) {
          out->width = image.GetWidth();
          out->height = image.GetHeight();
          out->argb.clear();
          for (int32_t y = 0; y < out->height; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(image.GetPixels() + y * image.GetStride());
            out->argb.insert(out->argb.end(), row, row + out->width);
          }
          read = true;
        }
      }
    }
    app.ShutDownEngine();
  }
  plat::SetActiveBackend(nullptr);
  return read;
}

bool ReadPng(const std::string& path, Pixels* out) {
  gCString name;
  if (name.AssignUtf8(path.c_str()) != 0) return false;
  CImage image;
  if (LoadImageFromFile(gCFRef(name), &image) != kStatusOk || image.GetPixels() == nullptr)
    return false;
  out->width = image.GetWidth();
  out->height = image.GetHeight();
  out->argb.clear();
  for (int32_t y = 0; y < out->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.GetPixels() + y * image.GetStride());
    out->argb.insert(out->argb.end(), row, row + out->width);
  }
  return true;
}

}  // namespace whole
