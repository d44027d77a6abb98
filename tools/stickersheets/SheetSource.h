#pragma once
#include <string>

class CStickerSheet;

// Reads a .sheet file (name, id, shadow flag, grid, size, then each sticker's position and
// slot images, paths taken from the file's folder) into a sheet whose preview is built. False
// with the reason in `error`; the sheet may then hold part of the file.
bool ReadSheetSource(const std::string& file, CStickerSheet* sheet, std::string* error);
