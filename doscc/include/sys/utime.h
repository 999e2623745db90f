/* sys\utime.h of Microsoft C: utime and struct utimbuf, which POSIX has in
   utime.h. */
#ifndef DOSCC_SYS_UTIME_H
#define DOSCC_SYS_UTIME_H
#include <utime.h>
#endif
