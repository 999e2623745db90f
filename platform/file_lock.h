// An exclusive lock on a file while the object lives, for a read, change
// and write of a file that several programs share at once (doscc's cache,
// which the compiles of a make -j reach side by side). The lock file is made
// when it is missing and stays. A holder that does not let go (a stopped
// program) is waited for a few seconds at most; then the object goes on
// without the lock, as it does where no lock can be had.
#pragma once

#include <string>

class FileLock {
public:
    // Takes the lock on the file at path (a POSIX path), waiting a few
    // seconds at most.
    explicit FileLock(const std::string& path);
    // Lets the lock go.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when the lock was had; false when the object goes on without it.
    bool held() const { return held_; }

private:
    int handle_ = -1;
    bool held_ = false;
};
