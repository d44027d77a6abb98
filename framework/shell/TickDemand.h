#pragma once
#include <cstdint>

// What keeps ticks coming while no input arrives. A program that has nothing due sleeps until
// input, a posted message or the earliest tick something asked for here; code that polls the
// clock on the tick asks for the tick at which its wait ends, and work that goes on from tick to
// tick says so on each tick it runs.

// Asks for a tick at or soon after `micros` (the microsecond clock). Any thread.
void RequestTickAt(uint64_t micros);
// Asks for a tick `millis` milliseconds from now.
void RequestTickIn(uint32_t millis);
// Something in the tick under way goes on in the next one (an animation between its ends).
void NoteTickDue();

// The run loop's side. The earliest tick asked for (UINT64_MAX when none).
uint64_t RequestedTick();
// Forgets the request once its tick has come (a later one asked for meanwhile stays).
void TakeRequestedTick(uint64_t micros);
// Whether NoteTickDue was called since the last call; clears the note.
bool TakeTickDue();
// Told of every request, so a sleeping tick thread wakes in time. Null stops telling.
using TickRequestWaker = void (*)(void* context, uint64_t micros);
void SetTickRequestWaker(TickRequestWaker waker, void* context);
