// make -j on the system: programs started side by side, each job's output
// in spools, and what processes left in the background write afterwards.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "make/dos.h"
#include "make/jobs.h"

namespace {

bool put_output(std::string_view bytes) { return try_write_standard_output(bytes); }

bool put_error(std::string_view bytes) {
    if (!try_flush_standard_output()) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    return true;
}

// Handles make needs for itself besides the spools of the blocks: the
// standard ones, the makefile, a directory being read, the files of a
// line's redirections.
constexpr int HANDLES_OF_MAKE = 12;

class SpooledProcesses : public JobSystem {
public:
    void begin(std::size_t count) override {
        // One spool for both when make's own outputs are one file, so that
        // what goes to either keeps its order.
        error_with_output_ = dos_same_file(1, 2);
        handles_ = dos_handle_limit() - HANDLES_OF_MAKE;
        status_width_ = dos_is_terminal(2) ? std::max(dos_terminal_width(2), 1) : 0;
        blocks_.clear();
        blocks_.resize(count);
    }

    bool open_block(std::size_t job, bool first) override {
        Block& block = blocks_[job];
        const int needed = error_with_output_ ? 2 : 4;
        if (handles_held() + needed <= handles_) {
            if (block.output.open() && (error_with_output_ || block.error.open())) return true;
            block.output.close();
        }
        // A job without spools writes straight to make's outputs, as
        // without -j: only once it would run alone.
        if (!first || !children_.empty()) return false;
        block.direct = true;
        return true;
    }

    void put(std::size_t job, int handle, std::string_view text) override {
        Block& block = blocks_[job];
        if (block.direct) {
            hide_progress();
            make_outputs().write(handle, text);
        } else {
            (handle == 2 ? error_spool(block) : block.output).write(text);
        }
    }

    LineStart start(std::size_t job, const CommandLine& line) override {
        Block& block = blocks_[job];
        if (block.direct) {
            LineStart start;
            start.result = carry_out(line);
            return start;
        }
        LineStart start = start_command(line, block.output, error_spool(block));
        if (start.child > 0) children_.push_back({start.child, job});
        return start;
    }

    int running() const override { return static_cast<int>(children_.size()); }

    bool wait(std::size_t& job, int& return_word) override {
        DosEnded ended;
        if (!dos_wait_any(ended)) return false;
        auto child =
            std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.first == ended.id; });
        if (child == children_.end()) return false;
        job = child->second;
        return_word = ended.return_word;
        children_.erase(child);
        return true;
    }

    void close_block(std::size_t job) override {
        blocks_[job].output.end_writing();
        blocks_[job].error.end_writing();
    }

    bool write_block(std::size_t job) override {
        Block& block = blocks_[job];
        if (block.direct) return true;
        bool written = copy_lingering() && block.output.copy_new(put_output);
        if (written && block.error.is_open()) written = block.error.copy_new(put_error);
        std::fflush(stderr);
        written = try_flush_standard_output() && written;
        keep_if_written(block.output, false);
        keep_if_written(block.error, true);
        return written;
    }

    void finish_output() override {
        std::chrono::milliseconds pause(1);
        bool written = true;
        while (!lingering_.empty()) {
            for (auto l = lingering_.begin(); l != lingering_.end();) {
                const bool done = !l->spool.written_by_others();
                // Copied after the look, so that nothing written before it is missed.
                written = written && l->spool.copy_new(l->to_error ? put_error : put_output);
                l = done || !written ? lingering_.erase(l) : l + 1;
            }
            if (lingering_.empty()) break;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
        std::fflush(stderr);
    }

    // A status line on standard error when that is a terminal, redrawn in
    // place; never anything else.
    void show_progress(std::size_t finished, std::size_t total, std::string_view target) override {
        if (status_width_ == 0) return;
        std::string text = "\r" + status_line(finished, total, target, status_width_) + "\x1b[K";
        std::fwrite(text.data(), 1, text.size(), stderr);
        status_shown_ = true;
    }

    void hide_progress() override {
        if (!status_shown_) return;
        std::fputs("\r\x1b[K", stderr);
        status_shown_ = false;
    }

private:
    // A job's block: what its lines and make write for standard output, and
    // for standard error when that is another file; or, direct, make's own
    // outputs.
    struct Block {
        DosSpool output;
        DosSpool error;
        bool direct = false;
    };

    // A spool of a block already written that a process left running in the
    // background still writes to.
    struct Lingering {
        DosSpool spool;
        bool to_error;
    };

    DosSpool& error_spool(Block& block) const { return error_with_output_ ? block.output : block.error; }

    // The handles the blocks hold, and those of the spools that processes in
    // the background still write to.
    int handles_held() const {
        int held = static_cast<int>(lingering_.size());
        for (const Block& block : blocks_) held += block.output.handles_held() + block.error.handles_held();
        return held;
    }

    // Copies out what background processes have written to the blocks
    // written before; false when make's outputs cannot be written.
    bool copy_lingering() {
        for (Lingering& l : lingering_)
            if (!l.spool.copy_new(l.to_error ? put_error : put_output)) return false;
        return true;
    }

    // Keeps a spool whose block has been written while others still write to it.
    void keep_if_written(DosSpool& spool, bool to_error) {
        if (spool.is_open() && spool.written_by_others()) lingering_.push_back({std::move(spool), to_error});
        spool.close();
    }

    std::vector<Block> blocks_;
    std::vector<std::pair<int, std::size_t>> children_;  // a running line's program, and its job
    std::vector<Lingering> lingering_;
    bool error_with_output_ = false;
    int status_width_ = 0;  // standard error's columns when it is a terminal, else 0
    bool status_shown_ = false;
    int handles_ = 0;  // handles the blocks may hold, as the limit of open handles allows
};

}  // namespace

JobSystem& spooled_processes() {
    static SpooledProcesses system;
    return system;
}
