// Reading and rewriting a loaded module's import address table, from the
// outside: the module's bytes on disk stay exactly as shipped.
//
//   1. Walking the import directory
//   2. Rewriting one slot
//   3. Resolving a module that was mapped without its imports
//   4. Standing in for one import for a while
#pragma once

#include <cstring>

#include <windows.h>

namespace rel {

// One by-name import of a module: the DLL it comes from, the function's
// name and the address-table slot the module calls through.
struct ImportSlot {
  const char *dll;
  const char *name;
  void **slot;
};

// ---- 1. Walking the import directory ---------------------------------------

// Calls visit(const ImportSlot &) for every import of `module` that is taken
// by name (imports by ordinal are skipped: the hooks are chosen by name).
// Returns false when the module has no readable import directory.
template <class Visit>
bool forEachImport(HMODULE module, Visit visit) {
  auto *base = reinterpret_cast<BYTE *>(module);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return false;
  for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name;
       ++d) {
    const char *dll = reinterpret_cast<const char *>(base + d->Name);
    // The name table (OriginalFirstThunk) keeps the names after binding;
    // old linkers leave it 0 and the address table holds them until bound.
    DWORD names = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    auto *name = reinterpret_cast<IMAGE_THUNK_DATA32 *>(base + names);
    auto *slot = reinterpret_cast<IMAGE_THUNK_DATA32 *>(base + d->FirstThunk);
    for (; name->u1.AddressOfData; ++name, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal)) continue;
      auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + name->u1.AddressOfData);
      visit(ImportSlot{dll, reinterpret_cast<const char *>(byName->Name),
                       reinterpret_cast<void **>(&slot->u1.Function)});
    }
  }
  return true;
}

// ---- 2. Rewriting one slot ---------------------------------------------------

// Writes `value` into an address-table slot, lifting the page protection
// for the write.  Returns the slot's previous value (null on failure).
void *writeSlot(void **slot, void *value);

// ---- 3. Resolving a module mapped without its imports ------------------------

// For a module mapped with DONT_RESOLVE_DLL_REFERENCES: fills every slot of
// its address table the way the loader would (LoadLibraryA of each DLL,
// GetProcAddress of each name or ordinal), but asks pick(dll, name, real)
// first; pick returns the address to store (real, or a hook).  Returns
// false when a DLL or a function cannot be found.
template <class Pick>
bool resolveImports(HMODULE module, Pick pick) {
  bool ok = true;
  auto *base = reinterpret_cast<BYTE *>(module);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return true;
  for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name;
       ++d) {
    const char *dll = reinterpret_cast<const char *>(base + d->Name);
    HMODULE from = LoadLibraryA(dll);
    if (!from) return false;
    DWORD names = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    auto *name = reinterpret_cast<IMAGE_THUNK_DATA32 *>(base + names);
    auto *slot = reinterpret_cast<IMAGE_THUNK_DATA32 *>(base + d->FirstThunk);
    for (; name->u1.AddressOfData; ++name, ++slot) {
      const char *fn = nullptr;
      FARPROC real;
      if (IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal)) {
        real = GetProcAddress(from, MAKEINTRESOURCEA(IMAGE_ORDINAL32(name->u1.Ordinal)));
      } else {
        fn = reinterpret_cast<const char *>(
            reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + name->u1.AddressOfData)->Name);
        real = GetProcAddress(from, fn);
      }
      if (!real) {
        ok = false;
        continue;
      }
      void *use =
          fn ? pick(dll, fn, reinterpret_cast<void *>(real)) : reinterpret_cast<void *>(real);
      writeSlot(reinterpret_cast<void **>(&slot->u1.Function), use);
    }
  }
  return ok;
}

// ---- 4. Standing in for one import ------------------------------------------

// While the object lives, `module`'s calls of the import `name` go to
// `standIn` (a function of the same type and calling convention), which
// plays a behaviour of the platform that the platform here does not show;
// the slot's previous entry (the real function, or its fault hook) comes
// back afterwards.  found() is false when the module does not import name.
class ScopedImport {
 public:
  ScopedImport(HMODULE module, const char *name, void *standIn) {
    forEachImport(module, [&](const ImportSlot &s) {
      if (!slot_ && std::strcmp(s.name, name) == 0) slot_ = s.slot;
    });
    if (slot_) previous_ = writeSlot(slot_, standIn);
  }
  ~ScopedImport() {
    if (slot_) writeSlot(slot_, previous_);
  }
  ScopedImport(const ScopedImport &) = delete;
  ScopedImport &operator=(const ScopedImport &) = delete;

  bool found() const { return slot_ != nullptr; }

 private:
  void **slot_ = nullptr;
  void *previous_ = nullptr;
};

}  // namespace rel
