// Reads arbitrary bytes as a shortcut file. No input may crash or hang; every binding read has a
// command of the table and a key other than 0 and 8, and writing the bindings and reading them
// back gives the same bindings.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "app/CKV3ShortcutManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace {

// Parses each input into bindings with one shared CKV3ShortcutManager, checks them, then writes
// them to memory, parses that and compares both lists. LLVMFuzzerInitialize has to run first: it
// loads these words into the string table, installs the table as the program's resources, and then
// creates the manager, the temporary file and the seeds. The globals below are set there once and
// serve all inputs. Binding lists hold plain pointers, so a list that has been used is emptied
// through Free.
const std::pair<uint32_t, const char16_t*> kWords[] = {
    {235, u"Key="},         {236, u"Shift="},      {237, u"Ctrl="}, {238, u"Alt="},
    {239, u"Yes"},          {240, u"No"},          {241, u"TAB"},   {242, u"ENTER"},
    {243, u"PAGEUP"},       {244, u"PAGEDOWN"},    {245, u"HOME"},  {246, u"END"},
    {247, u"DELETE"},       {248, u"F1"},          {259, u"F12"},   {260, u"NOKEY"},
    {261, u"UP"},           {262, u"DOWN"},        {263, u"LEFT"},  {264, u"RIGHT"},
    {3000000026u, u"Ctrl"}, {3000000035u, u"Del"},
};

// Stays allocated for the whole run, because the installed resource set points at it.
gCStringTable* gStrings = nullptr;
std::string gPath;
CKV3ShortcutManager* gManager = nullptr;

// The elements come from new and the array holds bare pointers, so each is deleted before the
// slots are dropped. Afterwards the list is empty.
void Free(gCArray<CShortcutKeyData*>* bindings) {
  for (int32_t i = 0; i < bindings->Count(); ++i) delete (*bindings)[i];
  (void)bindings->RemoveAll();
}

std::vector<uint8_t> FileBytes() {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(gPath.c_str(), "rb")) {
    // An int, not a char, so that a byte 0xFF (255) stays distinct from EOF, which is negative. A
    // file that cannot be opened gives an empty vector.
    int c = 0;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

gCFPath TempPath() {
  gCFPath path;
  gCString text;
  (void)text.AssignUtf8(gPath.c_str());
  (void)path.SetPathByValue(text);
  return path;
}

void WriteSeeds() {
  gCArray<CShortcutKeyData*> bindings;
  const struct {
    const char16_t* command;
    // Either a character code such as 'Z' or a negative code such as -248. 0 and 8 are not used,
    // since the target aborts on a parsed binding with either.
    int32_t key;
    uint32_t ctrl, shift, alt;
  } seeds[] = {{u"Redo", 'Z', 1, 1, 0},
               {u"Copy", ',', 1, 0, 0},
               {u"Canvas Zoom In", '+', 0, 0, 0},
               {u"Clear Layer", 127, 0, 0, 0},
               {u"Show Help File", -248, 0, 0, 1},
               {u"Paste", -256, 0, 1, 1}};
  for (const auto& s : seeds) {
    auto* b = new CShortcutKeyData;
    b->command = FindCommandByName(gCString(s.command));
    b->key = s.key;
    b->ctrl = s.ctrl;
    b->shift = s.shift;
    b->alt = s.alt;
    (void)bindings.Add(b);
  }
  const gCFPath path = TempPath();
  if (gManager->SaveShortcutFile(&path, &bindings) != kStatusOk) std::abort();
  std::vector<uint8_t> bytes = FileBytes();
  WriteFuzzSeed("shortcuts", bytes);
  // The same text again behind a UTF-16 little-endian byte order mark, so that the corpus has
  // files with and without one.
  bytes.insert(bytes.begin(), {0xFF, 0xFE});
  WriteFuzzSeed("shortcuts-mark", bytes);
  WriteFuzzSeed("shortcuts-empty", {});
  Free(&bindings);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gStrings = new gCStringTable();
  for (const auto& [id, text] : kWords) {
    gCMemFile record;
    if (WriteStringRecord(&record, id, gCString(), gCString(text)) != kStatusOk) std::abort();
    if (gStrings->Load(&record, 1) != kStatusOk) std::abort();
  }
  AppResourceSet set;
  set.strings = gStrings;
  SetAppResources(&set);
  gManager = new CKV3ShortcutManager();
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, giving /tmp/kv-sck-XXXXXX; mkstemp replaces the
  // six X in place, which is why the string must be writable.
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kv-sck-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  // Only the name is needed from here on: the file is opened again by path.
  close(fd);
  gPath = pattern;
  // gPath was constructed before this handler is registered, so at exit the handler runs before
  // the string is destroyed.
  std::atexit([] { (void)unlink(gPath.c_str()); });
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile input;
  if (size > 0 && input.WriteBytes(data, size) != kStatusOk) return 0;
  (void)input.Rewind();
  gCArray<CShortcutKeyData*> read;
  // Malformed text is no excuse for an error: the parser has to return kStatusOk for any bytes, an
  // empty input included.
  if (gManager->ParseShortcutFile(&input, &read) != kStatusOk) std::abort();
  for (int32_t i = 0; i < read.Count(); ++i) {
    const CShortcutKeyData* b = read[i];
    if (b->key == 0 || b->key == 8 || GetCommandName(b->command).IsEmpty()) std::abort();
    (void)CKV3ShortcutManager::KeyName(b);
  }
  // The writer's bytes in memory: the file itself is written through a synced temporary file.
  gCMemFile file;
  if (gManager->WriteShortcutLines(read, &file) != kStatusOk) std::abort();
  (void)file.Rewind();
  gCArray<CShortcutKeyData*> again;
  if (gManager->ParseShortcutFile(&file, &again) != kStatusOk) std::abort();
  // Compared before the loop, which indexes both lists with the count of the first.
  if (again.Count() != read.Count()) std::abort();
  for (int32_t i = 0; i < read.Count(); ++i) {
    const CShortcutKeyData& a = *read[i];
    const CShortcutKeyData& b = *again[i];
    // The flags are compared as numbers, not as true or false. The Redo seed, for one, must come
    // back with key 'Z', ctrl 1, shift 1 and alt 0.
    if (a.key != b.key || a.command != b.command || a.ctrl != b.ctrl || a.shift != b.shift ||
        a.alt != b.alt)
      std::abort();
  }
  Free(&read);
  Free(&again);
  return 0;
}
