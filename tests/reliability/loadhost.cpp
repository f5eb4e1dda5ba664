// A host that loads QELVM32.dll with a loader step of its own, so that the
// library's process-attach work (the start-up registry script) runs with
// its imports already hooked.
//
// The system loader resolves a DLL's imports and runs its entry point in
// one step, before any caller could patch the import table.  So this host
// asks the system only to map the DLL (DONT_RESOLVE_DLL_REFERENCES: the
// sections are placed and relocated, nothing is resolved or run), fills the
// import table itself with the hooks in place, runs the TLS callbacks and
// the entry point with DLL_PROCESS_ATTACH as the loader would, and then
// uses the library through GetProcAddress.  The DLL file is the one
// shipped; only the order of the loader's steps differs.
//
// Usage: loadhost DLL N [IMPORTS [nosse2]]
//   N        the fallible call to fail during the attach (0: none)
//   IMPORTS  comma-separated imports to count and fail (default: all; ""
//            for all when nosse2 follows)
//   nosse2   IsProcessorFeaturePresent says the processor has no SSE2, as
//            an older one would; after a refused attach the detach the
//            loader sends follows, and nothing of the library is called.
// Prints one line:  attach=<0|1> calls=<n> fired=<description|none>
//                   revision=<hex> held=<count>
// followed by one "held: ..." line per resource still held, and exits 0;
// exit 2 when the DLL cannot be mapped or resolved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "reliability/faults.h"
#include "reliability/iat.h"

namespace {

using Entry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);
using Callback = void(WINAPI *)(PVOID, DWORD, PVOID);

IMAGE_NT_HEADERS32 *headers(HMODULE m) {
  auto *base = reinterpret_cast<BYTE *>(m);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  return reinterpret_cast<IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
}

// The TLS callbacks, as the loader calls them before the entry point.
void runTlsCallbacks(HMODULE m, DWORD reason) {
  const IMAGE_DATA_DIRECTORY &dir =
      headers(m)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  if (!dir.VirtualAddress) return;
  auto *tls =
      reinterpret_cast<IMAGE_TLS_DIRECTORY32 *>(reinterpret_cast<BYTE *>(m) + dir.VirtualAddress);
  // AddressOfCallBacks is a virtual address, already relocated.
  auto *cb = reinterpret_cast<Callback *>(static_cast<std::uintptr_t>(tls->AddressOfCallBacks));
  for (; cb && *cb; ++cb) (*cb)(m, reason, nullptr);
}

BOOL(WINAPI *realFeature)(DWORD) = nullptr;

// A processor without SSE2 (PF_XMMI64_INSTRUCTIONS_AVAILABLE).
BOOL WINAPI withoutSse2(DWORD feature) {
  return feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE ? FALSE : realFeature(feature);
}

bool noSse2 = false;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: loadhost DLL N [IMPORTS [nosse2]]\n");
    return 2;
  }
  long n = std::atol(argv[2]);
  const char *only = argc > 3 ? argv[3] : "";
  noSse2 = argc > 4 && std::strcmp(argv[4], "nosse2") == 0;

  HMODULE m = LoadLibraryExA(argv[1], nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!m) {
    std::fprintf(stderr, "loadhost: cannot map %s (%lu)\n", argv[1], GetLastError());
    return 2;
  }
  rel::setHookedModule(m);
  if (!rel::resolveImports(m, [](const char *, const char *name, void *real) {
        if (noSse2 && std::strcmp(name, "IsProcessorFeaturePresent") == 0) {
          realFeature = reinterpret_cast<BOOL(WINAPI *)(DWORD)>(real);
          return reinterpret_cast<void *>(withoutSse2);
        }
        return rel::hookFor(name, real);
      })) {
    std::fprintf(stderr, "loadhost: cannot resolve the imports of %s\n", argv[1]);
    return 2;
  }

  auto entry = reinterpret_cast<Entry>(reinterpret_cast<BYTE *>(m) +
                                       headers(m)->OptionalHeader.AddressOfEntryPoint);
  rel::beginLedger();
  rel::arm(n, only);
  runTlsCallbacks(m, DLL_PROCESS_ATTACH);
  BOOL attached = entry(m, DLL_PROCESS_ATTACH, nullptr);
  rel::disarm();
  const rel::Fired *f = rel::fired();
  long calls = rel::fallibleCalls();

  // The library answers afterwards, unless the attach was refused: then the
  // loader sends the detach, and the library is unloaded.
  unsigned long rev = 0;
  if (attached) {
    using Revision = DWORD(WINAPI *)();
    auto revision = reinterpret_cast<Revision>(GetProcAddress(m, "VMRevision"));
    rev = revision ? revision() : 0;
  } else {
    entry(m, DLL_PROCESS_DETACH, nullptr);
    runTlsCallbacks(m, DLL_PROCESS_DETACH);
  }

  // The C runtime's own blocks (made by its start-up) are not the script's.
  std::vector<std::string> held = rel::heldResources(false);
  std::printf("attach=%d calls=%ld fired=%s revision=%08lx held=%u\n", attached ? 1 : 0, calls,
              f ? rel::describe(*f).c_str() : "none", rev, static_cast<unsigned>(held.size()));
  for (const std::string &h : held) std::printf("held: %s\n", h.c_str());
  std::fflush(stdout);
  // No detach: the library keeps nothing to tear down, and the process ends.
  ExitProcess(0);
}
