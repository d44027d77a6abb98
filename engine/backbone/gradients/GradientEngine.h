#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/gCStatus.h"

class gCFRef;
class gCFolderRef;
class gCStream;
class gCString;
struct TextureFillDef;

// The gradient library as the interface's resource collections keep it: a library of gradient
// files under the program's folder and the user's, whose state goes into the settings file.
class GradientLibrary {
 public:
  virtual ~GradientLibrary() = default;
  // Binds the library to its folders with the file test that picks its items, rescans them and
  // reads the saved state of `stateRecord`. kStatusOk, kStatusBadParameter or
  // kStatusCreateFailed.
  virtual gCStatus Init(const gCFolderRef& folder, const gCFolderRef& defaultFolder,
                        bool (*isItem)(gCStream*), uint32_t stateRecord) = 0;
  virtual gCStatus Save(gCStream* stream) = 0;
};

// What the gradient and fill-texture managers ask of the engine and the interface above them:
// the engine's colours and its message target, the gradient file location, the interface's
// resource collections, the script recorder and temporary names. The engine object answers
// for its managers; tests pass fakes. There is no default: a manager is made with one.
class GradientEngine {
 public:
  virtual ~GradientEngine() = default;

  // The engine's first and second colour, which points may follow.
  virtual GradientColours GetColours() = 0;
  // Sends a notification to the engine (flag 1, so it goes on to the interface and the script
  // recorder).
  virtual int64_t ForwardToEngine(uint32_t id, uint64_t a, uint64_t b) = 0;

  // The folder of a file location and its default folder (made when missing and `create`).
  virtual gCStatus GetLocationFolder(uint32_t location, gCFolderRef* out) = 0;
  virtual gCStatus GetDefaultFolder(uint32_t location, gCFolderRef* out, uint32_t create) = 0;
  // The open-file dialog of a location: kStatusOk with the chosen file, kStatusHandled when
  // cancelled.
  virtual gCStatus ShowOpenDialog(uint32_t location, gCFRef* out) = 0;
  // A new, unbound resource collection; null when it cannot be made.
  virtual std::unique_ptr<GradientLibrary> MakeLibrary() = 0;

  // Non-zero while a script is being recorded (the script manager's state 1).
  virtual uint32_t IsScriptRecording() = 0;
  virtual gCStatus RecordCurrentGradient(const CGradientDef& gradient) = 0;
  // The "CurrentFillTexture" command, with the texture as PNG data.
  virtual gCStatus RecordCurrentFillTexture(const TextureFillDef& texture) = 0;

  // A name in the temporary folder that no file has yet: the prefix, "_", six letters and
  // ".tmp". Only a name: the caller creates the file exclusively.
  virtual gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) = 0;
};
