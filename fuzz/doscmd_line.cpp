// Bytes as a batch file, read as doscmd reads one: split into DOS text
// lines, each expanded with parameters and parsed into its pipeline, and
// labels looked up. Checks what the parse promises about its parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/batch.h"
#include "doscmd/line.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool clean_file_name(const std::string& name) {
    return name.find_first_of(" \t<>|") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> params{"t.bat", "one", "%2", "", "a b"};
    std::vector<std::string> lines = batch_lines(bytes);
    for (std::size_t shift = 0; shift < 2; ++shift) {
        for (const std::string& line : lines) {
            require(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
            std::string expanded = expand_batch_line(line, params, shift);
            for (std::string_view text : {std::string_view(line), std::string_view(expanded)}) {
                CommandLine parsed = parse_line(text);
                require(!parsed.pipeline.empty());
                std::size_t kept = 0;
                for (const Command& command : parsed.pipeline) {
                    if (!parsed.syntax_error) {
                        require(command.input.empty() || clean_file_name(command.input));
                        require(command.output.empty() || clean_file_name(command.output));
                    }
                    require(!command.append || !command.output.empty());
                    kept += command.text.size();
                    for (const std::string& word : split_words(command.text))
                        require(!word.empty() && word.find_first_of(" \t") == std::string::npos);
                }
                require(kept <= text.size());
            }
            find_label(lines, line);
        }
    }
    return 0;
}
