#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// How long a holder is waited for, in steps of 10 ms: many times what the
// work under such a lock takes.
constexpr int WAIT_STEPS = 500;

}  // namespace

FileLock::FileLock(const std::string& path) {
    handle_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (handle_ < 0) return;
    for (int step = 0; step < WAIT_STEPS; ++step) {
        if (flock(handle_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

FileLock::~FileLock() {
    // Closing lets go of the lock.
    if (handle_ >= 0) close(handle_);
}
