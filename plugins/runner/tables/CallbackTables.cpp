/*
 * Builds the procedure tables that a filter calls back through and attaches them to its record.
 * InitFilterCallbackTables fills the file-level tables, some slots with working memory and handle
 * procedures, others with stubs that return a fixed answer. FillTables copies no table: it stores
 * addresses, so a record shows whatever the last fill left there. The fill has to come first,
 * because the tables start zeroed and a zeroed slot is a null procedure.
 */
#include "plugins/runner/tables/CallbackTables.h"

#include "plugins/runner/tables/ChannelPorts.h"
#include "plugins/runner/tables/HandleTable.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

constexpr int16_t kNoProperty = -40;

int32_t TablesDoNothing() { return 0; }
uint8_t TablesNoKey() { return 0; }

// Buffers are handles here: the buffer table shares LockHandle and UnlockHandle with the handle
// table, and disposal ends in DisposeHandle.
void FreeBuffer(KvHandle h) { DisposeHandle(h); }
int32_t BufferSpace() { return GetBufferSpace(); }

// Resource and property procedures of a host that keeps none.
int16_t CountResources(uint32_t) { return 0; }
void* GetResource(uint32_t, int16_t) { return nullptr; }
void DeleteResource(uint32_t, int16_t) {}
int16_t AddResource(uint32_t, void*) { return kKvErrGlobalMemory; }
int16_t GetProperty(uint32_t, uint32_t, int32_t, intptr_t*, void*) { return kNoProperty; }
int16_t SetProperty(uint32_t, uint32_t, int32_t, intptr_t, void*) { return kNoProperty; }

void* Proc(auto fn) { return reinterpret_cast<void*>(fn); }

// The count is stored as given, apart from the list's length: count 14 with an empty list makes a
// table that announces 14 stubs. Slots past the list get TablesDoNothing, so that none stays null.
// The list must not hold more than KV_TABLE_SLOTS entries.
KvProcTable MakeTable(int16_t version, int16_t count, std::initializer_list<void*> procs) {
  KvProcTable t{};
  t.version = version;
  t.count = count;
  std::size_t i = 0;
  for (void* p : procs) t.procs[i++] = p;
  for (; i < KV_TABLE_SLOTS; ++i) t.procs[i] = Proc(&TablesDoNothing);
  return t;
}

KvProcTable gBuffer, gResource, gHandle, gImageServices, gProperty, gChannelPorts, gWriteDescriptor,
    gReadDescriptor;
KvDescriptorParameters gDescriptors{};

}  // namespace

void InitDescriptorParameters() {
  // Every descriptor reads as empty: the key getter says there is no next key.
  gWriteDescriptor = MakeTable(0, 14, {});
  gReadDescriptor = MakeTable(0, 18, {});
  // Has to follow MakeTable, which overwrites the whole table.
  gReadDescriptor.procs[2] = Proc(&TablesNoKey);
  gDescriptors = KvDescriptorParameters{0, 1, 1, nullptr, &gWriteDescriptor, &gReadDescriptor};
}

void InitFilterCallbackTables(void* owner) {
  gBuffer = MakeTable(2, 5,
                      {Proc(&AllocateBuffer), Proc(&LockHandle), Proc(&UnlockHandle),
                       Proc(&FreeBuffer), Proc(&BufferSpace)});
  gResource = MakeTable(
      3, 4, {Proc(&CountResources), Proc(&GetResource), Proc(&DeleteResource), Proc(&AddResource)});
  gHandle = MakeTable(
      1, 8,
      {Proc(&NewHandle), Proc(&DisposeHandle), Proc(&GetHandleSize), Proc(&SetHandleSize),
       Proc(&LockHandle), Proc(&UnlockHandle), Proc(&RecoverSpace), Proc(&DisposeHandle)});
  gImageServices = MakeTable(1, 6, {});
  gProperty = MakeTable(1, 2, {Proc(&GetProperty), Proc(&SetProperty)});
  FillChannelPortProcs(&gChannelPorts);
  InitPSFilterCallbacks(owner);
  InitDescriptorParameters();
}

void FillTables(KvFilterRecord* record) {
  record->bufferProcs = &gBuffer;
  record->resourceProcs = &gResource;
  record->handleProcs = &gHandle;
  record->imageServicesProcs = &gImageServices;
  record->propertyProcs = &gProperty;
  record->channelPortProcs = &gChannelPorts;
  record->descriptorParameters = &gDescriptors;
  record->sSPBasic = BasicSuite();
  record->getPropertyObsolete = Proc(&GetProperty);
  record->colorServices = &PSColorServices;
  record->displayPixels = &PSDisplayPixels;
  record->documentInfo = DocumentDescription();
}

}  // namespace runner
