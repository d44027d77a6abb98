#ifndef KV_PLUGINS_ABI_DOCUMENTS_H
#define KV_PLUGINS_ABI_DOCUMENTS_H
/* The document description a filter reads through the record's documentInfo: its layers, the
 * merged image and the selection, each channel a descriptor that is also a channel port. The
 * layouts are ours, in the order the host fills the fields. Plain C, as FilterRecord.h. */
#include <stdint.h>

#include "plugins/abi/FilterRecord.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Port ids: (layer << 8) | channel, channel 0xFE the transparency; the merged image's ids have
 * their upper 24 bits set; a filter's own ports are 0xFFFFFE00 | slot. */
#define KV_PORT_TRANSPARENCY 0xFEu
#define KV_PORT_MERGED 0xFFFFFF00u
#define KV_PORT_MERGED_TRANSPARENCY 0xFFFFFFFEu
#define KV_PORT_SELECTION 0xFFFFFFFDu
#define KV_PORT_HOST 0xFFFFFE00u

enum {
  kKvChannelGray = 0,
  kKvChannelRed = 1,
  kKvChannelGreen = 2,
  kKvChannelBlue = 3,
  kKvChannelSelection = 19
};

typedef struct KvChannelDesc {
  int32_t minVersion;
  int32_t maxVersion;
  struct KvChannelDesc* next;
  void* port;
  KvRect32 bounds; /* each side as a 16-bit value */
  int32_t depth;
  KvPoint32 tileSize;
  KvPoint32 tileOrigin;
  uint8_t target;
  uint8_t shown;
  int16_t channelType;
  void* contextInfo;
  const char* name;
  void* writePort;
  const uint16_t* unicodeName;
} KvChannelDesc;

typedef struct KvLayerDesc {
  int32_t minVersion;
  int32_t maxVersion;
  struct KvLayerDesc* next;
  KvChannelDesc* compositeChannelsList;
  KvChannelDesc* transparency;
  KvChannelDesc* layerMask;
  int32_t layerID;
  const char* name;
  uint8_t isPixelBased;
  const uint16_t* unicodeName;
} KvLayerDesc;

typedef struct KvDocumentDesc {
  int32_t minVersion;
  int32_t maxVersion;
  int32_t imageMode;
  int32_t depth;
  KvRect32 bounds;
  int32_t hResolution; /* 16.16 */
  int32_t vResolution;
  uint8_t redLUT[256];
  uint8_t greenLUT[256];
  uint8_t blueLUT[256];
  KvChannelDesc* targetCompositeChannels;
  KvChannelDesc* targetTransparency;
  KvChannelDesc* targetLayerMask;
  KvChannelDesc* mergedCompositeChannels;
  KvChannelDesc* mergedTransparency;
  KvChannelDesc* selection;
  KvLayerDesc* layersDescriptor;
} KvDocumentDesc;

/* Where a port's pixels are read to or written from. */
typedef struct KvPixelMemoryDesc {
  void* data;
  int32_t rowBits;
  int32_t colBits;
  int32_t bitOffset;
  int32_t depth;
} KvPixelMemoryDesc;

typedef struct KvScaling {
  KvRect32 sourceRect;
  KvRect32 destinationRect;
} KvScaling;

/* The ChannelPorts suite: 22 slots, then the filter that set it up. */
enum { kKvChannelPortSlots = 22 };
typedef struct KvChannelPortsSuite {
  void* procs[kKvChannelPortSlots];
  void* owner;
} KvChannelPortsSuite;

/* The record's channel-port procedures (version 1, count 3). */
typedef int32_t (*KvReadPixelsProc)(void* port, const KvScaling* scaling, const KvRect32* rect,
                                    const KvPixelMemoryDesc* memory, KvRect32* wrote);
typedef int32_t (*KvWriteBasePixelsProc)(void* port, const KvRect32* rect,
                                         const KvPixelMemoryDesc* memory);
typedef int32_t (*KvReadPortForWritePortProc)(void** readPort, void* writePort);

/* Suite slots a filter calls by type. */
typedef int32_t (*KvPortDepthProc)(void* port, int32_t level, int32_t* depth);
typedef int32_t (*KvPortRectProc)(void* port, int32_t level, KvRect32* rect);
typedef int32_t (*KvPortFlagProc)(void* port, uint8_t* flag);
typedef int32_t (*KvPortReadProc)(void* port, int32_t level, const KvRect32* rect,
                                  const KvPixelMemoryDesc* memory);
typedef int32_t (*KvPortWriteProc)(void* port, const KvRect32* rect,
                                   const KvPixelMemoryDesc* memory);
typedef int32_t (*KvPortReadScaledProc)(void* port, const KvRect32* rect, const KvScaling* scaling,
                                        const KvPixelMemoryDesc* memory);
typedef int32_t (*KvPortNewProc)(void** port, const KvRect32* rect, int32_t depth,
                                 const void* unused);
typedef int32_t (*KvPortDisposeProc)(void** port);
typedef int32_t (*KvSupportsOperationProc)(const char* name, uint8_t* supported);
typedef int32_t (*KvApplyOperationProc)(const char* name, void* input, void* output, void* mask,
                                        void* parameters, const KvRect32* rect);
typedef int32_t (*KvOperationProc)(void* input, void* output, void* mask, void* parameters,
                                   const KvRect32* rect, void* data);
typedef int32_t (*KvRegisterOperationProc)(const char* name, KvOperationProc proc, void* data);
typedef int32_t (*KvUnregisterOperationProc)(const char* name, void** data);
enum {
  kKvPortGetDepth = 1,
  kKvPortGetDataBounds = 2,
  kKvPortGetWriteLimit = 3,
  kKvPortCanWrite = 8,
  kKvPortReadFromLevel = 9,
  kKvPortWriteToBase = 10,
  kKvPortReadScaled = 11,
  kKvPortNew = 13,
  kKvPortDispose = 14,
  kKvPortSupportsOperation = 15,
  kKvPortApplyOperation = 16,
  kKvPortRegisterOperation = 17,
  kKvPortUnregisterOperation = 18
};

#define KV_ERR_NOT_IMPLEMENTED ((int32_t)KV_CODE('!', 'I', 'M', 'P'))

#ifdef __cplusplus
}
#endif

#endif
