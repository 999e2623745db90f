#include "make/runner.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "make/dos.h"
#include "make/errors.h"
#include "make/update.h"

namespace {

void write_now(std::FILE* stream, const std::string& text) {
    if (stream == stderr) flush_standard_output();
    std::fputs(text.c_str(), stream);
}

// Each line runs as it is handed over, on make's own outputs.
class SerialRunner : public Runner {
public:
    void begin_target(const Item&, const std::string& target, const TargetState& before) override {
        set_command_target(target, before);
    }
    Verdict run_line(char* line) override { return run_command(line); }
    void target_made(const Item&) override { set_command_target({}, {}); }
    void message(std::FILE* stream, const std::string& text) override { write_now(stream, text); }
    bool holds_messages() const override { return false; }
    Verdict settle() override { return {}; }
    void abandon() override {}
    void finish_output() override {}
};

// -n: each line is printed as expanded, prefixes included, and none runs.
class ListingRunner : public SerialRunner {
public:
    void begin_target(const Item&, const std::string&, const TargetState&) override {}
    Verdict run_line(char* line) override {
        std::printf("%s\n", line);
        return {};
    }
    void target_made(const Item&) override {}
};

SerialRunner serial_runner;
ListingRunner listing_runner;
Runner* chosen = nullptr;

}  // namespace

Runner& current_runner() {
    if (no_execute) return listing_runner;
    return chosen ? *chosen : serial_runner;
}

void use_runner(Runner* runner) { chosen = runner; }

void end_run(const Verdict& verdict) {
    if (verdict.next == Next::FATAL) fatal_error("%s", verdict.fatal);
    throw MakeEnd{verdict.status, verdict.signal};
}

void settle_run() {
    Verdict verdict = current_runner().settle();
    if (verdict.next != Next::CONTINUE) end_run(verdict);
}

MakeEnd run_to_end(const std::function<void()>& work) {
    MakeEnd end{0};
    try {
        work();
    } catch (const MakeEnd& thrown) {
        end = thrown;
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
        end = MakeEnd{10};
    }
    if (end.signal == 0) current_runner().finish_output();
    return end;
}

void put_text(std::FILE* stream, const std::string& text) { current_runner().message(stream, text); }

void put_message(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    put_text(stream, text);
}
