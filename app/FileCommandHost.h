#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CDWXBackbone;
class gCStream;
struct PaperSettings;

// What the UI manager's file and image commands need of objects that are not theirs: the
// script recorder, the notice of commands refused while recording, and the canvas preset
// manager's paper. The application's answers come from the engine and, as each lands, the
// prompts, the recorder's image records and the canvas preset manager; tests give recording
// ones.
class FileCommandHost {
 public:
  virtual ~FileCommandHost() = default;

  // The script manager's state: 1 while a script is recorded, 2 while recording is paused.
  virtual uint32_t GetScriptState() = 0;
  // Tells the user that the command titled `title` cannot run while a script is recorded.
  virtual void ShowNotWhileRecording(const gCString& title) = 0;

  // The recorder's records of the image commands, written while a script is recorded.
  virtual gCStatus RecordImportLayer(int32_t layer, gCStream* stream, const gCString& name) = 0;
  virtual gCStatus RecordExportLayer(int32_t layer, const gCString& path, uint32_t channels) = 0;
  virtual gCStatus RecordLoadTraceImage(gCStream* stream) = 0;

  // The current canvas preset's paper with its paper image attached; false without a canvas
  // preset manager or a current preset.
  virtual bool GetCanvasPresetPaper(PaperSettings* out) = 0;
  // The canvas preset manager's paper grain read from the stream; 0 without a manager.
  virtual uint32_t LoadGrainFromStream(gCStream* stream) = 0;
};

// The answers of what the program has now: the engine's script state, the notice as the error
// box with the command's title, no image records yet, and the canvas preset manager's paper and
// grain when it has been made.
std::unique_ptr<FileCommandHost> MakeAppFileCommandHost(CDWXBackbone* engine);
