#ifndef KV_PLUGINS_ABI_FILTER_RECORD_H
#define KV_PLUGINS_ABI_FILTER_RECORD_H
/* The records a filter module and its host share in one process (the runner and the modules
 * built for this program): the filter record, its big-document data, the procedure tables and
 * the entry point. Plain C, so that C modules include it too. Fields keep the order in which
 * the host fills them; where the host gives a field no width, the width is ours and chosen
 * here: counts and planes 16-bit, rates and resolutions 16.16 fixed point in 32 bits, colour
 * components 16-bit, texts a length byte followed by the bytes. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvPoint16 {
  int16_t v;
  int16_t h;
} KvPoint16;
typedef struct KvRect16 {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
} KvRect16;
typedef struct KvPoint32 {
  int32_t v;
  int32_t h;
} KvPoint32;
typedef struct KvRect32 {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
} KvRect32;

/* A colour with 16-bit components (an 8-bit component c is c * 257). */
typedef struct KvColour16 {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
} KvColour16;

/* A movable block of the host's handle procedures. */
typedef struct KvHandleBlock* KvHandle;

/* Selectors of the entry point. */
enum {
  kKvSelectorAbout = 0,
  kKvSelectorParameters = 1,
  kKvSelectorPrepare = 2,
  kKvSelectorStart = 3,
  kKvSelectorContinue = 4,
  kKvSelectorFinish = 5
};
/* Results the host gives a meaning to. */
enum { kKvResultCancelled = -128, kKvResultNoMemory = -108, kKvResultBadParameter = -50 };
/* Filter cases. */
enum {
  kKvCaseFlatImage = 1,
  kKvCaseFlatSelection = 2,
  kKvCaseTransparentImage = 4,
  kKvCaseTransparentSelection = 5
};

typedef uint8_t (*KvTestAbortProc)(void);
typedef void (*KvProgressProc)(int32_t done, int32_t total);
typedef int16_t (*KvAdvanceStateProc)(void);
typedef void (*KvHostProc)(int16_t selector, intptr_t* data);
typedef void (*KvProcessEventProc)(void* event);
typedef int16_t (*KvDisplayPixelsProc)(const void* source, const KvRect32* rect, int32_t row,
                                       int32_t column, void* context);
typedef int16_t (*KvColorServicesProc)(void* info);

/* A procedure table: version and count, then the procedures in slot order. */
#define KV_TABLE_SLOTS 24
typedef struct KvProcTable {
  int16_t version;
  int16_t count;
  void* procs[KV_TABLE_SLOTS];
} KvProcTable;

/* Slots of the handle procedures (version 1, count 8). */
typedef KvHandle (*KvNewHandleProc)(int32_t size);
typedef void (*KvDisposeHandleProc)(KvHandle handle);
typedef int32_t (*KvGetHandleSizeProc)(KvHandle handle);
typedef int16_t (*KvSetHandleSizeProc)(KvHandle handle, int32_t size);
typedef void* (*KvLockHandleProc)(KvHandle handle, uint8_t moveHigh);
typedef void (*KvUnlockHandleProc)(KvHandle handle);
enum {
  kKvHandleNew = 0,
  kKvHandleDispose = 1,
  kKvHandleGetSize = 2,
  kKvHandleSetSize = 3,
  kKvHandleLock = 4,
  kKvHandleUnlock = 5,
  kKvHandleRecoverSpace = 6,
  kKvHandleDisposeRegular = 7
};

typedef struct KvBigDocumentData {
  int32_t PluginUsing32BitCoordinates;
  KvPoint32 imageSize32;
  KvRect32 filterRect32;
  KvRect32 inRect32;
  KvRect32 outRect32;
  KvRect32 maskRect32;
  KvPoint32 floatCoord32;
  KvPoint32 wholeSize32;
} KvBigDocumentData;

typedef struct KvFilterRecord {
  int32_t serialNumber;
  KvTestAbortProc abortProc;
  KvProgressProc progressProc;
  KvHandle parameters;
  KvPoint16 imageSize;
  int16_t planes;
  KvRect16 filterRect;
  KvColour16 background;
  KvColour16 foreground;
  int32_t maxSpace;
  int32_t bufferSpace;
  KvRect16 inRect;
  int16_t inLoPlane;
  int16_t inHiPlane;
  KvRect16 outRect;
  int16_t outLoPlane;
  int16_t outHiPlane;
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;
  uint8_t isFloating;
  uint8_t haveMask;
  uint8_t autoMask;
  KvRect16 maskRect;
  void* maskData;
  int32_t maskRowBytes;
  uint8_t backColor[4];
  uint8_t foreColor[4];
  uint32_t hostSig;
  KvHostProc hostProc;
  int16_t imageMode;
  int32_t imageHRes;
  int32_t imageVRes;
  KvPoint16 floatCoord;
  KvPoint16 wholeSize;
  void* platformData;
  KvProcTable* bufferProcs;
  KvProcTable* resourceProcs;
  KvProcessEventProc processEvent;
  KvDisplayPixelsProc displayPixels;
  KvProcTable* handleProcs;
  KvAdvanceStateProc advanceState;
  KvColorServicesProc colorServices;
  int32_t inputRate;
  int32_t maskRate;
  int16_t inLayerPlanes;
  int16_t inTransparencyMask;
  int16_t inLayerMasks;
  int16_t inInvertedLayerMasks;
  int16_t inNonLayerPlanes;
  int16_t outLayerPlanes;
  int16_t outTransparencyMask;
  int16_t outLayerMasks;
  int16_t outInvertedLayerMasks;
  int16_t outNonLayerPlanes;
  int16_t absLayerPlanes;
  int16_t absTransparencyMask;
  int16_t absLayerMasks;
  int16_t absInvertedLayerMasks;
  int16_t absNonLayerPlanes;
  int16_t inPreDummyPlanes;
  int16_t inPostDummyPlanes;
  int16_t outPreDummyPlanes;
  int16_t outPostDummyPlanes;
  int32_t inColumnBytes;
  int32_t inPlaneBytes;
  int32_t outColumnBytes;
  int32_t outPlaneBytes;
  KvProcTable* imageServicesProcs;
  KvProcTable* propertyProcs;
  int16_t inTileHeight;
  int16_t inTileWidth;
  KvPoint16 inTileOrigin;
  int16_t absTileHeight;
  int16_t absTileWidth;
  KvPoint16 absTileOrigin;
  int16_t outTileHeight;
  int16_t outTileWidth;
  KvPoint16 outTileOrigin;
  int16_t maskTileHeight;
  int16_t maskTileWidth;
  KvPoint16 maskTileOrigin;
  struct KvDescriptorParameters* descriptorParameters; /* Suites.h */
  uint8_t* errorString; /* a length byte and the text; made a NUL-ended text by the host */
  KvProcTable* channelPortProcs;
  void* documentInfo;
  struct KvBasicSuite* sSPBasic; /* Suites.h */
  void* plugInRef;
  int32_t depth;
  void* getPropertyObsolete;
  int32_t filterCase;
  int16_t samplingSupport;
  KvBigDocumentData* bigDocumentData;
} KvFilterRecord;

/* The entry point every filter module exports under the name its property list gives. */
typedef void (*KvFilterEntry)(int16_t selector, KvFilterRecord* record, intptr_t* data,
                              int16_t* result);

#define KV_CODE(a, b, c, d) \
  ((uint32_t)(a) << 24 | (uint32_t)(b) << 16 | (uint32_t)(c) << 8 | (uint32_t)(d))

#ifdef __cplusplus
}
#endif

#endif
