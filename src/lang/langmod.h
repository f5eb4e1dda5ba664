// The language resource module as the rest of the library reaches it: the
// module's file name and the text loader over the module cache.
#pragma once

#include "qelvm32.h"

namespace qelvm::lang {

// "QELVMR32.RSL", the language resource module inside a language directory.
inline constexpr char kLangModule[] = QELVM_LANG_MODULE;

// String-table entry id of the language resource module (loaded into the
// cache on first use) into out: at most size - 1 characters, terminated.
// Returns the characters delivered; 0 when the module or the entry is
// missing.  Without a module, or with size 0, out is left untouched.
VMWord loadLanguageText(VMWord id, char *out, VMWord size);

// The language resource module's handle through the cache (VMGetDLLResHdl
// of kLangModule), null when it cannot be loaded.
VMModule languageModule();

}  // namespace qelvm::lang
