/*
 * Holds the playing voices and deletes each when it has finished, could not be added, or the list
 * goes away.
 */
#include "framework/shell/CVoiceList.h"

CVoiceList::~CVoiceList() { StopAndDeleteAll(); }

gCStatus CVoiceList::Add(CVoice* voice) {
  if (voice == nullptr) return kStatusBadParameter;
  const gCStatus status = voices_.Add(voice);
  if (status != 0) delete voice;
  return status;
}

void CVoiceList::FreeFinishedVoices() {
  // Backwards, so a removal does not shift the entries still to be checked.
  for (int32_t i = voices_.Count() - 1; i >= 0; --i) {
    CVoice* voice = voices_[i];
    if (voice->IsFinished() == 0) continue;
    voices_.RemoveAt(i);
    delete voice;
  }
}

void CVoiceList::StopAndDeleteAll() {
  while (voices_.Count() > 0) {
    CVoice* voice = voices_[voices_.Count() - 1];
    voices_.RemoveAt(voices_.Count() - 1);
    voice->Stop();
    delete voice;
  }
}
