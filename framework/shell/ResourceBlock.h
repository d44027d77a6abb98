#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class ResourceIndex;
class gCResourceObject;
class gCStream;

// The block loaders: find a block of one type by id or by exact name, scanning from the file's
// position to the end, then once more from the start up to where the scan began. On success the
// object holds the block's id and name and the file stands at the block's data.
// A null file means the application's system resource file.
// kStatusOk; kStatusBadParameter for a null object; kStatusInvalidFile when there is no file or
// it is not open; kStatusResourceNotFound when no block matches (the file is left where the scan
// began); kStatusResourceRead when a block runs past the end of the file or is too short for its
// id and name; kStatusNoMemory, or the stream's code.
gCStatus LoadResourceBlockById(gCResourceObject* object, uint32_t tag, uint32_t id,
                               gCStream* file = nullptr);
gCStatus LoadResourceBlockByName(gCResourceObject* object, uint32_t tag, gCString name,
                                 gCStream* file = nullptr);

// The file and index a resource load uses.
struct ResourceSource {
  gCStream* file = nullptr;
  ResourceIndex* index = nullptr;
};

// A null file, or the application's system resource file, means that file with its index (the
// index only when it has entries); any other file goes with the index given.
ResourceSource ResolveResourceSource(gCStream* file, ResourceIndex* index);

// How every resource class finds its block before reading its own payload: seek to the block the
// index knows, or to the start of the file when it knows none, then confirm the block by type
// and id or name. kStatusBadParameter without a file; otherwise as the block loaders. `payloadEnd`,
// when given, receives the file offset where the found block ends, so that a payload's own counts
// can be held to its block.
gCStatus LocateResourceById(gCResourceObject* object, uint32_t tag, uint32_t id,
                            const ResourceSource& source, uint64_t* payloadEnd = nullptr);
gCStatus LocateResourceByName(gCResourceObject* object, uint32_t tag, const gCString& name,
                              const ResourceSource& source, uint64_t* payloadEnd = nullptr);
