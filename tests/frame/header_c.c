/* The public header compiles as C99: its layout checks run here too. */
#include "qelvm32.h"

int qelvm_header_c_filespec_size(void) { return (int)sizeof(FileSpec); }
