#pragma once
// Plug-in modules are ELF shared objects whose property lists sit in a section named ".pipl".
// The section is found with our own bounded reader of the ELF header and section table: a
// loader would run the module's constructors, and probing must never run a module's code.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStatus.h"

class gCFPath;
class gCStream;

// The ELF class and machine a module must have to run in this build.
enum class ElfTarget : uint8_t { kX86_64, kI386 };
ElfTarget BuildElfTarget();

// Reads the ".pipl" section of the module in `stream` into `section`. kStatusOk with the
// section's bytes; kStatusHandled (2) when the bytes are not a little-endian shared object of
// `target` with a ".pipl" section inside the file; kStatusNoMemory when the buffer cannot grow.
gCStatus ReadPiPLSection(gCStream* stream, ElfTarget target, CMemBlock* section);
// The same for a file; a file that cannot be opened is not a module either (2).
gCStatus ReadPiPLSection(const gCFPath& path, CMemBlock* section);

// The property lists of a section: each stored after its byte length (u32) and padded to a
// multiple of 4. A length that reaches past the section ends the walk; the lists before it stay.
std::vector<std::span<const uint8_t>> SplitPiPLSection(std::span<const uint8_t> section);
