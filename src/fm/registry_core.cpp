// The file-system registry: one movable block of 70-byte entries, each a
// copy of a file system's SFMProcs, an in-use flag and its buffering
// record.  Ordinary identifiers are entry index + 1; FS_RESERVED and
// FS_STORAGE resolve through indices of their own.  The block is locked
// at the first look and stays locked until it is resized or freed.
//
//   1. State, identifiers and the table lock
//   2. The dispatcher and the direct lookup
//   3. Lending buffering records
//   4. Installing and uninstalling (FMInstall, FMUninstall)
//   5. FileSpecs of installed file systems (FMCreateSpec)
#include "fm/registry_core.h"

#include <cstring>

#include "fm/os.h"
#include "util/path_core.h"

namespace qelvm::fm {
namespace {

// ---- 1. State, identifiers and the table lock -------------------------------

#pragma pack(push, 1)
struct Entry {
  SFMProcs procs;       // the installer's table, copied at install
  VMDWord inUse;        // 1 while installed
  FMBufFSParms buffer;  // the file system's buffering record
};
#pragma pack(pop)

constexpr int kSlots = 11;
static_assert(sizeof(SFMProcs) == kSlots * sizeof(void *));

// The table's byte size is a 16-bit quantity: 936 entries of 70 bytes
// (65,520), the entry's size with 32-bit pointers (the DLL's; the logic's
// native build has larger entries and keeps the same count).
constexpr VMWord kEntryBytes32 = 70;
static_assert(sizeof(void *) != 4 || sizeof(Entry) == kEntryBytes32);
constexpr VMWord kMaxEntries = 0xFFFF / kEntryBytes32;

constexpr VMShort kNone = -1;

// As a FileSpec's fsId: no file system (-1 resolves to no entry).
constexpr VMShort kNoFileSystem = -1;

struct Registry {
  os::Block table = nullptr;  // held exactly while count > 0
  // The table locked: taken at the first look and kept, since every
  // transfer of an installed file system looks at it; given back before the
  // block is resized or freed.
  Entry *locked = nullptr;
  VMWord count = 0;                  // entries, in use or free
  VMShort reservedIndex = kNone;     // entry serving FS_RESERVED
  VMShort storageIndex = kNone;      // entry serving FS_STORAGE
  bool recordsReady = false;         // the two records below are set up
  FMBufFSParms nativeRecord = {};    // fsId 0
  FMBufFSParms reservedRecord = {};  // FS_RESERVED: survives its uninstall
};

Registry g_registry;

// Index of the entry an identifier names, or -1 when it names none (0, the
// native identifier, never resolves; nor does a reserved one not installed).
int indexOf(VMShort fsId) {
  int index = fsId == FS_RESERVED  ? g_registry.reservedIndex
              : fsId == FS_STORAGE ? g_registry.storageIndex
                                   : fsId - 1;
  return index >= 0 && index < g_registry.count ? index : -1;
}

// The table's entries, locked at the first look; null when the lock fails.
Entry *lockedEntries() {
  if (!g_registry.locked && g_registry.table)
    g_registry.locked = static_cast<Entry *>(os::lockBlock(g_registry.table));
  return g_registry.locked;
}

// Gives the lock back before the block is resized or freed.
void unlockTable() {
  if (g_registry.locked) os::unlockBlock(g_registry.table);
  g_registry.locked = nullptr;
}

// The table for one scope; entries() is null when it cannot be locked.
class TableLock {
 public:
  TableLock() : entries_(lockedEntries()) {}
  TableLock(const TableLock &) = delete;
  TableLock &operator=(const TableLock &) = delete;

  Entry *entries() const { return entries_; }

