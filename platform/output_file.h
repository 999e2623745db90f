// An output file that replaces its destination only when it is complete: the
// bytes go to a temporary file in the destination's directory, and commit()
// renames it into place. On every other path the temporary file is removed
// and an existing destination stays as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class OutputFile {
public:
    // dos_path names the destination as the user wrote it; the file replaced
    // is the one dos_create_path gives.
    explicit OutputFile(std::string_view dos_path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the temporary file could not be created or the destination
    // is a read-only file; error() says why.
    bool is_open() const { return file_ != nullptr; }

    // Writes bytes; false once any write has failed (the failure sticks).
    bool write(std::string_view bytes);
    bool put(unsigned char byte);

    // Flushes, closes and renames into place. False (with error()) when any
    // write, the close or the rename failed; the destination is then untouched.
    bool commit();

    // The system's reason for the first failure, e.g. "Permission denied",
    // and its errno value (0 when there was none).
    const std::string& error() const { return error_; }
    int error_number() const { return error_number_; }

private:
    void fail(int error_number);
    void discard();

    std::string destination_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::string error_;
    int error_number_ = 0;
};
