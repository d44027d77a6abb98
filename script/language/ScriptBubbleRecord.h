#pragma once
#include <cstdint>
#include <utility>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// A note box or tip as scripts describe it: its text, where its tail points on the canvas and
// how it is laid out. The commands that show one build it; the note-box pane keeps a copy.
class CKV3BubbleAnnotationData : public gCBaseObject {
 public:
  CKV3BubbleAnnotationData(uint32_t noteId, gCString noteText)
      : id(noteId), text(std::move(noteText)) {}
  virtual ~CKV3BubbleAnnotationData() = default;
  CKV3BubbleAnnotationData(const CKV3BubbleAnnotationData&) = delete;
  CKV3BubbleAnnotationData& operator=(const CKV3BubbleAnnotationData&) = delete;

  // Every field; 5 when the text cannot be copied (the rest is copied then too).
  gCStatus Assign(const CKV3BubbleAnnotationData& other) {
    id = other.id;
    waitFlag = other.waitFlag;
    shownWhileRecording = other.shownWhileRecording;
    tailX = other.tailX;
    tailY = other.tailY;
    width = other.width;
    height = other.height;
    tailSide = other.tailSide;
    tailPosition = other.tailPosition;
    return text.Assign(other.text) != 0 ? kStatusNoMemory : kStatusOk;
  }

  // 0xFFFFFFFF for a waiting note and for a tip.
  uint32_t id = 0xFFFFFFFFu;
  // While the box is open playback waits.
  uint32_t waitFlag = 0;
  uint32_t shownWhileRecording = 0;
  gCString text;
  // Canvas units.
  float tailX = 0.0f;
  float tailY = 0.0f;
  // The editor's text area when the note was made, in pixels.
  float width = 0.0f;
  float height = 0.0f;
  // 0 top, 1 left, 2 bottom, 3 right.
  uint32_t tailSide = 1;
  // Along that edge, 0 to 1.
  float tailPosition = 0.0f;
};
