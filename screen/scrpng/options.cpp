#include "screen/scrpng/options.h"

#include <string_view>

namespace {

enum class Option { ICE, VGA, ASPECT, TRANSPARENT, SCALE, FONT, HELP, VERSION };

struct OptionSpec {
    Option option;
    char letter;             // 0: the long name only
    std::string_view name;   // the long name without its "--"
    std::string_view value;  // what its value must be ("a font file"); empty when it takes none
};

constexpr OptionSpec OPTIONS[] = {
    {Option::ICE, 'i', "ice", ""},
    {Option::VGA, '9', "vga", ""},
    {Option::ASPECT, 'd', "aspect", ""},
    {Option::TRANSPARENT, 't', "transparent", ""},
    {Option::SCALE, 's', "scale", "a number from 1 to 8"},
    {Option::FONT, 'f', "font", "a font file"},
    {Option::HELP, 0, "help", ""},
    {Option::VERSION, 0, "version", ""},
};

const OptionSpec* option_by_letter(char letter) {
    for (const OptionSpec& spec : OPTIONS)
        if (spec.letter != 0 && spec.letter == letter) return &spec;
    return nullptr;
}

const OptionSpec* option_by_name(std::string_view name) {
    for (const OptionSpec& spec : OPTIONS)
        if (spec.name == name) return &spec;
    return nullptr;
}

// The scale of -s or --scale: a whole number from 1 to MAX_SCALE.
std::optional<std::size_t> scale_of(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value < 1 || value > MAX_SCALE) return std::nullopt;
    return value;
}

// The words of a command line, taken one at a time.
class Words {
public:
    explicit Words(const std::vector<std::string>& args) : args_(args) {}
    bool empty() const { return next_ >= args_.size(); }
    const std::string& take() { return args_[next_++]; }

private:
    const std::vector<std::string>& args_;
    std::size_t next_ = 1;  // word 0 is the program's name
};

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : words_(args) {}

    CommandLine run() {
        bool options_end = false;
        while (!words_.empty() && going()) {
            const std::string& word = words_.take();
            if (options_end || word.size() < 2 || word[0] != '-')
                line_.request.names.push_back(word);
            else if (word == "--")
                options_end = true;
            else if (word.starts_with("--"))
                long_option(word);
            else
                letters(word);
        }
        std::size_t names = line_.request.names.size();
        if (going() && (names < 1 || names > 2)) wrong("");
        return line_;
    }

private:
    bool going() const { return line_.action == CommandLine::Action::CONVERT; }

    void stop(CommandLine::Action action, std::string problem) {
        line_.action = action;
        line_.problem = std::move(problem);
    }

    // A wrong command line: the problem, then the usage line.
    void wrong(std::string problem) { stop(CommandLine::Action::USAGE_ERROR, std::move(problem)); }

    // --name or --name=value.
    void long_option(const std::string& word) {
        std::string_view written = word;
        std::optional<std::string_view> value;
        if (std::size_t equals = word.find('='); equals != std::string::npos) {
            written = written.substr(0, equals);
            value = std::string_view(word).substr(equals + 1);
        }
        const OptionSpec* spec = option_by_name(written.substr(2));
        if (!spec || (value && spec->value.empty())) return wrong("bad option " + word);
        apply(*spec, written, value);
    }

    // -letters, the last of which may take the rest of the word as its value.
    void letters(const std::string& word) {
        for (std::size_t k = 1; k < word.size() && going(); ++k) {
            const OptionSpec* spec = option_by_letter(word[k]);
            if (!spec) return wrong(std::string("bad option -") + word[k]);
            std::optional<std::string_view> value;
            if (!spec->value.empty() && k + 1 < word.size()) value = std::string_view(word).substr(k + 1);
            apply(*spec, std::string("-") + word[k], value);
            if (!spec->value.empty()) return;
        }
    }

    // One option as written ("-s", "--scale"), with its value when given in
    // the same word; an option that takes a value without one takes the next word.
    void apply(const OptionSpec& spec, std::string_view written, std::optional<std::string_view> value) {
        if (!spec.value.empty() && !value) {
            if (words_.empty()) return wrong(std::string(written) + " needs " + std::string(spec.value));
            value = words_.take();
        }
        Request& request = line_.request;
        switch (spec.option) {
        case Option::ICE:
            request.picture.ice_colours = true;
            break;
        case Option::VGA:
            request.picture.nine_wide = true;
            break;
        case Option::ASPECT:
            request.four_by_three = true;
            break;
        case Option::TRANSPARENT:
            request.transparent = true;
            break;
        case Option::SCALE:
            if (std::optional<std::size_t> scale = scale_of(*value)) {
                request.scale = *scale;
            } else {
                wrong("bad scale " + std::string(*value) + " (a whole number from 1 to " + std::to_string(MAX_SCALE) +
                      ")");
            }
            break;
        case Option::FONT:
            request.font = std::string(*value);
            break;
        case Option::HELP:
            stop(CommandLine::Action::HELP, "");
            break;
        case Option::VERSION:
            stop(CommandLine::Action::VERSION, "");
            break;
        }
    }

    Words words_;
    CommandLine line_;
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) { return Parser(args).run(); }
