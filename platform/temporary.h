// A directory for the files that live only while a program runs (doscc's
// copies of DOS sources): made in TMPDIR, else /tmp, and removed with what
// it holds when the object goes, when the program exits, and when SIGINT,
// SIGTERM, SIGHUP or SIGQUIT ends it. Register the ending signals' own
// handling (dos_pass_ending_signals) before the first one is made, so that
// the removal comes first and that handling after it.
#pragma once

#include <string>
#include <string_view>

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // The directory's absolute path; empty when it could not be made, and
    // error() says why.
    const std::string& path() const { return path_; }
    // Why the directory could not be made, or a file not written.
    const std::string& error() const { return error_; }

    // Writes a file at path (inside the directory); false, with error(),
    // when it could not be written.
    bool write(const std::string& path, std::string_view bytes);

    // A file at path that another program will write there, removed with
    // the directory.
    void expect(const std::string& path);

private:
    std::string path_;
    std::string error_;
};
