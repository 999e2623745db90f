#include "platform/dos_messages.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

TEST(DosMessages, ByTaskAndErrno) {
    struct Case {
        DosFileTask task;
        int error;
        const char* message;
    } cases[] = {
        {DOS_READING, ENOENT, "File not found"},
        {DOS_READING, EACCES, "File not found"},
        {DOS_READING, EISDIR, "File not found"},
        {DOS_READING, EMFILE, "Too many open files"},
        {DOS_READING, ENFILE, "Too many open files"},
        {DOS_REDIRECTING_OUTPUT, ENOENT, "File creation error"},
        {DOS_REDIRECTING_OUTPUT, EACCES, "File creation error"},
        {DOS_REDIRECTING_OUTPUT, EMFILE, "Too many open files"},
        {DOS_WRITING, ENOSPC, "Insufficient disk space"},
        {DOS_WRITING, EFBIG, "Insufficient disk space"},
        {DOS_WRITING, EACCES, "Access denied"},
        {DOS_WRITING, EPERM, "Access denied"},
        {DOS_WRITING, EROFS, "Access denied"},
        {DOS_WRITING, EISDIR, "Access denied"},
        {DOS_WRITING, ENOENT, "Path not found"},
        {DOS_WRITING, ENOTDIR, "Path not found"},
        {DOS_WRITING, EMFILE, "Too many open files"},
        {DOS_WRITING, ENFILE, "Too many open files"},
        {DOS_WRITING, EIO, "File creation error"},
        {DOS_WRITING, 0, "File creation error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(dos_failure_message(c.task, c.error)), c.message) << c.task << " " << c.error;
}
