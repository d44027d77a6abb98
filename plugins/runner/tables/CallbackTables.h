#pragma once
// The procedure tables a filter record points to and the named suites a filter acquires:
// memory, handles, strings, colour services and the pixel display work; every other procedure
// returns success without effect, so that plug-ins written for a fuller host still run. The
// tables are the process's: they live in the runner, with the plug-in, and are filled again
// before every run.
#include <cstddef>
#include <cstdint>

#include "plugins/abi/FilterRecord.h"
#include "plugins/abi/Suites.h"

namespace runner {

// Fills the procedure tables, the suites and the descriptor parameters for the filter `owner`
// (the plug-in reference every suite table ends with).
void InitFilterCallbackTables(void* owner);
void InitPSFilterCallbacks(void* owner);
void InitColorSpaceSuite(void* owner);
void InitZStringSuite(void* owner);
void InitDescriptorParameters();
// Points the record at the tables.
void FillTables(KvFilterRecord* record);

// The tables themselves, as acquired.
KvBasicSuite* BasicSuite();
KvBufferSuite* BufferSuiteTable();
KvHandleSuite* HandleSuiteTable();
KvZStringSuite* ZStringSuiteTable();
KvZStringDictionarySuite* ZStringDictionaryTable();
KvColorSpaceSuite* ColorSpaceSuiteTable();
KvExpressViewSuite* ExpressViewTable();

// The basic suite.
int32_t PSAcquireSuite(const char* name, int32_t version, const void** suite);
uint8_t PSIsEqual(const char* a, const char* b);
int32_t PSAllocateBlock(int32_t size, void** block);
int32_t PSFreeBlock(void* block);
int32_t PSReallocateBlock(void* block, int32_t size, void** out);

// Buffer suite.
void* PSBufferNew(int32_t* requestedSize, int32_t minimumSize);
void PSBufferDispose(void** buffer);
int32_t PSBufferGetSize(void* buffer);
int32_t GetBufferSpace();

// Strings: a host-made ZString holding UTF-16 text; its reference count starts at 1.
KvZString MakeZString(const char16_t* text, uint32_t units);
bool IsLiveZString(KvZString string);
uint32_t ZStringRefCount(KvZString string);
// What a run left of strings and colours, freed before the next run.
void FreeAllZStrings();
void FreeAllColours();

// Colours.
int16_t PSColorServices(void* info);
bool ColorSpaceSuiteSetUp();

// Draws part of a plug-in's pixel map over a checkerboard and hands it to the program.
int16_t PSDisplayPixels(const void* map, const KvRect32* source, int32_t row, int32_t column,
                        void* context);
// One colour over another with strength 0..255, rounded alike up and down.
uint32_t BlendOver(uint32_t over, uint32_t under, uint32_t strength);

}  // namespace runner
