#pragma once
#include <cstdint>

#include "engine/layers/detail/ChannelSpill.h"
#include "engine/layers/render/CKV3Renderer.h"

class CImNav8;

// The image resource the renderer reflects in metallic paint: a smooth 8-bit environment map,
// looked up by the surface normal. Values up to 128 darken metallic paint, higher ones brighten.
inline constexpr uint32_t kLightMapImageId = 10;

// The normal of a height field from its two height differences (curvature included); both 0
// give the flat (0, 0, -1).
FVector3 ComputeBumpNormal(double gx, double gy);
// ComputeBumpNormal of n pairs of height differences, two at a time where the processor can.
void ComputeBumpNormals(const int64_t* gx, const int64_t* gy, int32_t n, FVector3* out);

// The lit colour of one pixel: metallic paint reflects the light map, and each of the
// renderer's lights adds its diffuse and specular terms. `surface` is the shine 0..255,
// `metallic1` the metallic byte + 1 (1..256). A locked light map under 2 x 2 (or null)
// reflects nothing. Fully shiny, fully metallic paint lights `glowPixel` (the half-resolution
// glow image's pixel; null takes no sparkles). A transparent colour gives 0.
uint32_t ShadeColourWithLightMap(const CKV3Renderer& renderer, const FVector3& normal,
                                 uint32_t colour, const CImNav8* lightMap, uint32_t surface,
                                 uint32_t metallic1, uint32_t* glowPixel);

// ShadeColourWithLightMap in two steps, for a stretch of pixels without sparkles: every
// light's diffuse and specular sums of n pixels whose surface words hold the shine at bits
// 16-23 and the metallic byte at bits 0-7 (the sums take four pixels at a time where the
// processor can), then one pixel's colour lit with its sums.
void LightSums(const CKV3Renderer& renderer, const FVector3* normals, const uint32_t* words,
               int32_t n, int64_t* diffuse, int64_t* spec);
// LightSums of normals held as three arrays of their x, y and z, the same sums.
void LightSumsPlanar(const CKV3Renderer& renderer, const float* nx, const float* ny,
                     const float* nz, const uint32_t* words, int32_t n, int64_t* diffuse,
                     int64_t* spec);
// The light map's reflection of the colour's channels in 8.16 fixed point (metallic1 1..256;
// all 0 without a map to reflect).
void MetalReflection(const FVector3& normal, uint32_t colour, const CImNav8* lightMap,
                     uint32_t metallic1, int64_t out[3]);
inline uint32_t ShadeColourWithSums(const FVector3& normal, uint32_t colour,
                                    const CImNav8* lightMap, uint32_t word, int64_t diffuse,
                                    int64_t spec) {
  if ((colour >> 24) == 0) return 0;
  int64_t metal[3] = {0, 0, 0};
  // Metallic 0 reflects nothing.
  if ((word & 255u) != 0 && lightMap)
    MetalReflection(normal, colour, lightMap, (word & 255u) + 1, metal);
  return LitChannels(colour, diffuse, spec, metal);
}

// The same for stickers: the specular light becomes a whitish highlight laid over the lit
// colour, so that it also shows where the sticker is transparent.
uint32_t ShadeStickerColourWithLightMap(const CKV3Renderer& renderer, const FVector3& normal,
                                        uint32_t colour, const CImNav8* lightMap, uint32_t surface,
                                        uint32_t metallic1, uint32_t* glowPixel);

// ShadeStickerColourWithLightMap from a pixel's sums of LightSums (shine and metallic byte
// in its surface word): the same colour, for pixels that cannot sparkle (shine below 254,
// metal below 255, or no glint pixel), which take every light four at a time.
uint32_t ShadeStickerColourWithSums(const FVector3& normal, uint32_t colour,
                                    const CImNav8* lightMap, uint32_t metallic1, int64_t diffuse,
                                    int64_t spec);

// The sticker drawing's names for the two steps it takes of the renderer: the normal of a
// relief's slopes (the height step 112680 tilts it by 45 degrees) and a pixel lit by the
// renderer's lights and light map (`metal1` the metal value + 1; glints go to `glint` when the
// shine is at least 254 and the metal value 255).
inline FVector3 NormalFromGradient(double dx, double dy) { return ComputeBumpNormal(dx, dy); }
inline uint32_t ShadeStickerPixel(const CKV3Renderer& renderer, const FVector3& normal,
                                  uint32_t colour, const CImNav8* lightMap, uint32_t shine,
                                  uint32_t metal1, uint32_t* glint) {
  return ShadeStickerColourWithLightMap(renderer, normal, colour, lightMap, shine, metal1, glint);
}
