#pragma once
#include <cstdint>
#include <string>

namespace plat {

enum class OpenResult { Opened, NotFound, NoHandler, NoMemory, Failed };

// Opens a document, folder or address (UTF-8) with the desktop's default program: the opener
// (xdg-open) runs with the target as its one argument, started with an argument vector and
// never through a shell, and the call waits until the opener has handed over; an opener still
// running after the hand-over wait (3 s) is taken as having opened the target. A local path that
// does not exist is NotFound before anything starts; a target beginning with '-' is refused
// (Failed), since the opener would read it as an option.
OpenResult OpenWithDefaultProgram(const std::string& target);

// The opener program (a name looked up in PATH, or a path); empty puts xdg-open back. Tests
// point it at a program of their own.
void SetDefaultOpener(const std::string& program);
// How long an opener may take to hand over, in milliseconds (tests shorten it).
void SetDefaultOpenerWait(uint32_t milliseconds);

}  // namespace plat
