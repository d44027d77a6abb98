/*
 * Keeps the process-wide journal pointer, which starts at a do-nothing journal and falls back to
 * it on null.
 */
#include "engine/layers/journal/UndoJournal.h"

namespace {

CNoUndoJournal gNoUndoJournal;
UndoJournal* gUndoJournal = &gNoUndoJournal;

}  // namespace

UndoJournal* DefaultUndoJournal() { return &gNoUndoJournal; }
void SetUndoJournal(UndoJournal* journal) { gUndoJournal = journal ? journal : &gNoUndoJournal; }
UndoJournal* GetUndoJournal() { return gUndoJournal; }
