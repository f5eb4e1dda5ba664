// The debug hooks: each accepts exactly its arguments and does nothing.
// The stdcall ones still pop their own arguments (a wrong count would
// unbalance the host's stack); DBPrintf, cdecl, leaves that to its caller.
#include "qelvm32.h"

extern "C" {

/* ===== DBFile (QELVM32.@87) ===== */
void QELVMAPI DBFile(VMDWord) {}

/* ===== DBPort (QELVM32.@88) ===== */
void QELVMAPI DBPort(VMDWord) {}

/* ===== DBHeap (QELVM32.@89) ===== */
void QELVMAPI DBHeap(VMDWord) {}

/* ===== DBCallBack (QELVM32.@90) ===== */
void QELVMAPI DBCallBack(VMDWord, VMDWord) {}

/* ===== DBPrintf (QELVM32.@91), cdecl: the caller pops ===== */
void QELVMAPIV DBPrintf(const char *, ...) {}

/* ===== DBVPrintf (QELVM32.@92) ===== */
void QELVMAPI DBVPrintf(VMDWord, VMDWord) {}

/* ===== DBAppend (QELVM32.@93) ===== */
void QELVMAPI DBAppend(VMDWord) {}

}  // extern "C"
