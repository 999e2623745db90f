#include "doscc/sources.h"

#include <algorithm>
#include <map>

#include "doscc/names.h"

std::string dos_text(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
    return text;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }
bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A scan of C text that knows comments, strings and character constants.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool done() const { return i_ >= text_.size(); }
    std::size_t position() const { return i_; }
    char peek(std::size_t ahead = 0) const { return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0'; }
    void advance() { ++i_; }
    void to(std::size_t position) { i_ = position; }

    // Skips blanks and comments, line ends too when lines is true. True
    // when a comment stood there.
    void skip_space(bool lines) {
        while (!done()) {
            char c = peek();
            if (is_blank(c) || (lines && c == '\n')) {
                ++i_;
            } else if (c == '\\' && peek(1) == '\n') {
                i_ += 2;
            } else if (c == '/' && peek(1) == '*') {
                std::size_t end = text_.find("*/", i_ + 2);
                i_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else if (c == '/' && peek(1) == '/') {
                while (!done() && peek() != '\n') ++i_;
            } else {
                return;
            }
        }
    }

    // Skips a string or character constant that starts here.
    void skip_quoted() {
        char quote = peek();
        ++i_;
        while (!done() && peek() != quote && peek() != '\n') i_ += peek() == '\\' ? 2 : 1;
        if (!done() && peek() == quote) ++i_;
    }

    std::string_view identifier() {
        std::size_t start = i_;
        while (!done() && is_identifier_char(peek())) ++i_;
        return text_.substr(start, i_ - start);
    }

    // To the end of the line (continuation lines and comments included).
    void skip_line() {
        while (!done() && peek() != '\n') {
            if (peek() == '/' && (peek(1) == '*' || peek(1) == '/')) {
                skip_space(false);
            } else if (peek() == '"' || peek() == '\'') {
                skip_quoted();
            } else {
                i_ += peek() == '\\' && peek(1) == '\n' ? 2 : 1;
            }
        }
    }

    // True when only blanks stand between the start of this line and here.
    bool at_line_start() const {
        std::size_t k = i_;
        while (k > 0 && is_blank(text_[k - 1])) --k;
        return k == 0 || text_[k - 1] == '\n';
    }
    bool at_column_zero() const { return i_ == 0 || text_[i_ - 1] == '\n'; }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<IncludeLine> find_includes(std::string_view text) {
    std::vector<IncludeLine> includes;
    Scanner s(text);
    while (!s.done()) {
        s.skip_space(true);
        if (s.done()) break;
        if (s.peek() != '#') {
            s.skip_line();
            continue;
        }
        s.advance();
        s.skip_space(false);
        if (s.identifier() == "include") {
            s.skip_space(false);
            char open = s.peek();
            if (open == '"' || open == '<') {
                char close = open == '<' ? '>' : '"';
                std::size_t begin = s.position();
                std::size_t end = text.find_first_of(std::string{close, '\n'}, begin + 1);
                if (end != std::string_view::npos && text[end] == close) {
                    includes.push_back(
                        {begin, end + 1, open == '<', std::string(text.substr(begin + 1, end - begin - 1))});
                    s.to(end + 1);
                }
            }
        }
        s.skip_line();
    }
    return includes;
}

std::string system_header_name(std::string_view name) {
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    bool small = std::any_of(result.begin(), result.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return small ? result : lower_case(result);
}

const std::vector<std::string>& dos_library_names() {
    static const std::vector<std::string> names = {
        "O_BINARY", "O_TEXT", "setmode", "stricmp", "strcmpi", "strnicmp",   "memicmp",  "strupr",
        "strlwr",   "strrev", "itoa",    "ltoa",    "ultoa",   "filelength", "_osmajor", "_osminor",
    };
    return names;
}

namespace {

// Words in front of a name that make it a call or a use, not a declaration.
bool is_statement_word(std::string_view word) {
    for (const char* w : {"return", "sizeof", "case", "else", "do", "goto"})
        if (word == w) return true;
    return false;
}

struct Word {
    std::string text;
    bool identifier;
    bool column_zero;
};

bool library_name(std::string_view word) {
    const std::vector<std::string>& names = dos_library_names();
    return std::find(names.begin(), names.end(), word) != names.end();
}

}  // namespace

std::vector<std::string> names_declared(std::string_view text) {
    std::vector<std::string> found;
    auto add = [&found](std::string_view name) {
        if (library_name(name) && std::find(found.begin(), found.end(), name) == found.end()) found.emplace_back(name);
    };
    std::vector<Word> words;
    Scanner s(text);
    // A #define under "#ifndef NAME" of its own name only stands in for
    // the one doscc gives.
    std::string_view guarded;
    while (true) {
        s.skip_space(true);
        if (s.done()) break;
        char c = s.peek();
        if (c == '#' && s.at_line_start()) {
            s.advance();
            s.skip_space(false);
            std::string_view directive = s.identifier();
            s.skip_space(false);
            if (directive == "define" || directive == "undef") {
                std::string_view name = s.identifier();
                if (name != guarded) add(name);
                guarded = {};
            } else if (directive == "ifndef") {
                guarded = s.identifier();
            } else if (directive == "if" && s.peek() == '!') {
                s.advance();
                s.skip_space(false);
                if (s.identifier() == "defined") {
                    s.skip_space(false);
                    bool parenthesis = s.peek() == '(';
                    if (parenthesis) s.advance();
                    s.skip_space(false);
                    guarded = s.identifier();
                }
            } else {
                guarded = {};
            }
            s.skip_line();
            words.push_back({";", false, false});
        } else if (c == '"' || c == '\'') {
            s.skip_quoted();
            words.push_back({"\"", false, false});
        } else if (is_identifier_char(c)) {
            bool column_zero = s.at_column_zero();
            words.push_back({std::string(s.identifier()), !(c >= '0' && c <= '9'), column_zero});
        } else {
            words.push_back({std::string(1, c), false, false});
            s.advance();
        }
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        const Word& w = words[k];
        if (!w.identifier || !library_name(w.text)) continue;
        bool call = k + 1 < words.size() && words[k + 1].text == "(";
        // A function defined K&R style, its type on the line before.
        bool declared = call && w.column_zero;
        // A type in front: "int stricmp(", "char *strupr(", "unsigned char _osmajor".
        std::size_t p = k;
        while (p > 0 && words[p - 1].text == "*") --p;
        if (p > 0 && words[p - 1].identifier && !is_statement_word(words[p - 1].text)) declared = true;
        if (declared) add(w.text);
    }
    return found;
}

namespace {

// The directory part of a POSIX path as a prefix: "" or "dir/".
std::string directory_prefix(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
}

std::string joined_path(std::string_view dir, std::string_view name) {
    if (dir.empty() || name.starts_with('/') || name.starts_with('\\') || (name.size() > 1 && name[1] == ':'))
        return std::string(name);
    std::string path(dir);
    if (path.back() != '/') path += '/';
    return path + std::string(name);
}

struct Header {
    std::string path;  // POSIX path as found (what diagnostics name)
    std::string bytes;
    std::vector<std::string> search;  // directories of the files that include it, nearest first
};

std::string quoted(std::string_view path) {
    std::string result = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result + "\"";
}

}  // namespace

PreparedSource prepare_source(const std::string& source, const std::vector<std::string>& include_dirs,
                              const std::string& temp_dir, const Files& files) {
    PreparedSource prepared;
    prepared.compiled = source;
    std::vector<Header> headers;
    std::vector<std::string> texts;
    std::vector<std::vector<IncludeLine>> includes;
    std::vector<std::vector<int>> targets;  // per include line: the header's index, or -1
    std::map<std::string, int> seen;
    bool as_they_stand = true;

    auto add_file = [&](const std::string& path, std::vector<std::string> search) -> int {
        std::string key = files.identity(path);
        if (auto it = seen.find(key); it != seen.end()) return it->second;
        std::optional<std::string> bytes = files.read(path);
        if (!bytes) {
            if (!prepared.failure) prepared.failure = path + ": cannot be read";
            return -1;
        }
        int index = static_cast<int>(headers.size());
        seen.emplace(key, index);
        headers.push_back({path, std::move(*bytes), std::move(search)});
        return index;
    };
    add_file(source, {directory_prefix(source)});

    for (std::size_t n = 0; n < headers.size() && !prepared.failure; ++n) {
        texts.push_back(dos_text(headers[n].bytes));
        const std::string& text = texts.back();
        as_they_stand = as_they_stand && text == headers[n].bytes;
        includes.push_back(find_includes(text));
        targets.emplace_back();
        for (const std::string& name : names_declared(text))
            if (std::find(prepared.own_names.begin(), prepared.own_names.end(), name) == prepared.own_names.end())
                prepared.own_names.push_back(name);
        const std::string own_dir = directory_prefix(headers[n].path);
        for (const IncludeLine& include : includes.back()) {
            std::vector<std::string> dirs;
            if (!include.angle) {
                dirs = headers[n].search;
                dirs.push_back("");
            }
            dirs.insert(dirs.end(), include_dirs.begin(), include_dirs.end());
            std::optional<std::string> found;
            for (const std::string& dir : dirs) {
                found = files.find(joined_path(dir, include.name));
                if (found) break;
            }
            if (!found) {
                targets.back().push_back(-1);
                as_they_stand = as_they_stand && system_header_name(include.name) == include.name;
                continue;
            }
            // What the compiler would find by the name as written: the
            // including file's directory ("name" only), then include_dirs.
            std::optional<std::string> compilers;
            if (include.name.find('\\') == std::string::npos) {
                std::vector<std::string> its_dirs;
                if (!include.angle) its_dirs.push_back(own_dir);
                its_dirs.insert(its_dirs.end(), include_dirs.begin(), include_dirs.end());
                for (const std::string& dir : its_dirs) {
                    std::string path = joined_path(dir, include.name);
                    if (files.exists(path)) {
                        compilers = path;
                        break;
                    }
                }
            }
            as_they_stand = as_they_stand && compilers && files.identity(*compilers) == files.identity(*found);
            std::vector<std::string> search = {directory_prefix(*found)};
            search.insert(search.end(), headers[n].search.begin(), headers[n].search.end());
            targets.back().push_back(add_file(*found, std::move(search)));
        }
    }
    if (prepared.failure || as_they_stand) return prepared;

    std::vector<std::string> copy_paths;
    for (std::size_t n = 0; n < headers.size(); ++n) {
        std::string name(last_component(headers[n].path));
        copy_paths.push_back(temp_dir + "/" + (n == 0 ? name : std::to_string(n) + "." + name));
    }
    for (std::size_t n = 0; n < headers.size(); ++n) {
        const std::string& text = texts[n];
        std::string copy = "#line 1 " + quoted(headers[n].path) + "\n";
        std::size_t at = 0;
        for (std::size_t k = 0; k < includes[n].size(); ++k) {
            const IncludeLine& include = includes[n][k];
            copy.append(text, at, include.begin - at);
            int target = targets[n][k];
            if (target >= 0)
                copy += quoted(copy_paths[static_cast<std::size_t>(target)]);
            else
                copy += (include.angle ? "<" : "\"") + system_header_name(include.name) + (include.angle ? ">" : "\"");
            at = include.end;
        }
        copy.append(text, at);
        prepared.copies.emplace_back(copy_paths[n], std::move(copy));
    }
    prepared.compiled = copy_paths[0];
    return prepared;
}
