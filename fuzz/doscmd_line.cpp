// Bytes as a batch file, read as doscmd reads one: split into DOS text
// lines, each expanded with parameters and parsed into its pipeline, split
// into parameters and shown as a prompt, and labels looked up. Checks what the parse promises about its parts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/batch.h"
#include "doscmd/line.h"
#include "doscmd/prompt.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

const PromptFacts FACTS{"C:\\WORK", {1988, 1, 5, 2, 9, 5, 41, 27}, "doscmd version 1 (DOS 3.30 commands)"};

bool clean_file_name(const std::string& name) { return name.find_first_of(" \t<>|") == std::string::npos; }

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
                // Parameters: the bytes between delimiters, none lost, none empty.
                std::string joined;
                for (const std::string& param : split_parameters(text)) {
                    require(!param.empty() && std::none_of(param.begin(), param.end(), is_delimiter));
                    joined += param;
                }
                std::string undelimited(text);
                std::erase_if(undelimited, is_delimiter);
                require(joined == undelimited);
                // A prompt without '$' is itself.
                std::string prompt = expand_prompt(text, FACTS);
                require(text.find('$') != std::string_view::npos || prompt == text);
            }
            find_label(lines, line);
        }
    }
    return 0;
}
