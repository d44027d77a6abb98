#ifndef KV_PLUGINS_ABI_SUITES_H
#define KV_PLUGINS_ABI_SUITES_H
/* The named suites a filter acquires through the basic suite, and the records the colour
 * services and the pixel display read. The layouts are ours, in the order the host reads the
 * fields; every suite table ends with the filter that set it up. Plain C, as FilterRecord.h. */
#include <stdint.h>

#include "plugins/abi/FilterRecord.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite names, compared without ASCII case. */
#define KV_SUITE_BUFFER "Photoshop Buffer Suite for Plug-ins"
#define KV_SUITE_CHANNEL_PORTS "Photoshop ChannelPorts Suite for Plug-ins"
#define KV_SUITE_HANDLE "Photoshop Handle Suite for Plug-ins"
#define KV_SUITE_ZSTRING "AS ZString Suite"
#define KV_SUITE_ZSTRING_DICTIONARY "AS ZString Dictionary Suite"
#define KV_SUITE_COLOR_SPACE "Photoshop ColorSpace Suite for Plug-ins"
#define KV_SUITE_EXPRESS_VIEW "OS Direct ExpressView Suite"

/* Results of the suites. */
#define KV_ERR_SUITE_NOT_FOUND ((int32_t)KV_CODE('S', '!', 'F', 'd'))
#define KV_ERR_SUITE_NOT_SET_UP ((int32_t)KV_CODE('f', 'b', 'a', 'r'))
#define KV_ERR_BUFFER_TOO_SMALL ((int32_t)KV_CODE('B', 'U', 'F', 'F'))
#define KV_ERR_STRING_MEMORY ((int32_t)KV_CODE('M', 'E', 'M', ' '))
#define KV_ERR_BAD_POINTER ((int32_t)KV_CODE('P', 'a', 'r', 'm'))
enum { kKvErrBlockFailed = -148, kKvErrGlobalMemory = -40, kKvErrDisplayMemory = -108 };

/* The basic suite, in slot order. */
typedef int32_t (*KvAcquireSuiteProc)(const char* name, int32_t version, const void** suite);
typedef int32_t (*KvReleaseSuiteProc)(const char* name, int32_t version);
typedef uint8_t (*KvIsEqualProc)(const char* a, const char* b);
typedef int32_t (*KvAllocateBlockProc)(int32_t size, void** block);
typedef int32_t (*KvFreeBlockProc)(void* block);
typedef int32_t (*KvReallocateBlockProc)(void* block, int32_t size, void** out);
typedef int32_t (*KvUndefinedProc)(void);
typedef struct KvBasicSuite {
  KvAcquireSuiteProc acquireSuite;
  KvReleaseSuiteProc releaseSuite;
  KvIsEqualProc isEqual;
  KvAllocateBlockProc allocateBlock;
  KvFreeBlockProc freeBlock;
  KvReallocateBlockProc reallocateBlock;
  KvUndefinedProc undefined;
} KvBasicSuite;

/* Buffer suite 1. */
typedef void* (*KvBufferNewProc)(int32_t* requestedSize, int32_t minimumSize);
typedef void (*KvBufferDisposeProc)(void** buffer);
typedef int32_t (*KvBufferGetSizeProc)(void* buffer);
typedef int32_t (*KvBufferGetSpaceProc)(void);
typedef struct KvBufferSuite {
  KvBufferNewProc New;
  KvBufferDisposeProc Dispose;
  KvBufferGetSizeProc GetSize;
  KvBufferGetSpaceProc GetSpace;
  void* owner;
} KvBufferSuite;

/* Handle suite 2. */
typedef void (*KvHandleSetLockProc)(KvHandle handle, uint8_t lock, void** address,
                                    uint8_t* oldLock);
typedef struct KvHandleSuite {
  KvNewHandleProc New;
  KvDisposeHandleProc Dispose;
  KvDisposeHandleProc DisposeRegularHandle;
  KvHandleSetLockProc SetLock;
  KvGetHandleSizeProc GetSize;
  KvSetHandleSizeProc SetSize;
  void (*RecoverSpace)(int32_t size);
  void* owner;
} KvHandleSuite;

