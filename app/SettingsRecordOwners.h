#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCStatus.h"

class CDWXBackbone;
class gCCmdTarget;
class gCStream;

// The settings records whose layouts belong to the engine's side: the tools' settings, the
// stylus states, the canvas grid, the gradients and the fill texture. The UI manager frames them
// in the settings file; these owners write and read what is inside. Every reader is handed a
// stream that holds only its own record, so a short or damaged record can never consume the
// records after it. The application's owners go through the engine; tests give fakes.
class SettingsRecordOwners {
 public:
  virtual ~SettingsRecordOwners() = default;

  // One 0xFF003082 record per tool, in the engine's tool list order.
  virtual gCStatus WriteToolSettings(gCStream& out) = 0;
  // Record 0xFF004501; nothing without states.
  virtual gCStatus WriteStylusStates(gCStream& out) = 0;
  // Record 0xFF004680, only while the engine has a canvas.
  virtual gCStatus WriteGrid(gCStream& out) = 0;

  // A 0xFF003082 payload, from its tool id. kStatusKeyNotFound when no tool has that id: the
  // record is skipped.
  virtual gCStatus ReadToolSettings(uint32_t toolId, gCStream& payload) = 0;
  // A 0xFF004501 payload.
  virtual gCStatus ReadStylusStates(gCStream& payload) = 0;
  // The whole 0xFF004680 record, from its tag. kStatusOk without a canvas.
  virtual gCStatus ReadGrid(gCStream& record) = 0;
  // The payloads of 0xFF004380 (the gradient list), 0xFF004383 (the current gradient) and
  // 0xFF004480 (the fill texture), `size` bytes each.
  virtual gCStatus ReadGradientList(gCStream& payload, int64_t size) = 0;
  virtual gCStatus ReadCurrentGradient(gCStream& payload, int64_t size) = 0;
  virtual gCStatus ReadFillTexture(gCStream& payload, int64_t size) = 0;
};

// The owners through the engine: the tool list and the canvas asked by message of `sender`'s
// engine target, the stylus states, gradients and texture of `engine` (nothing of them while it
// is null).
std::unique_ptr<SettingsRecordOwners> MakeEngineSettingsOwners(gCCmdTarget& sender,
                                                               CDWXBackbone* engine);
