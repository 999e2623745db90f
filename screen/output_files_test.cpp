// Where the screen tools' output goes: devices, FIFOs, links, files shared
// with others, and a full disk. scrlines serves where the output name is
// given as it stands; the full disk is tried with every converter.
#include "screen/test_images.h"
#include "tests/support/run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace test_images;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

// A user and group that own nothing here.
constexpr int OTHER_ID = 65534;

std::string hello_dump() {
    std::string image = filled_image();
    put_text(image, 0, 0, "HELLO");
    return dump_of(image);
}

RunResult scrlines_to(const TempDir& dir, const std::string& output, int uid = -1) {
    RunOptions options;
    options.cwd = dir.path();
    options.env = testing_support::base_env();
    options.uid = options.gid = uid;
    return testing_support::run(testing_support::bin_path("scrlines"), {"DUMP.BSV", output, "1"}, options);
}

struct stat status_of(const TempDir& dir, const std::string& name) {
    struct stat st {};
    EXPECT_EQ(lstat(dir.file(name).c_str(), &st), 0) << name;
    return st;
}

std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace

// A FIFO, a device node or a terminal is written to; none becomes a file.
TEST(OutputFiles, FifosAndDevicesAreWrittenNeverReplaced) {
    struct Case {
        const char* name;
        bool needs_root;                          // to make device nodes
        std::function<int(const TempDir&)> make;  // the node; a descriptor to read it, or -1
        std::string read;                         // what that descriptor gives
        mode_t type;
    };
    int master = -1, slave = -1;
    const Case cases[] = {
        {"out.fifo", false,
         [](const TempDir& d) {
             EXPECT_EQ(mkfifo(d.file("out.fifo").c_str(), 0644), 0);
             return open(d.file("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
         },
         "HELLO\n", S_IFIFO},
        {"null", true,
         [](const TempDir& d) {
             EXPECT_EQ(mknod(d.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
             return -1;
         },
         "", S_IFCHR},
        // A terminal opens only through its own file system: a link to it.
        {"tty", false,
         [&](const TempDir& d) {
             char name[256];
             EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
             EXPECT_EQ(symlink(name, d.file("tty").c_str()), 0);
             return master;
         },
         "HELLO\r\n", S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && geteuid() != 0) continue;
        TempDir dir;
        dir.write("DUMP.BSV", hello_dump());
        int reader = c.make(dir);
        RunResult r = scrlines_to(dir, c.name);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        if (reader >= 0) {
            fcntl(reader, F_SETFL, O_NONBLOCK);
            EXPECT_EQ(drain(reader), c.read);
            close(reader);
        }
        EXPECT_EQ(status_of(dir, c.name).st_mode & S_IFMT, c.type);
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"DUMP.BSV", c.name}));
    }
    if (slave >= 0) {
        struct stat st;
        EXPECT_EQ(fstat(slave, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the terminal is still a terminal";
        close(slave);
    }
}

// A link leads to the file written; the link stays; a loop is an error.
TEST(OutputFiles, SymbolicLinksAreFollowed) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name, target; the first is the output
        const char* written;                                     // null: the run fails
        std::string err;
    } cases[] = {
        {"to_a_file", {{"OUT.TXT", "real.txt"}}, "real.txt", ""},
        {"to_a_missing_file", {{"OUT.TXT", "sub/made.txt"}}, "sub/made.txt", ""},
        {"loop",
         {{"OUT.TXT", "again"}, {"again", "OUT.TXT"}},
         nullptr,
         "scrlines: cannot write OUT.TXT: Too many levels of symbolic links\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("DUMP.BSV", hello_dump());
        dir.write("real.txt", "old");
        dir.mkdir("sub");
        for (const auto& [name, target] : c.links) ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0);
        RunResult r = scrlines_to(dir, "OUT.TXT");
        EXPECT_EQ(r.status, c.written ? 0 : 1);
        EXPECT_EQ(r.err, c.err);
        if (c.written) {
            EXPECT_EQ(dir.read(c.written), "HELLO\n");
        }
        for (const auto& link : c.links) EXPECT_TRUE(S_ISLNK(status_of(dir, link.first).st_mode)) << link.first;
        std::vector<std::string> files = dir.files();
        EXPECT_EQ(files.size(), 3 + c.links.size()) << "no temporary file left";
    }
}

// Where a new file would change what others see, or cannot be made, the
// file is written as it stands: same inode, same owner and group.
TEST(OutputFiles, WrittenInPlaceWhereAReplacementWouldChangeTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set owners and to drop privileges";
    struct Case {
        const char* name;
        int run_as;  // -1: as root
        uid_t owner;
        gid_t group;
        mode_t file_mode;
        mode_t dir_mode;  // directory owned by root
        bool hard_link;
    } cases[] = {
        {"other_hard_links", -1, 0, 0, 0644, 0755, true},
        {"owner_cannot_be_kept", OTHER_ID, 0, OTHER_ID, 0664, 0777, false},
        {"group_cannot_be_kept", OTHER_ID, OTHER_ID, 0, 0646, 0777, false},
        {"directory_not_writable", OTHER_ID, OTHER_ID, OTHER_ID, 0644, 0755, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("DUMP.BSV", hello_dump());
        chmod(dir.file("DUMP.BSV").c_str(), 0644);
        dir.write("OUT.TXT", "old contents\n");
        ASSERT_EQ(chown(dir.file("OUT.TXT").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(dir.file("OUT.TXT").c_str(), c.file_mode), 0);
        if (c.hard_link) {
            ASSERT_EQ(link(dir.file("OUT.TXT").c_str(), dir.file("SAME.TXT").c_str()), 0);
        }
        ASSERT_EQ(chmod(dir.path().c_str(), c.dir_mode), 0);
        struct stat before = status_of(dir, "OUT.TXT");

        RunResult r = scrlines_to(dir, "OUT.TXT", c.run_as);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        struct stat after = status_of(dir, "OUT.TXT");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.file_mode);
        EXPECT_EQ(dir.read("OUT.TXT"), "HELLO\n");
        if (c.hard_link) {
            EXPECT_EQ(dir.read("SAME.TXT"), "HELLO\n");
        }
        EXPECT_EQ(dir.files().size(), c.hard_link ? 3u : 2u) << "no temporary file left";
    }
}

// A file system with no room left: every converter fails with the reason,
// the old output stays byte for byte, and no temporary file is left.
TEST(OutputFiles, FullFileSystemKeepsTheOldOutput) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    TempDir dir;
    const std::string mount_point = dir.file("small");
    dir.mkdir("small");
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount_point};

    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {"scrpack", {"TITLE"}, "TITLE.PTX"},
        {"scrarray", {"TITLE"}, "TITLE.INC"},
        {"scrlines", {"TITLE.BSV", "TITLE.TXT"}, "TITLE.TXT"},
        {"scrpng", {"TITLE.BSV"}, "TITLE.png"},
    };
    const std::string old_output = "old output \x1a\x00\xff\n";
    dir.write("small/TITLE.BSV", hello_dump());
    for (const Case& c : cases) dir.write(std::string("small/") + c.output, old_output);
    // Fill what is left, a page at a time.
    int filler = open(dir.file("small/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(filler, 0);
    const std::string page(4096, 'f');
    while (write(filler, page.data(), page.size()) > 0) {}
    close(filler);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        RunOptions options;
        options.cwd = mount_point;
        options.env = testing_support::base_env();
        RunResult r = testing_support::run(testing_support::bin_path(c.program), c.args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(c.program) + ": cannot write " + c.output + ": No space left on device\n");
        EXPECT_EQ(dir.read(std::string("small/") + c.output), old_output);
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(mount_point))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"TITLE.BSV", "TITLE.INC", "TITLE.PTX", "TITLE.TXT", "TITLE.png", "filler"}));
}
