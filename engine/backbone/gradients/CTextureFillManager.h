#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/gradients/GradientEngine.h"
#include "engine/tools/base/TextureFillDef.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "framework/image/ops/CGaussianPyramid.h"

class CToolBase;
class gCStream;

// A new, empty file in the temporary folder for a texture's bytes, named by the engine and
// created exclusively (mode 0600, never through a link): a name that is taken is replaced by the
// next. kStatusOpenFailed when no file can be made.
gCStatus CreateTextureCacheFile(GradientEngine& engine, gCFRef* out);

// The fill tool's current texture, its pyramid for scaled sampling, and its record
// (0xFF004480) in settings and painting files. It is the engine's texture fill member.
class CTextureFillManager : public EngineTextureFill {
 public:
  explicit CTextureFillManager(GradientEngine& engine);
  ~CTextureFillManager() override;
  CTextureFillManager(const CTextureFillManager&) = delete;
  CTextureFillManager& operator=(const CTextureFillManager&) = delete;

  // 0xFF001106 (b: the settings stream) writes the record. 0xFF001182 without the flag stores
  // the texture's address into the pointer b points to; with the flag takes over the
  // TextureFillDef b points to (which is left empty) from the sender a. kStatusBadParameter
  // without b; 0 for any other message.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Replaces the def's image and cache file by the encoded image file that the stream holds
  // from its position; a null stream only clears them. The decoder's failure leaves an empty
  // image while the cache file keeps the bytes.
  gCStatus SetTexture(TextureFillDef* def, gCStream* stream);
  // A 0xFF004480 payload of `size` bytes. kStatusReadWrite when the stream holds fewer; the
  // texture's decode failure; the stream is left after the payload.
  gCStatus ReadTexture(TextureFillDef* def, gCStream* stream, int64_t size);
  gCStatus WriteRecord(const TextureFillDef& def, gCStream* stream);
  // The record's payload after its first tag (0xFF004481), which the caller writes.
  gCStatus WriteTextureData(const TextureFillDef& def, gCStream* stream);
  static void Release(TextureFillDef* def) { def->Release(); }
  // Releases the def, then takes the source's name, image and cache file.
  static gCStatus Assign(TextureFillDef* def, TextureFillDef* source);

  // The current texture from a record payload, its pyramid rebuilt; kStatusOk when both are.
  // A record that fails leaves no pyramid.
  gCStatus ReadCurrentTexture(gCStream* stream, int64_t size);
  // Takes over `def` as the current texture: the pyramid is rebuilt when the image changed, the
  // change is announced from `sender` and, while a script is recorded, recorded.
  gCStatus TakeTexture(TextureFillDef* def, uint64_t sender);

  TextureFillDef& GetTexture() { return texture_; }
  CGaussianPyramid& GetPyramid() { return pyramid_; }

 private:
  GradientEngine& engine_;
  TextureFillDef texture_;
  CGaussianPyramid pyramid_;
};
