#include "platform/dos_messages.h"

#include <cerrno>

const char* dos_failure_message(DosFileTask task, int error_number) {
    if (error_number == EMFILE || error_number == ENFILE) return "Too many open files";
    if (task == DOS_READING) return "File not found";
    if (task == DOS_REDIRECTING_OUTPUT) return "File creation error";
    switch (error_number) {
    case ENOSPC:
    case EFBIG:
        return "Insufficient disk space";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "Access denied";
    case ENOENT:
    case ENOTDIR:
        return "Path not found";
    default:
        return "File creation error";
    }
}
