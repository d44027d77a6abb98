#pragma once
#include <cstdint>

// Tags of the gradient and fill-texture records in settings files, painting files and the fill
// tool's own settings.
inline constexpr uint32_t kRecordGradientList = 0xFF004380u;
inline constexpr uint32_t kRecordGradientListItem = 0xFF004382u;
inline constexpr uint32_t kRecordCurrentGradient = 0xFF004383u;
inline constexpr uint32_t kRecordTextureFill = 0xFF004480u;

// The gradient data block.
inline constexpr uint32_t kGradientName = 0xFF004384u;
inline constexpr uint32_t kGradientSmoothness = 0xFF004385u;
inline constexpr uint32_t kGradientColourCount = 0xFF0043A0u;
inline constexpr uint32_t kGradientColourPoint = 0xFF0043A1u;
inline constexpr uint32_t kColourPointSource = 0xFF0043A2u;
inline constexpr uint32_t kColourPointColour = 0xFF0043A3u;
inline constexpr uint32_t kColourPointPosition = 0xFF0043A4u;
inline constexpr uint32_t kColourPointMidpoint = 0xFF0043A5u;
inline constexpr uint32_t kGradientAlphaCount = 0xFF0043C0u;
inline constexpr uint32_t kGradientAlphaPoint = 0xFF0043C1u;
inline constexpr uint32_t kAlphaPointAlpha = 0xFF0043C2u;
inline constexpr uint32_t kAlphaPointPosition = 0xFF0043C3u;
inline constexpr uint32_t kAlphaPointMidpoint = 0xFF0043C4u;

// Engine messages the gradient and texture managers answer or send.
inline constexpr uint32_t kMsgSettingsWriting = 0xFF001106u;
inline constexpr uint32_t kMsgGradientChanged = 0xFF00117Eu;
inline constexpr uint32_t kMsgCurrentGradient = 0xFF00117Fu;
inline constexpr uint32_t kMsgFillTextureChanged = 0xFF001181u;
inline constexpr uint32_t kMsgFillTexture = 0xFF001182u;

// The file location of gradient files and the record of the library's saved state.
inline constexpr uint32_t kGradientFileLocation = 0xFF00411Au;
inline constexpr uint32_t kGradientLibraryStateRecord = 0xFF003708u;
