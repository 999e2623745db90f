// Redirection of the standard handles, one way for the command interpreter
// and for make.
#pragma once

#include <string_view>

// How a redirection or a program opens a file that it is named for its
// input or output.
enum DosOpenMode {
    DOS_OPEN_READ,     // an existing file ("<")
    DOS_OPEN_REPLACE,  // created, or an existing one cut to length 0 (">")
    DOS_OPEN_APPEND,   // an existing file at its end, else a new one (">>")
};

// Opens the file a DOS path names in that mode: NUL and CON (dos_device) are
// the devices, other names go through the DOS view (dos_open_read, dos_create,
// dos_open_write). A handle or -1.
int dos_open_redirection(std::string_view dos_path, DosOpenMode mode);

// Results of dos_redirect besides 0.
constexpr int DOS_NO_FREE_HANDLE = -1;  // the standard handle could not be saved: nothing changed
constexpr int DOS_NOT_OPENED = -2;      // the file could not be opened: the standard handle is as it was

// Gives a standard handle (0 or 1) to the file a DOS path names, as DOS
// redirects a command: the handle is saved in `saved` (kept from started
// programs) and given up before the file is opened, so the file takes its
// number and the redirection needs one free handle, as on DOS. CON stands for
// what the standard handle was. 0, or a result above with errno set (saved
// is then -1).
int dos_redirect(int standard, std::string_view dos_path, DosOpenMode mode, int& saved);

// Gives a redirected standard handle back its saved file and closes the
// saved handle (saved becomes -1); nothing when saved is -1.
void dos_restore_handle(int standard, int& saved);
