/* mem.h of Turbo C: the memory functions of string.h (memicmp comes with
   every source doscc compiles). */
#ifndef DOSCC_MEM_H
#define DOSCC_MEM_H
#include <string.h>
#endif
