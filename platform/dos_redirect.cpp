// Redirection of the standard handles, one way for the command interpreter
// and for make.
#include "platform/dos_redirect.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/dos_dirs.h"
#include "platform/dos_process.h"

namespace {

// Closes a handle without losing the errno of what failed before.
void close_quietly(int handle) {
    int error = errno;
    dos_close(handle);
    errno = error;
}

}  // namespace

int dos_open_redirection(std::string_view dos_path, DosOpenMode mode) {
    if (DosDevice device = dos_device(dos_path); device != DEVICE_NONE)
        return dos_open_device(device, mode != DOS_OPEN_READ);
    if (mode == DOS_OPEN_READ) return dos_open_read(dos_path);
    if (mode == DOS_OPEN_REPLACE) return dos_create(dos_path);
    int handle = dos_open_write(dos_path);
    if (handle == -1) return dos_create(dos_path);
    if (dos_seek_end(handle) == -1) {
        close_quietly(handle);
        return -1;
    }
    return handle;
}

int dos_redirect(int standard, std::string_view dos_path, DosOpenMode mode, int& saved) {
    saved = dos_duplicate(standard);
    if (saved == -1) return DOS_NO_FREE_HANDLE;
    dos_close(standard);
    // CON is this program's own standard handle, which is the saved one now.
    int handle = dos_device(dos_path) == DEVICE_CON ? fcntl(saved, F_DUPFD, 0) : dos_open_redirection(dos_path, mode);
    // Where a lower handle was free, the file is moved onto the standard
    // number, so that started programs find it there.
    if (handle != -1 && handle != standard) {
        int moved = dos_force_duplicate(handle, standard);
        close_quietly(handle);
        handle = moved == -1 ? -1 : standard;
    }
    if (handle == -1) {
        int error = errno;
        dos_restore_handle(standard, saved);
        errno = error;
        return DOS_NOT_OPENED;
    }
    return 0;
}

void dos_restore_handle(int standard, int& saved) {
    if (saved == -1) return;
    dos_force_duplicate(saved, standard);
    dos_close(saved);
    saved = -1;
}
