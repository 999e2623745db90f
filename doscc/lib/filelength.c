/* filelength: the size of the open file, or -1 (errno set). */
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

long filelength(int handle) {
    struct stat st;
    if (fstat(handle, &st) != 0) return -1L;
    if (st.st_size > LONG_MAX) {
        errno = EOVERFLOW;
        return -1L;
    }
    return (long)st.st_size;
}