 private:
  Entry *entries_;
};

// The entry point in slot `slot` of an in-use entry, or null.
void *slotOf(const Entry &entry, int slot) {
  if (!entry.inUse || slot < 0 || slot >= kSlots) return nullptr;
  void *proc;
  std::memcpy(&proc, reinterpret_cast<const char *>(&entry.procs) + slot * sizeof(void *),
              sizeof proc);
  return proc;
}

void setOpen(FileSpec *spec, bool open) {
  if (open) {
    spec->flags |= FSF_OPEN;
  } else {
    spec->flags &= ~FSF_OPEN;
  }
}

}  // namespace

// ---- 2. The dispatcher and the direct lookup ---------------------------------

VMError dispatch(int op, FileSpec *spec, VMDWord arg, VMDWord count, void *buffer) {
  int index = indexOf(spec->fsId);
  if (index < 0) return VME_BADFS;
  TableLock lock;
  if (!lock.entries()) return VME_NOLOCK;
  const Entry &entry = lock.entries()[index];
  if (op < kOpOpenCreate || op > kOpSetEOF || !slotOf(entry, op)) return VME_NOPROC;

  // The entry point runs with the table locked; nothing below touches the
  // entry after the call, so an entry point may itself use the registry.
  const SFMProcs &p = entry.procs;
  VMError status = VME_OK;
  switch (op) {
    case kOpOpenCreate:
      spec->flags |= FSF_WRITE;
      status = p.openCreate(spec);
      setOpen(spec, status == VME_OK);
      break;
    case kOpOpen:
      if (arg == FM_MODE_WRITE || arg == FM_MODE_SHAREWRITE) {
        spec->flags |= FSF_WRITE;
      } else {
        spec->flags &= ~FSF_WRITE;
      }
      status = p.open(spec, arg);
      setOpen(spec, status == VME_OK);
      break;
    case kOpRemove:
    case kOpClose:
      // What remove and close report is not passed on: the file is gone or
      // closed for the file manager either way.
      if (op == kOpRemove) {
        p.remove(spec);
      } else {
        p.close(spec);
      }
      spec->flags &= ~(FSF_OPEN | FSF_MARK);
      break;
    case kOpRead: status = p.read(spec, arg, count, buffer); break;
    case kOpWrite: status = p.write(spec, arg, count, buffer); break;
    case kOpFlush: status = p.flush(spec); break;
    case kOpSetEOF: status = p.setEOF(spec, arg); break;
  }
  return status;
}

VMError findProc(VMShort fsId, int slot, void **proc) {
  *proc = nullptr;
  int index = indexOf(fsId);
  if (index < 0) return VME_BADFS;
  TableLock lock;
  if (!lock.entries()) return VME_NOLOCK;
  const Entry &entry = lock.entries()[index];
  if (!entry.inUse) return VME_NOPROC;
  *proc = slotOf(entry, slot);
  return VME_OK;
}

void *procOf(VMShort fsId, int slot) {
  void *proc;
  findProc(fsId, slot, &proc);
  return proc;
}

// ---- 3. Lending buffering records --------------------------------------------

FMBufFSParms *borrowBufRecord(VMShort fsId) {
  if (!g_registry.recordsReady) {
    // Native files may be buffered on request but have no default sizes;
    // FS_RESERVED starts with nothing allowed.
    g_registry.nativeRecord = FMBufFSParms{1, 1, {}};
    g_registry.reservedRecord = FMBufFSParms{};
    g_registry.recordsReady = true;
  }
  if (fsId == FS_NATIVE) return &g_registry.nativeRecord;
  if (fsId == FS_RESERVED) return &g_registry.reservedRecord;
  int index = indexOf(fsId);  // -1 gives fsId - 1 = -2: no record
  if (index < 0) return nullptr;
  Entry *entries = lockedEntries();
  return entries ? &entries[index].buffer : nullptr;
}

void returnBufRecord(VMShort) {}  // the table stays locked

// ---- 4. Installing and uninstalling -------------------------------------------

VMError fmInstall(const SFMProcs *procs, VMShort *fsId) {
  int index = -1;
  bool added = true;
  if (g_registry.count == 0) {
    g_registry.table = os::allocBlock(sizeof(Entry));
    if (!g_registry.table) return VME_NOMEM;
    index = 0;
    g_registry.count = 1;
  } else {
    {
      TableLock lock;
      if (!lock.entries()) return VME_NOLOCK;
      for (int i = 0; i < g_registry.count; ++i) {
        if (!lock.entries()[i].inUse) {
          index = i;
          break;
        }
      }
    }
    if (index >= 0) {
      added = false;
    } else {
      if (g_registry.count >= kMaxEntries) return VME_NORESIZE;
      unlockTable();
      VMError status = os::resizeBlock(&g_registry.table, (g_registry.count + 1u) * sizeof(Entry));
      if (status) return status;
      index = g_registry.count++;
    }
  }

  {
    TableLock lock;
    if (!lock.entries()) {
      // The new entry holds nothing yet: give it back (the block keeps its
      // size; the next growth asks for the same).
      if (added && --g_registry.count == 0) {
        unlockTable();
        os::freeBlock(g_registry.table);
        g_registry.table = nullptr;
      }
      return VME_NOLOCK;
    }
    Entry &entry = lock.entries()[index];
    std::memcpy(&entry.procs, procs, sizeof entry.procs);
    entry.inUse = 1;
    std::memset(&entry.buffer, 0, sizeof entry.buffer);
  }

  if (*fsId == FS_RESERVED) {
    g_registry.reservedIndex = static_cast<VMShort>(index);
  } else if (*fsId == FS_STORAGE) {
    g_registry.storageIndex = static_cast<VMShort>(index);
  } else {
    *fsId = static_cast<VMShort>(index + 1);
  }
  return VME_OK;
}

void fmUninstall(VMShort fsId) {
  int index;
  if (fsId == FS_RESERVED) {
    index = g_registry.reservedIndex;
    g_registry.reservedIndex = kNone;
  } else if (fsId == FS_STORAGE) {
    index = g_registry.storageIndex;
    g_registry.storageIndex = kNone;
  } else {
    index = fsId - 1;
  }
  if (index < 0 || index >= g_registry.count) return;

  bool trimmed = false;
  {
    TableLock lock;
    if (!lock.entries()) return;
    Entry *entries = lock.entries();
    entries[index].inUse = 0;
    if (index == g_registry.count - 1) {
      while (g_registry.count != 0 && !entries[g_registry.count - 1].inUse) --g_registry.count;
      trimmed = true;
    }
  }
  if (!trimmed) return;
  unlockTable();
  if (g_registry.count == 0) {
    os::freeBlock(g_registry.table);
    g_registry.table = nullptr;
  } else {
    // A table that cannot shrink just stays larger than count entries.
    os::resizeBlock(&g_registry.table, g_registry.count * sizeof(Entry));
  }
}

// ---- 5. FileSpecs of installed file systems -----------------------------------

VMError fmCreateSpec(FileSpec *spec, VMShort fsId, VMDWord tag, const char *name,
                     const void *slots) {
  int index = indexOf(fsId);
  if (index < 0) return VME_BADFS;

  std::memset(spec, 0, FS_FIELDS_OFFSET);
  spec->fsId = fsId;
  spec->tag = tag;
  if (name && name[0]) {
    // FS_STORAGE names are paths using the whole field; any other file
    // system owns the bytes after the 32-byte name.
    std::size_t room = fsId == FS_STORAGE ? sizeof spec->name : FS_NAME_ROOM;
    std::size_t length = boundedLength(name, room);
    if (length == room) {
      // Cut, the name would be another file's (a shorter path, or another
      // name in the file system's own namespace).  The record is left
      // naming no file system, so that every later use of it fails with
      // VME_BADFS instead of reaching a file: an empty name would make
      // the next create a temporary file.
      spec->fsId = kNoFileSystem;
      return VME_FAILED;
    }
    std::memcpy(spec->name, name, length + 1);
  } else {
    spec->flags |= FSF_TEMP;
  }

  TableLock lock;
  if (!lock.entries()) return VME_NOLOCK;
  const Entry &entry = lock.entries()[index];
  if (!slotOf(entry, 0)) return VME_NOPROC;
  return entry.procs.createSpec(spec, slots);
}

}  // namespace qelvm::fm
