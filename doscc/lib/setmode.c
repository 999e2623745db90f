/* setmode: text and binary mode are one on POSIX, so nothing changes; the
   mode it had (0, O_TEXT as O_BINARY), or -1 for a handle not open. */
#include <fcntl.h>

int setmode(int handle, int mode) {
    (void)mode;
    return fcntl(handle, F_GETFL) < 0 ? -1 : 0;
}
