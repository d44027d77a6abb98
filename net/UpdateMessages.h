#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

// The messages of the update client. Those sent to the engine reach the interface too, since
// the engine passes on what it does not handle.
namespace UpdateMessageId {
// To the engine: the update list was read (manager, array of texts: latest version, notes).
inline constexpr uint32_t kUpdateListRead = 0xFF0F0000;
// To the engine: the session failed (manager, the state before).
inline constexpr uint32_t kSessionFailed = 0xFF0F0001;
// To the interface: a status text (gCString*) and its colour, alpha in the top byte.
inline constexpr uint32_t kStatusText = 0xFF0F0004;
// To the interface: body progress (session, percent).
inline constexpr uint32_t kProgress = 0xFF0F0005;
// To the interface: a failure text (gCString*) and its colour.
inline constexpr uint32_t kFailureText = 0xFF0F0006;
// To the engine: a downloaded file (manager, body), by the download flag 0 or 1.
inline constexpr uint32_t kDownloadedFile = 0xFF0F0007;
inline constexpr uint32_t kDownloadedFileOther = 0xFF0F0008;
// To the engine: the server's failure type (manager, type).
inline constexpr uint32_t kFailureType = 0xFF0F000A;
// To the engine: a download broke off (manager, 0).
inline constexpr uint32_t kDownloadError = 0xFF0F000B;
// To the engine, no pass-on: before a session is made (manager, address of the session
// pointer); a receiver may supply one.
inline constexpr uint32_t kOfferSession = 0xFF0F000E;
// To the engine: a complete file arrived (manager, session).
inline constexpr uint32_t kFileComplete = 0xFF0F000F;
// To the engine: the server answered with a failure (manager, session).
inline constexpr uint32_t kFailureAnswer = 0xFF0F0010;
// To the interface: a failure of type 2 (manager, 0).
inline constexpr uint32_t kFailureOfType2 = 0xFF0F0013;
// To the engine: the check's result (manager, CKV3NewsBundle*).
inline constexpr uint32_t kNewsResult = 0xFF001156;
// To the interface: the check's answer could not be read (manager, string id).
inline constexpr uint32_t kNewsUnreadable = 0xFF001157;

// Interface texts carried by the two news messages.
inline constexpr uint32_t kServerNotFoundTextId = 3000000736u;
inline constexpr uint32_t kAnswerUnreadableTextId = 3000000737u;
}  // namespace UpdateMessageId

// A message's answer as a status.
inline gCStatus MessageStatus(int64_t answer) { return static_cast<uint32_t>(answer); }
