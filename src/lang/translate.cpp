// Character translation through the 256-byte table of the language
// resource module (raw data 130): runs of bytes, and foreign file names
// turned into native ones inside a template's directory.
//
//   1. State
//   2. StartTranslation, EndTranslation
//   3. TransText
//   4. FMTransFSpec, TransFileSpec
//
// The table is copied out of the module when translation starts, so that
// switching or releasing language modules meanwhile (VMSetDLLLanguage,
// VMFreeDLLResHdl) cannot leave translation reading an unmapped module.
#include <cstring>

#include "lang/langmod.h"
#include "lang/resource.h"
#include "lang/translate_core.h"
#include "os/modules.h"
#include "util/path_core.h"

namespace qelvm::lang {
namespace {

// ---- 1. State -----------------------------------------------------------

constexpr VMWord kTableId = 130;
constexpr VMWord kDefaultNameId = 10000;
constexpr char kUntitled[] = "Untitled";

unsigned char g_tableCopy[kTableSize];
const unsigned char *g_table;  // g_tableCopy while a table is loaded, else null
VMWord g_handle;               // resource slot holding the table, 0 = none
bool g_active;                 // between StartTranslation and EndTranslation
FileSpec g_template;           // directory of TransFileSpec's names; zero at load

bool translating() { return g_active && g_table != nullptr; }

}  // namespace
}  // namespace qelvm::lang

using namespace qelvm::lang;

extern "C" {

// ---- 2. Start and end -----------------------------------------------------

/* ===== StartTranslation (QELVM32.@47) ===== */
// The table is copied out of the module (g_tableCopy), so that it outlives
// a module freed meanwhile; its resource slot stays taken until
// EndTranslation.
VMError QELVMAPI StartTranslation(const FileSpec *tmpl) {
  VMModule module = languageModule();  // null: the host's own executable
  VMWord handle = 0;
  void *data = nullptr;
  VMError status = getAndLockResource(module, qelvm::os::resourceNumber(qelvm::os::kRawData),
                                      qelvm::os::resourceNumber(kTableId), &handle, &data);
  if (status == VME_OK && resourceSize(module, handle) < kTableSize) {
    releaseSlot(static_cast<VMShort>(handle));  // a short table would be read past its end
    handle = 0;
    status = VME_FAILED;
  }
  g_handle = handle;
  if (handle != 0) {
    // A slot was obtained: the table is what it holds, or none if the lock
    // failed.  Without a slot an earlier table stays (its slot stays taken).
    if (data != nullptr) {
      std::memcpy(g_tableCopy, data, kTableSize);
      g_table = g_tableCopy;
    } else {
      g_table = nullptr;
    }
  }
  if (tmpl != nullptr) std::memcpy(&g_template, tmpl, sizeof g_template);
  g_active = true;
  return status;
}

/* ===== EndTranslation (QELVM32.@48) ===== */
VMError QELVMAPI EndTranslation(void) {
  g_active = false;
  if (g_handle != 0) releaseSlot(static_cast<VMShort>(g_handle));
  g_handle = 0;
  g_table = nullptr;
  return VME_OK;
}

// ---- 3. Bytes -------------------------------------------------------------

/* ===== TransText (QELVM32.@49) ===== */
VMError QELVMAPI TransText(const void *src, void *dst, VMWord count) {
  if (!translating()) return VME_NOTRANS;
  translateBytes(g_table, src, dst, count);
  return VME_OK;
}

// ---- 4. File names --------------------------------------------------------

/* ===== FMTransFSpec (QELVM32.@51) ===== */
// The name is built in scratch buffers and copied into spec last, so that
// tmpl may be spec itself.
VMError QELVMAPI FMTransFSpec(const FileSpec *tmpl, FileSpec *spec) {
  if (!translating()) return VME_NOTRANS;
  if (spec == nullptr) return VME_NOSPEC;

  char scratch[qelvm::kPathRoom];
  std::size_t length = qelvm::boundedLength(spec->name, qelvm::kPathRoom);
  translateBytes(g_table, spec->name, scratch, length);
  char name[kTransNameMax + 1];
  std::size_t nameLength = keepNameBytes(scratch, length, name, kTransNameMax);
  if (nameLength == 0) {
    nameLength = loadLanguageText(kDefaultNameId, name, sizeof name);
    if (nameLength == 0) {
      std::memcpy(name, kUntitled, sizeof kUntitled);
      nameLength = sizeof kUntitled - 1;
    }
  }

  // The template's path (cut to 259 characters if the host left it
  // unterminated) with its file-name part replaced.  tmpl may be spec.
  char path[qelvm::kPathRoom] = "";
  if (tmpl != nullptr) {
    std::size_t tmplLength = qelvm::boundedLength(tmpl->name, qelvm::kPathRoom - 1);
    std::memcpy(path, tmpl->name, tmplLength);
    path[tmplLength] = '\0';
  }
  std::size_t at = static_cast<std::size_t>(qelvm::locateName(path) - path);
  std::size_t written = placeName(path, qelvm::kPathRoom, at, name, nameLength);
  std::memcpy(spec->name, path, at + written + 1);

  spec->fsId = FS_NATIVE;
  spec->savedStamp = 0;
  spec->curPos = 0;
  spec->osHandle = 0;
  spec->bufSlot = 0;
  spec->flags &= static_cast<VMByte>(
      ~(FSF_DETACHED | FSF_WRITE | FSF_TEMP | FSF_OPEN | FSF_MARK | FSF_SHAREWRITE));
  return VME_OK;
}

/* ===== TransFileSpec (QELVM32.@50) ===== */
VMError QELVMAPI TransFileSpec(FileSpec *spec) {
  if (!g_active) return VME_NOTRANS;
  return FMTransFSpec(&g_template, spec);
}

}  // extern "C"
