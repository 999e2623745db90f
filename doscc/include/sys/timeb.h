/* sys\timeb.h of the DOS C libraries: ftime and struct timeb. The system's
   own header is used where it has one; this one stands in where it has
   not. */
#ifndef DOSCC_SYS_TIMEB_H
#define DOSCC_SYS_TIMEB_H
#include <sys/time.h>
#include <time.h>

struct timeb {
    time_t time;
    unsigned short millitm;
    short timezone;
    short dstflag;
};

static __inline__ __attribute__((unused)) int __doscc_ftime(struct timeb *__tp) {
    struct timeval __tv;
    if (gettimeofday(&__tv, 0) != 0) return -1;
    __tp->time = __tv.tv_sec;
    __tp->millitm = (unsigned short)(__tv.tv_usec / 1000);
    __tp->timezone = 0;
    __tp->dstflag = 0;
    return 0;
}
#define ftime(tp) __doscc_ftime(tp)
#endif
