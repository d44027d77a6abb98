#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientEngine.h"
#include "framework/core/gCArray.h"

class gCStream;
class gCFPath;

// The engine's keeper of gradients: the current gradient the fill tool paints with, the stored
// list kept in the settings file, the list a painting file brought, and the gradient library.
// It is the engine's gradients member.
class CGradientManager : public EngineGradients {
 public:
  using CKVGradientPoint = KVGradientPoint;
  using CKVAlphaPoint = KVAlphaPoint;

  static constexpr uint32_t kMaxListCount = 100000;

  explicit CGradientManager(GradientEngine& engine);
  ~CGradientManager() override;
  CGradientManager(const CGradientManager&) = delete;
  CGradientManager& operator=(const CGradientManager&) = delete;

  // Makes the gradient library over the gradient folders. Without one the manager works on and
  // saves no library state.
  gCStatus InitCollection();
  gCStatus SetUpLibrary() override { return InitCollection(); }

  // 0xFF001106 (b: the settings stream) and 0xFF00117F (b: a slot holding a gradient pointer;
  // set with the flag, the current gradient's address stored into it without). 0 for any other.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Record 0xFF004380 of the stored list; nothing when the list is empty.
  gCStatus WriteGradientList(gCStream* stream);
  // Record 0xFF004383 of the current gradient.
  gCStatus WriteCurrentGradient(gCStream* stream);
  // A 0xFF004380 payload of `size` bytes into the stored list (`stored` non-zero) or the
  // painting list. kStatusInvalidFile for a damaged list; the stream is left after the payload.
  gCStatus ReadGradientList(gCStream* stream, int64_t size, uint32_t stored);
  // A 0xFF004383 payload into the current gradient; the caller announces the change.
  gCStatus ReadCurrentGradient(gCStream* stream, int64_t size);

  // The current gradient becomes a copy of `gradient`, is announced from `sender` and, while a
  // script is recorded, recorded.
  gCStatus SetCurrentGradient(const CGradientDef& gradient);
  // Announces the current gradient (0xFF00117E) with `sender` as the first parameter.
  void AnnounceCurrentGradient(uint64_t sender);
  // The current gradient's colour at a position with the engine's colours.
  void GetCurrentColourAt(float out[4], float position, uint32_t reverse);

  // Photoshop gradient files: with a null path the open dialog of the gradient location asks
  // for one (cancelling gives kStatusOk). With a null `into`, a successful read with gradients
  // replaces the stored list and makes the first gradient current. Failures are reported.
  gCStatus ImportPhotoshopGradients(const gCFPath* path, gCArray<CGradientDef>* into);

  CGradientDef& GetCurrentGradient() { return current_; }
  gCArray<CGradientDef>& GetPaintingList() { return paintingList_; }
  gCArray<CGradientDef>& GetStoredList() { return storedList_; }
  GradientLibrary* GetLibrary() { return library_.get(); }
  GradientEngine& Engine() { return engine_; }

 private:
  GradientEngine& engine_;
  CGradientDef current_;
  gCArray<CGradientDef> paintingList_;
  gCArray<CGradientDef> storedList_;
  std::unique_ptr<GradientLibrary> library_;
};

// Gradient lists take the count a record announces: new gradients come empty, removed ones
// go. kStatusNoMemory with the list unchanged.
gCStatus ResizeGradientList(gCArray<CGradientDef>* list, int32_t count);
