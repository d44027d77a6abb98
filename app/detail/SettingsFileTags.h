#pragma once
#include <cstdint>

// The records of the settings file that the UI manager itself writes and reads, and the engine
// messages it reads their values with.
namespace settings_tag {

inline constexpr uint32_t kInterfaceSounds = 0xFF003013u;
inline constexpr uint32_t kTransitions = 0xFF003094u;
inline constexpr uint32_t kPressureBias = 0xFF00301Fu;
inline constexpr uint32_t kPointerSampling = 0xFF0030A0u;
inline constexpr uint32_t kStylusInput = 0xFF004080u;
inline constexpr uint32_t kPenInput = 0xFF004081u;
inline constexpr uint32_t kWintabInput = 0xFF004083u;
inline constexpr uint32_t kNewPaintingUnit = 0xFF003403u;
inline constexpr uint32_t kAccentColour = 0xFF003F81u;
inline constexpr uint32_t kPickerMode = 0xFF003F85u;
inline constexpr uint32_t kExchangedValue = 0xFF003F8Au;
inline constexpr uint32_t kStylePage = 0xFF003F8Bu;
inline constexpr uint32_t kWorkspaceColour = 0xFF0030A1u;
inline constexpr uint32_t kWheelScrolling = 0xFF003F91u;
inline constexpr uint32_t kPrecisePickerMode = 0xFF003F92u;
inline constexpr uint32_t kSwatchDisplayMode = 0xFF003F93u;
inline constexpr uint32_t kWindowState = 0xFF003022u;
inline constexpr uint32_t kWindowMaximised = 0xFF003021u;
inline constexpr uint32_t kWindowOrigin = 0xFF003F87u;
inline constexpr uint32_t kWindowSize = 0xFF003F86u;
inline constexpr uint32_t kCurrentTool = 0xFF003004u;
inline constexpr uint32_t kToolSettings = 0xFF003082u;
inline constexpr uint32_t kCurrentColour = 0xFF00301Bu;
inline constexpr uint32_t kMetallic = 0xFF00308Eu;
inline constexpr uint32_t kFirstColourHls = 0xFF004240u;
inline constexpr uint32_t kSecondColourHls = 0xFF004241u;
inline constexpr uint32_t kRecentMaximum = 0xFF003900u;
inline constexpr uint32_t kRecentFile = 0xFF003901u;
inline constexpr uint32_t kToolTipDelay = 0xFF003F90u;
inline constexpr uint32_t kRealBlending = 0xFF004000u;
inline constexpr uint32_t kSnapMoves = 0xFF004600u;
inline constexpr uint32_t kExportQuality = 0xFF003F95u;
inline constexpr uint32_t kWorkerThreads = 0xFF004200u;
inline constexpr uint32_t kScratchFolder = 0xFF004201u;
inline constexpr uint32_t kBackupGenerations = 0xFF004202u;
// The megabytes a playing script's values may hold together (ScriptMemory; 0 for the default).
inline constexpr uint32_t kScriptMemoryBudget = 0xFF004203u;
inline constexpr uint32_t kKeptValue = 0xFF003EA6u;
inline constexpr uint32_t kLicenceAccepted = 0xFF003EA8u;
inline constexpr uint32_t kStylusStates = 0xFF004501u;
inline constexpr uint32_t kStylusSwitch = 0xFF004503u;
inline constexpr uint32_t kGrid = 0xFF004680u;
inline constexpr uint32_t kGradientList = 0xFF004380u;
inline constexpr uint32_t kCurrentGradient = 0xFF004383u;
inline constexpr uint32_t kFillTexture = 0xFF004480u;

// Every owner of settings writes its records when it hears this; b is the open stream.
inline constexpr uint32_t kMsgWriteSettings = 0xFF001106u;
// Engine values kept only in the settings file.
inline constexpr uint32_t kMsgWheelScrolling = 0xFF00115Au;
inline constexpr uint32_t kMsgExchangedValue = 0xFF001123u;
inline constexpr uint32_t kMsgStylePage = 0xFF001124u;

// The longest recent-files list the settings restore.
inline constexpr int32_t kMostRecentFiles = 100;
// The picker modes run 0 to 6; anything else becomes the default.
inline constexpr uint32_t kLastPickerMode = 6u;
inline constexpr uint32_t kDefaultPickerMode = 2u;
// Shown when a record's tag cannot be read.
inline constexpr uint32_t kSettingsReadFailure = 3000000226u;

}  // namespace settings_tag