/* The ZString suite's slots; a ZString is the host's record, opaque to the plug-in. */
typedef struct KvZStringRecord* KvZString;
enum {
  kKvZStringSlots = 23,
  kKvZStringAddRef = 12,
  kKvZStringRelease = 13,
  kKvZStringLengthAsUnicode = 17,
  kKvZStringAsUnicode = 18,
  kKvZStringLengthAsC = 19
};
typedef int32_t (*KvZStringRefProc)(KvZString string);
typedef uint32_t (*KvZStringLengthProc)(KvZString string);
typedef int32_t (*KvZStringAsUnicodeProc)(KvZString string, uint16_t* buffer, uint32_t size,
                                          uint8_t check);
typedef struct KvZStringSuite {
  void* procs[kKvZStringSlots];
  void* owner;
} KvZStringSuite;

/* The dictionary's third procedure looks a text up by its key. */
typedef int32_t (*KvZStringLookUpProc)(void* dictionary, const char* key, KvZString* string);
typedef struct KvZStringDictionarySuite {
  void* procs[3];
  void* owner;
} KvZStringDictionarySuite;

/* ColorSpace suite 1: 16 slots. */
enum {
  kKvColorSpaceSlots = 16,
  kKvColorSpaceMake = 0,
  kKvColorSpaceDelete = 1,
  kKvColorSpaceToMonitorRGB = 14
};
typedef struct KvColorRecord* KvColorID;
typedef int32_t (*KvColorMakeProc)(KvColorID* colour);
typedef int32_t (*KvColorDeleteProc)(KvColorID* colour);
typedef int32_t (*KvColorToMonitorProc)(int32_t space, const uint8_t* in, uint8_t* out,
                                        int16_t count);
typedef struct KvColorSpaceSuite {
  void* procs[kKvColorSpaceSlots];
  void* owner;
} KvColorSpaceSuite;

/* ExpressView: any version, every slot does nothing. */
enum { kKvExpressViewSlots = 50 };
typedef struct KvExpressViewSuite {
  void* procs[kKvExpressViewSlots];
  void* owner;
} KvExpressViewSuite;

/* What colour services are asked. */
enum { kKvChooseColor = 0 };
typedef struct KvColorServicesInfo {
  int32_t infoSize;
  int16_t selector;
  int16_t sourceSpace;
  int16_t resultSpace;
  uint8_t resultGamutValid;
  uint8_t resultInGamut;
  void* reservedSourceSpaceInfo;
  void* reservedResultSpaceInfo;
  int16_t colorComponents[4];
  void* reserved;
  union {
    const uint8_t* pickerPrompt;
    void* globalSamplePoint;
    int32_t specialColorID;
  } selectorParameter;
} KvColorServicesInfo;

/* A pixel map the plug-in asks the host to show. */
typedef struct KvPixelMask {
  struct KvPixelMask* next;
  void* maskData;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t maskDescription; /* 4: inverted (0 opaque) */
} KvPixelMask;
typedef struct KvPixelOverlay {
  struct KvPixelOverlay* next;
  void* data;
  int32_t rowBytes;
  int32_t colBytes;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t opacity;
  int32_t overlayAlgorithm; /* 1: the byte is the amount; else 255 minus it */
} KvPixelOverlay;
typedef struct KvPixelMap {
  int32_t version;
  KvRect32 bounds;
  int32_t imageMode;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void* baseAddr;
  void* mat;
  KvPixelMask* masks;
  int32_t maskPhaseRow;
  int32_t maskPhaseCol;
  KvPixelOverlay* pixelOverlays; /* version 2 on */
  uint32_t colorManagementOptions;
} KvPixelMap;

typedef struct KvDescriptorParameters {
  int16_t descriptorParametersVersion;
  int16_t playInfo;
  int16_t recordInfo;
  void* descriptor;
  KvProcTable* writeDescriptorProcs;
  KvProcTable* readDescriptorProcs;
} KvDescriptorParameters;

#ifdef __cplusplus
}
#endif

#endif
