/*
 * Prepares what lighting a surface needs: a list of lights, a light map and scratch images for the
 * bands. Each light stores its vectors already normalised, so they are worked out once. SetUp
 * installs the default lights and then attaches the shared map, which is borrowed, while the
 * scratch objects are owned and freed by the destructor. Scratch images are kept while they are
 * large enough.
 */
#include "engine/layers/render/CKV3Renderer.h"

#include <cmath>
#include <new>

#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImage.h"

namespace {

// Normalised in double, so both builds store the same floats.
FVector3 Normalised(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // A zero or NaN length gives the default vector instead of a division by zero.
  if (!(length > 0.0)) return {};
  return {static_cast<float>(x / length), static_cast<float>(y / length),
          static_cast<float>(z / length)};
}

}  // namespace

CKV3Renderer::Light::Light() : Light(0x80FFFFFFu, {-50.0f, 50.0f, 50.0f}, 32, 128) {}

CKV3Renderer::Light::Light(uint32_t colourIn, FVector3 towards, uint32_t exponentIn,
                           uint32_t strengthTimes4)
    : colour(colourIn),
      direction(Normalised(towards.x, towards.y, towards.z)),
      exponentInt(exponentIn),
      strengthInt(strengthTimes4),
      exponent(static_cast<float>(exponentIn)),
      strength(static_cast<float>(strengthTimes4) / 4.0f) {
  // Halfway between the light and a viewer along +z; adding 1 is right only because direction
  // already has unit length.
  halfVector = Normalised(direction.x, direction.y, static_cast<double>(direction.z) + 1.0);
}

gCStatus CKV3Renderer::AddLight(const Light& light) { return lights_.Add(light); }

gCStatus CKV3Renderer::InstallDefaultLights() {
  (void)lights_.RemoveAll();  // always kStatusOk
  gCStatus status = lights_.Add(Light(0xFFFFFFFFu, {-50.0f, 50.0f, 65.0f}, 208, 144));
  if (status == kStatusOk) status = lights_.Add(Light(0xB0FFFFFFu, {40.0f, 0.0f, 20.0f}, 255, 88));
  // All or nothing: a failed second add also removes the first light.
  if (status != kStatusOk) (void)lights_.RemoveAll();  // always kStatusOk
  return status;
}

CKV3Renderer::CKV3Renderer() = default;

CKV3Renderer::~CKV3Renderer() {
  DropLightMap();
  for (BandScratch* scratch : scratch_) delete scratch;
}

void CKV3Renderer::DropLightMap() {
  // A borrowed map is only forgotten, never deleted.
  if (lightMapOwned_) delete lightMap_;
  lightMap_ = nullptr;
}

void CKV3Renderer::SetLightMap(CImage8* map) {
  DropLightMap();
  lightMap_ = map;
  lightMapOwned_ = 0;
}

gCStatus CKV3Renderer::SetUp() {
  const gCStatus status = InstallDefaultLights();
  if (status != kStatusOk) return status;
  // Shared with the application's pool; a missing resource leaves lighting without metal.
  SetLightMap(CImage8::Get(kLightMapImageId, nullptr, nullptr));
  return kStatusOk;
}

gCStatus CKV3Renderer::BandScratch::Grow(CImage& image, int32_t width, int32_t rows) {
  // A larger image is reused as it is, so callers must not take its size as the size asked for.
  if (image.IsAllocated() && image.GetWidth() >= width && image.GetHeight() >= rows)
    return kStatusOk;
  // Create, not Resize: a resize to the size it already claims would make nothing.
  return image.Create(width, rows);
}

gCStatus CKV3Renderer::GrowScratch(int32_t count) {
  // Reserving first means that a new object cannot be lost by a failing Add. After a failure,
  // those already added stay in the list for the destructor.
  if (scratch_.Reserve(count) != kStatusOk) return kStatusNoMemory;
  while (scratch_.Count() < count) {
    auto* scratch = new (std::nothrow) BandScratch();
    if (!scratch) return kStatusNoMemory;
    (void)scratch_.Add(scratch);  // cannot fail after the reserve
  }
  return kStatusOk;
}
