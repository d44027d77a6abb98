#pragma once
#include <string>

// Lists a packed file through the framework's own readers: a resource file's version and
// blocks (with the entries of its text lists, their string ids looked up in `stringsPath` when
// one is given), or a string table's records in the source syntax. False with `error` when the
// file cannot be opened or read.
bool DumpResourceFile(const std::string& path, const std::string& stringsPath, std::string* out,
                      std::string* error);
bool DumpStringFile(const std::string& path, std::string* out, std::string* error);
