// An output file that replaces its destination only when it is complete: the
// bytes go to a temporary file in the destination's directory, and commit()
// renames it into place, keeping the old file's mode, owner and group. On
// every other path, and when the program is ended by SIGINT, SIGTERM, SIGHUP
// or SIGQUIT, the temporary file is removed and an existing destination
// stays as it was.
//
// Where a replacement would change what the name is or what others see, the
// destination is written as it stands, as opening it for writing would: a
// FIFO or a device, a file with other hard links, a file whose owner or group
// a new file could not keep, a file in a directory that is not writable.
// The DOS devices NUL and CON (dos_device) are the null device and this
// program's standard output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class OutputFile {
public:
    // dos_path names the destination as the user wrote it; the file written
    // is the one dos_create_path gives, symbolic links followed (a link whose
    // target does not exist yet creates the target).
    //
    // read_first: the destination is also the first thing read into it (COPY
    // a+b a). Written in place, it is then not cut when it is opened, so what
    // is read of it is still there; each byte is written over by itself, and
    // commit cuts the file behind the last byte written.
    explicit OutputFile(std::string_view dos_path, bool read_first = false);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the destination cannot be written (a directory, a read-only
    // file, a link that loops) or the temporary file could not be created;
    // error() says why.
    bool is_open() const { return file_ != nullptr; }

    // Writes bytes; false once any write has failed (the failure sticks).
    bool write(std::string_view bytes);

    // Writes one byte, as write does.
    bool put(unsigned char byte);

    // Flushes, closes and renames into place. False (with error()) when any
    // write, the close or the rename failed; a replaced destination is then
    // untouched.
    bool commit();

    // The system's reason for the first failure, e.g. "Permission denied".
    const std::string& error() const { return error_; }

    // The errno value of the first failure (0 when there was none).
    int error_number() const { return error_number_; }

private:
    // Opens a temporary file beside the destination, with the mode, owner
    // and group the result must have. 0 or an errno value.
    int open_replacement(const struct stat* existing);
    // Opens the destination itself with flags, to be written as it stands.
    void open_in_place(int flags);
    // Notes a failure; the first one's reason is kept.
    void fail(int error_number);
    // Closes the file and removes the temporary file, if any.
    void discard();

    std::string destination_;
    std::string temporary_;  // empty when the destination is written in place
    std::FILE* file_ = nullptr;
    bool cut_at_commit_ = false;  // written in place, not cut when opened
    bool failed_ = false;
    std::string error_;
    int error_number_ = 0;
};
