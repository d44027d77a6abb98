#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

// One playing sound.
class CVoice : public gCBaseObject {
 public:
  virtual ~CVoice() = default;
  virtual uint32_t IsFinished() = 0;
  virtual void Stop() = 0;
};

// The application's voices; it owns them and frees those that have finished.
class CVoiceList : public gCBaseObject {
 public:
  CVoiceList() = default;
  virtual ~CVoiceList();
  CVoiceList(const CVoiceList&) = delete;
  CVoiceList& operator=(const CVoiceList&) = delete;

  // Takes the voice; 5 (the voice deleted) when the list cannot grow.
  gCStatus Add(CVoice* voice);
  int32_t Count() const { return voices_.Count(); }
  virtual void FreeFinishedVoices();
  void StopAndDeleteAll();

 private:
  gCArray<CVoice*> voices_;
};
