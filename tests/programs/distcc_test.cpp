// Builds across machines: make -j drives distcc. A distccd on the loopback
// address, open to 127.0.0.1 alone, stands for the helper machines; a
// generated project of 41 sources is built through it with -j8, and
// distccd's log shows that it compiled every one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr int PARTS = 40;

std::string found_program(const std::string& name) {
    RunOptions options;
    options.env = testing_support::base_env();
    RunResult r = testing_support::run("/bin/sh", {"-c", "command -v " + name}, options);
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// A TCP port on 127.0.0.1 that nothing listens on now.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// distccd in the foreground, listening on 127.0.0.1 only and serving only
// 127.0.0.1; as root it runs as nobody, since it refuses to compile as root.
// It is stopped, with every process it started, when this goes.
class DistccServer {
public:
    explicit DistccServer(const std::string& distccd) : port_(free_port()) {
        // nobody must reach its log and its temporary directory.
        const std::string parent = dir_.path().substr(0, dir_.path().rfind('/'));
        chmod(parent.c_str(), 0711);
        chmod(dir_.path().c_str(), 0755);
        dir_.write("log", "");
        chmod(dir_.file("log").c_str(), 0666);
        dir_.mkdir("tmp");
        chmod(dir_.file("tmp").c_str(), 01777);
        std::vector<std::string> args{
            "--daemon",   "--no-detach",         "--listen", "127.0.0.1", "--allow",     "127.0.0.1",
            "--port",     std::to_string(port_), "--jobs",   "8",         "--log-level", "info",
            "--log-file", dir_.file("log")};
        if (geteuid() == 0) args.insert(args.end(), {"--user", "nobody"});
        RunOptions options;
        options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + dir_.file("tmp"), "LANG=C"};
        options.timeout_seconds = 10;
        server_ = std::make_unique<testing_support::GroupRun>(distccd, args, options);
    }
    ~DistccServer() {
        kill(-server_->pid(), SIGTERM);
        server_->finish();
    }
    // Waits until it has started: its log says so once it listens.
    bool started() const {
        for (int i = 0; i < 500; ++i) {
            if (log().find("daemon started") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string hosts() const { return "127.0.0.1:" + std::to_string(port_) + "/8"; }
    std::string log() const { return dir_.read("log"); }

    // The compiles it did for a client on 127.0.0.1.
    int compiles_served() const {
        const std::string text = log();
        int count = 0;
        for (std::size_t at = text.find("client: 127.0.0.1:"); at != std::string::npos;
             at = text.find("client: 127.0.0.1:", at + 1))
            if (text.compare(text.find(' ', at + 8) + 1, 10, "COMPILE_OK") == 0) ++count;
        return count;
    }

private:
    TempDir dir_;
    int port_;
    std::unique_ptr<testing_support::GroupRun> server_;
};

std::string part_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "part%02d", i);
    return name;
}

// The objects of the project, in the order of its rule line.
std::string objects() {
    std::string list;
    for (int i = 1; i <= PARTS; ++i) list += part_name(i) + ".o ";
    return list + "main.o";
}

// A project of PARTS sources that each return 1, and main.c, which prints
// their sum; rules come before its rule line.
void write_project(const TempDir& project, const std::string& rules) {
    std::string declarations, sum;
    for (int i = 1; i <= PARTS; ++i) {
        project.write(part_name(i) + ".c", "int " + part_name(i) + "(void) { return 1; }\n");
        declarations += "int " + part_name(i) + "(void);\n";
        sum += " + " + part_name(i) + "()";
    }
    project.write("main.c", "#include <stdio.h>\n" + declarations + "int main(void) { printf(\"%d\\n\", 0" + sum +
                                "); return 0; }\n");
    project.write("makefile", rules + "OBJS = " + objects() + "\n\nprog: $(OBJS)\n\tcc -o prog $(OBJS)\n");
}

class Distcc : public ::testing::Test {
protected:
    void SetUp() override {
        distcc_ = found_program("distcc");
        distccd_ = found_program("distccd");
        if (distcc_.empty() || distccd_.empty()) GTEST_SKIP() << "distcc is not installed (Debian package distcc)";
        server_ = std::make_unique<DistccServer>(distccd_);
        ASSERT_TRUE(server_->started()) << server_->log();
        state_.mkdir("distcc");
    }
    // The environment of a client that compiles on the server only.
    std::vector<std::string> client_env(const std::string& path) const {
        return {"PATH=" + path,
                "HOME=" + state_.path(),
                "LANG=C",
                "DISTCC_HOSTS=" + server_->hosts(),
                "DISTCC_DIR=" + state_.file("distcc"),
                "DISTCC_FALLBACK=0"};
    }

    std::string distcc_, distccd_;
    std::unique_ptr<DistccServer> server_;
    TempDir state_;
};

}  // namespace

TEST_F(Distcc, MakeJobsCompileOnTheServer) {
    TempDir project;
    write_project(project, "CC = cc\n\n.c.o:\n\t$(CC) -c $*.c -o $@\n\n");
    RunOptions options;
    options.cwd = project.path();
    options.env = client_env("/usr/bin:/bin");
    options.timeout_seconds = 300;
    RunResult r = testing_support::run(testing_support::bin_path("make"), {"-j8", "CC=distcc cc"}, options);
    std::string expected;
    for (int i = 1; i <= PARTS; ++i) expected += "    distcc cc -c " + part_name(i) + ".c -o " + part_name(i) + ".o\n";
    expected += "    distcc cc -c main.c -o main.o\n    cc -o prog " + objects() + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(server_->compiles_served(), PARTS + 1) << server_->log();

    RunResult program = testing_support::run(project.file("prog"), {}, options);
    EXPECT_EQ(program.out, std::to_string(PARTS) + "\n");
}

// doscc compiles with $CC: with CC set to "distcc cc" in the environment, a
// DOS project's compiles go to the server too. make's built-in .c.o rule
// calls cc, which in the DOS world is doscc.
TEST_F(Distcc, DosccCompilesOnTheServer) {
    const std::string dosbin = DOSBIN_BUILD_DIR;
    if (access((dosbin + "/cc").c_str(), X_OK) != 0) GTEST_SKIP() << "the build has no dosbin directory";
    TempDir project;
    write_project(project, "");
    RunOptions options;
    options.cwd = project.path();
    options.env = client_env(dosbin + ":/usr/bin:/bin");
    options.env.push_back("CC=distcc cc");
    options.timeout_seconds = 300;
    RunResult r = testing_support::run(dosbin + "/make", {"-j8"}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(server_->compiles_served(), PARTS + 1) << server_->log();
    RunResult program = testing_support::run(project.file("prog"), {}, options);
    EXPECT_EQ(program.out, std::to_string(PARTS) + "\n");
}
