#pragma once
#include <cstdint>

class PaintingDocumentEngine;

// The engine's answers to the painting document's messages: save 0xFF000003, open 0xFF000004,
// export 0xFF000006, the update check 0xFF001154, the restart painting 0xFF001158 and
// 0xFF001159, the backups 0xFF0011AA and 0xFF0011AB. Each answers the handler's own result: 0
// lets the message travel on along the chain. For the open, the result is also the message's
// answer when no member claims it. b carries each message's record; flag 0 reads a property.
uint32_t AnswerSaveMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a, uint64_t b,
                           int32_t flag);
uint32_t AnswerOpenMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a, uint64_t b,
                           int32_t flag);
uint32_t AnswerExportMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a, uint64_t b,
                             int32_t flag);
uint32_t AnswerBackupMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a, uint64_t b,
                             int32_t flag);
uint32_t AnswerCountBackupsMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a,
                                   uint64_t b, int32_t flag);
uint32_t AnswerUpdateCheckMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a,
                                  uint64_t b, int32_t flag);
uint32_t AnswerFindRestartMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a,
                                  uint64_t b, int32_t flag);
uint32_t AnswerCheckRestartMessage(PaintingDocumentEngine& engine, uint32_t id, uint64_t a,
                                   uint64_t b, int32_t flag);
