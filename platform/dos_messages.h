// DOS's messages for a file that a command could not open, create or write,
// chosen by the system's errno.
#pragma once

// What the command was doing with the file.
enum DosFileTask {
    DOS_READING,             // opening or reading a file it reads ("File not found")
    DOS_REDIRECTING_OUTPUT,  // opening the file of '>' or '>>' ("File creation error")
    DOS_WRITING,             // creating or writing a file: the reason as DOS names it
};

// The message, without a line end. A lack of handles is "Too many open
// files" whatever the task; writing names a full disk, a refusal and a
// missing directory as DOS does, anything else as "File creation error".
const char* dos_failure_message(DosFileTask task, int error_number);
