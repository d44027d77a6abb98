#pragma once
#include <string>

// Turns a resource file back into sources that pack into the same bytes: a manifest named
// "resources.manifest" in `folder`, each widget block as a JSON source (children as
// references) and every other block's payload as a file of its own. The folder must exist.
// False with `error` when the file cannot be read or a block cannot be given back.
bool UnpackResourceFile(const std::string& path, const std::string& folder, std::string* error);
