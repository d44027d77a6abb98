#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCDictionary.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"

class ResourceIndex;
class gCStream;
struct FT_FaceRec_;

// A font resource ('font'): a whole font file kept in memory, or an installed font file, with
// the FreeType face opened on it, the size last set and the font's own kerning pairs. Fonts
// live in the application's pool 5 and are found there by name.
class gCFont : public gCResourceObject {
 public:
  // One kerning pair, in font units.
  class CKerning : public gCBaseObject {
   public:
    virtual ~CKerning() = default;
    uint32_t left = 0;
    uint32_t right = 0;
    int32_t value = 0;
  };

  gCFont();
  ~gCFont() override;
  gCFont(const gCFont&) = delete;
  gCFont& operator=(const gCFont&) = delete;

  // Reads the 'font' block's payload (u32 byte count, the font file) and opens the face on it.
  // A null file, or the application's resource file, means that file with its index. kStatusOk;
  // the block lookup's status, unreported (kStatusResourceNotFound when absent); a byte count or
  // bytes that cannot be read, or a count beyond the block, kStatusResourceRead or the stream's
  // status with "Font load size failed." or "Font failed to load from resources.";
  // kStatusNoMemory with "Not enough memory to load font"; kStatusCreateFailed with "Font failed
  // to create from loaded resources." when FreeType refuses the bytes or the face has no
  // outlines. A failed load leaves the font closed.
  virtual gCStatus LoadByName(const gCString& name, gCStream* file, ResourceIndex* index);
  virtual gCStatus LoadById(uint32_t id, gCStream* file, ResourceIndex* index);

  // Opens an installed font file (the font bytes stay empty). kStatusCreateFailed when FreeType
  // cannot open it or the face has no outlines; the font is closed first.
  gCStatus OpenFile(const gCString& path, int32_t faceIndex);

  // Drops the glyph cache, closes the face, frees the bytes and the kerning pairs and forgets
  // the size.
  void Close();

  // Sizes the face: pixels high by pixels × width scale wide, or points at 72 dots per inch.
  // The size the face has already only resets the fields; any other drops the glyph cache.
  // kStatusCreateFailed without a face, for a size or width scale that is not a positive finite
  // number (or beyond FreeType's 65535 pixels), or when FreeType refuses it.
  gCStatus SetPixelSize(uint32_t pixels, float widthScale);
  gCStatus SetCharSize(float points, float widthScale);

  // The font's own kerning of the pair, scaled to the current size and rounded to whole pixels
  // in 26.6. kStatusOk when found; kStatusFailure when absent (also with an empty table).
  gCStatus GetKerning(uint32_t left, uint32_t right, int32_t* value) const;
  // Adds a pair (no loader reads any from font files). kStatusOk; kStatusDuplicateKey for a pair
  // already present; kStatusNoMemory.
  gCStatus AddKerning(uint32_t left, uint32_t right, int32_t value);
  int32_t KerningCount() const { return kerning_.Count(); }

  FT_FaceRec_* GetFace() const { return face_; }
  int32_t GetPixelSize() const { return pixelSize_; }
  float GetCharSize() const { return charSize_; }
  float GetWidthScale() const { return widthScale_; }
  uint64_t GetByteCount() const { return bytes_.GetSize(); }

 private:
  // Takes a face FreeType opened; refuses (closing it) one without outlines.
  gCStatus AdoptFace(FT_FaceRec_* face);
  gCStatus ReadPayload(gCStream* file, uint64_t payloadEnd);

  FT_FaceRec_* face_ = nullptr;
  CMemBlockT<unsigned char> bytes_;
  int32_t pixelSize_ = -1;
  float charSize_ = -1.0f;
  float widthScale_ = 1.0f;
  gCDictionary<CKerning*> kerning_;
};
