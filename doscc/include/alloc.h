/* alloc.h of Turbo C: the memory functions of stdlib.h. The far heap
   (farmalloc, coreleft) is not there. */
#ifndef DOSCC_ALLOC_H
#define DOSCC_ALLOC_H
#include <stdlib.h>
#endif
