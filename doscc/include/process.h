/* process.h of the DOS C libraries: ending a program, running a command
   and the exec functions, as POSIX has them. The spawn functions are not
   there. */
#ifndef DOSCC_PROCESS_H
#define DOSCC_PROCESS_H
#include <stdlib.h>
#include <unistd.h>
#endif
