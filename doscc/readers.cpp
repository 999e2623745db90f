// The command lines of the DOS tools, each as that tool read it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "doscc/names.h"
#include "doscc/request.h"
#include "doscc/sources.h"
#include "platform/ascii.h"

void Reading::note(const std::string& text) {
    if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
}

void Reading::unknown(const std::string& word) { note("unknown switch " + word + " (ignored)"); }

void Reading::refuse(const std::string& what, const std::string& why) {
    if (!refusal) refusal = what.empty() ? why : what + ": " + why;
}

namespace {

// Response files inside response files, as deep as any project nests them;
// a file that names itself stops here.
constexpr int RESPONSE_DEPTH = 16;

// The text of the response file a word "@name" names, as DOS text.
std::optional<std::string> response_text(std::string_view word, const Files& files, Reading& r, int depth) {
    if (depth >= RESPONSE_DEPTH) {
        r.refuse(std::string(word), "response files nested too deeply");
        return std::nullopt;
    }
    std::optional<std::string> bytes = files.read(word.substr(1));
    if (!bytes) {
        r.refuse(std::string(word), "No such file or directory");
        return std::nullopt;
    }
    return dos_text(*bytes);
}

// The words with every "@name" replaced by the words of that file.
std::vector<std::string> with_responses(const std::vector<std::string>& words, const Files& files, Reading& r,
                                        int depth = 0) {
    std::vector<std::string> result;
    for (const std::string& word : words) {
        if (r.refusal) break;
        if (word.size() < 2 || word[0] != '@') {
            result.push_back(word);
            continue;
        }
        std::optional<std::string> text = response_text(word, files, r, depth);
        if (!text) break;
        std::vector<std::string> inner = with_responses(split_at_white_space(*text), files, r, depth + 1);
        result.insert(result.end(), inner.begin(), inner.end());
    }
    return result;
}

// A text with every "@name" at the start of a token replaced by that
// file's text (its line ends kept: they separate the linkers' fields).
std::string spliced_responses(std::string_view text, const Files& files, Reading& r, int depth = 0) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size() && !r.refusal) {
        bool token_start =
            result.empty() || std::string_view(" \t\n,+;&").find(result.back()) != std::string_view::npos;
        if (text[i] != '@' || !token_start) {
            result += text[i++];
            continue;
        }
        std::size_t end = text.find_first_of(" \t\n,+;&", i);
        if (end == std::string_view::npos) end = text.size();
        std::optional<std::string> inner = response_text(text.substr(i, end - i), files, r, depth);
        if (!inner) break;
        result += spliced_responses(*inner, files, r, depth + 1);
        // The file's last line ends where the word did.
        if (!result.empty() && result.back() == '\n') result.pop_back();
        i = end;
    }
    return result;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

std::vector<std::string> config_words(const Files& files, std::string_view name) {
    std::optional<std::string> bytes = files.read(name);
    return bytes ? split_at_white_space(dos_text(*bytes)) : std::vector<std::string>{};
}

std::vector<std::string> variable_words(const Files& files, std::string_view name) {
    std::optional<std::string> value = files.variable(name);
    return value ? split_at_white_space(*value) : std::vector<std::string>{};
}

std::vector<std::string> concatenated(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string as_directory(std::string_view dir) {
    std::string result(dir);
    if (!result.empty() && !is_path_separator(result.back())) result += '\\';
    return result;
}

bool names_directory(std::string_view name) { return !name.empty() && is_path_separator(name.back()); }

// INCLUDE and LIB: directories behind the command line's.
void add_environment_dirs(BuildRequest& q, const Files& files, bool use_include) {
    if (use_include)
        if (std::optional<std::string> include = files.variable("INCLUDE"))
            for (const std::string& dir : split_list(*include)) q.include_dirs.push_back(dir);
    if (std::optional<std::string> lib = files.variable("LIB"))
        for (const std::string& dir : split_list(*lib)) q.library_dirs.push_back(dir);
}

// Whether a word the tool takes for a switch names a file instead: POSIX
// absolute paths begin with '/'.
bool names_file(const std::string& word, const Files& files) { return word.size() > 1 && files.find(word); }

// A file name on a compiler's command line, by its extension. Sources in
// assembler or C++ cannot be built here.
bool add_compiler_file(BuildRequest& q, const std::string& name, InputKind no_extension, InputKind other, Reading& r) {
    std::string ext = lower_case(extension_of(name));
    if (ext == ".asm" || ext == ".s") {
        r.refuse(name, "assembler sources are not supported");
        return false;
    }
    if (ext == ".cpp" || ext == ".cxx" || ext == ".cc") {
        r.refuse(name, "C++ sources are not supported");
        return false;
    }
    if (ext == ".c") {
        q.inputs.push_back({INPUT_SOURCE, name});
    } else if (ext == ".obj" || ext == ".o") {
        q.inputs.push_back({INPUT_OBJECT, name});
    } else if (ext == ".lib" || ext == ".a") {
        q.inputs.push_back({INPUT_LIBRARY, name});
    } else if (ext.empty()) {
        std::string added = no_extension == INPUT_SOURCE ? ".c" : ".obj";
        q.inputs.push_back({no_extension, name + extension_for(name, added)});
    } else {
        q.inputs.push_back({other, name});
    }
    return true;
}

// A switch's value: the rest of its word, else the next word.
std::string switch_value(std::string_view rest, const std::vector<std::string>& words, std::size_t& i) {
    if (!rest.empty() || i + 1 >= words.size()) return std::string(rest);
    return words[++i];
}

// ---- Turbo C and Borland C: tcc, bcc --------------------------------------

void turbo_c_switch(const std::vector<std::string>& words, std::size_t& i, BuildRequest& q, Reading& r) {
    const std::string& word = words[i];
    const std::string_view rest = std::string_view(word).substr(2);
    std::vector<std::string>& flags = q.compile_flags;
    switch (word[1]) {
    case 'c':
        if (!rest.empty()) return r.unknown(word);
        q.link = false;
        return;
    case 'D':
        for (const std::string& define : split_list(switch_value(rest, words, i))) flags.push_back("-D" + define);
        return;
    case 'U':
        for (const std::string& name : split_list(switch_value(rest, words, i))) flags.push_back("-U" + name);
        return;
    case 'I':
        for (const std::string& dir : split_list(switch_value(rest, words, i))) q.include_dirs.push_back(dir);
        return;
    case 'L':
        for (const std::string& dir : split_list(switch_value(rest, words, i))) q.library_dirs.push_back(dir);
        return;
    case 'o':
        q.object_switch = "-o";
        q.object_name = switch_value(rest, words, i);
        return;
    case 'e': {
        std::string name = switch_value(rest, words, i);
        q.program_name = with_default_extension(name, extension_for(name, ".exe"));
        return;
    }
    case 'n':
        q.object_dir = q.program_dir = as_directory(switch_value(rest, words, i));
        return;
    case 'O':
        if (rest == "d" || rest == "-")
            flags.push_back("-O0");
        else if (rest == "1" || rest == "s")
            flags.push_back("-Os");
        else
            flags.push_back("-O2");
        return;
    case 'G':
    case 'Z':
        if (rest.empty()) flags.push_back("-O2");
        return;
    case 'v':
    case 'y':
        if (rest.empty()) flags.push_back("-g");
        return;
    case 'w':
        if (rest.empty())
            flags.push_back("-Wall");
        else if (rest == "-")
            flags.push_back("-w");
        return;  // one warning on or off: the system's compiler has others
    case 'K':
        if (rest.empty())
            flags.push_back("-funsigned-char");
        else if (rest == "-")
            flags.push_back("-fsigned-char");
        return;
    case 'S':
        return r.refuse(word, "assembly output is not supported");
    case 'P':
        if (rest != "-") r.refuse(word, "C++ is not supported");
        return;
    // Memory models, processors, floating point, alignment, calling
    // conventions, segments, overlays, stack checks, listings and limits:
    // DOS matters alone.
    case 'A':
    case 'a':
    case 'B':
    case 'b':
    case 'C':
    case 'd':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'H':
    case 'h':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'M':
    case 'm':
    case 'N':
    case 'p':
    case 'Q':
    case 'R':
    case 'r':
    case 'T':
    case 'u':
    case 'V':
    case 'W':
    case 'X':
    case 'x':
    case 'Y':
    case 'z':
    case '1':
    case '2':
    case '3':
    case '4':
        return;
    default:
        return r.unknown(word);
    }
}

BuildRequest read_turbo_c(const std::vector<std::string>& args, const Files& files, Reading& r) {
    BuildRequest q;
    // TURBOC.CFG in the current directory holds switches read before the
    // command line's.
    std::vector<std::string> words = with_responses(concatenated(config_words(files, "turboc.cfg"), args), files, r);
    for (std::size_t i = 0; i < words.size() && !r.refusal; ++i) {
        const std::string& word = words[i];
        if (word.size() >= 2 && word[0] == '-')
            turbo_c_switch(words, i, q, r);
        else
            add_compiler_file(q, word, INPUT_SOURCE, INPUT_SOURCE, r);
    }
    add_environment_dirs(q, files, true);
    return q;
}

// ---- Microsoft C and QuickC: cl, qcl, msc ---------------------------------

void optimisation(std::string_view letters, std::vector<std::string>& flags) {
    if (letters == "d")
        flags.push_back("-O0");
    else if (letters.find_first_of("tx") == std::string_view::npos && letters.find('s') != std::string_view::npos)
        flags.push_back("-Os");
    else
        flags.push_back("-O2");
}

struct MicrosoftSwitches {
    bool ignore_include = false;  // /X
};

bool hex_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// One switch of cl, qcl and msc; false when the word is not one of theirs.
// Switches are case-sensitive, as the compilers read them.
bool microsoft_switch(const std::vector<std::string>& words, std::size_t& i, BuildRequest& q, MicrosoftSwitches& s,
                      Reading& r) {
    const std::string& word = words[i];
    if (word.size() < 2) return false;
    const std::string_view name = std::string_view(word).substr(1);
    const std::string_view rest = name.substr(1);
    std::vector<std::string>& flags = q.compile_flags;
    auto value = [&]() { return switch_value(rest, words, i); };
    switch (name[0]) {
    case 'c':
        if (!rest.empty()) return false;
        q.link = false;
        return true;
    case 'C':
        if (!rest.empty()) return false;
        flags.push_back("-C");
        return true;
    case 'D':
        flags.push_back("-D" + value());
        return true;
    case 'U':
        flags.push_back("-U" + value());
        return true;
    case 'u':
        return rest.empty();
    case 'I':
        q.include_dirs.push_back(value());
        return true;
    case 'X':
        s.ignore_include = true;
        return rest.empty();
    case 'J':
        if (!rest.empty()) return false;
        flags.push_back("-funsigned-char");
        return true;
    case 'E':
        if (rest == "P")
            flags.push_back("-P");
        else if (!rest.empty())
            return false;
        q.output = OUTPUT_PREPROCESSED;
        q.link = false;
        return true;
    case 'P':
        if (!rest.empty()) return false;
        q.output = OUTPUT_PREPROCESSED_FILE;
        q.link = false;
        return true;
    case 'O':
        optimisation(rest, flags);
        return true;
    case 'W':
        if (rest == "0") flags.push_back("-w");
        if (rest == "2" || rest == "3") flags.push_back("-Wall");
        if (rest == "4") flags.insert(flags.end(), {"-Wall", "-Wextra"});
        // /WX: the system's compiler warns of much the DOS one did not.
        return rest == "0" || rest == "1" || rest == "2" || rest == "3" || rest == "4" || rest == "X";
    case 'w':
        if (!rest.empty()) return false;
        flags.push_back("-w");
        return true;
    case 'Z':
        if (rest.empty()) return false;
        for (std::size_t k = 0; k < rest.size(); ++k) {
            char letter = rest[k];
            if (letter == 'i' || letter == 'd') {
                flags.push_back("-g");
            } else if (letter == 's') {
                q.output = OUTPUT_CHECK;
                q.link = false;
            } else if (letter == 'g') {
                r.refuse(word, "function prototypes are not generated");
            } else if (letter == 'p') {
                while (k + 1 < rest.size() && rest[k + 1] >= '0' && rest[k + 1] <= '9') ++k;
            } else if (letter != 'a' && letter != 'e' && letter != 'l' && letter != 'c' && letter != 'r') {
                return false;
            }
        }
        return true;
    case 'F':
        if (rest.starts_with("o")) {
            std::string object = switch_value(rest.substr(1), words, i);
            if (names_directory(object)) {
                q.object_dir = object;
            } else {
                q.object_switch = "/Fo";
                q.object_name = object;
            }
            return true;
        }
        if (rest.starts_with("e")) {
            std::string program = switch_value(rest.substr(1), words, i);
            if (names_directory(program))
                q.program_dir = program;
            else
                q.program_name = with_default_extension(program, extension_for(program, ".exe"));
            return true;
        }
        if (rest.starts_with("m")) {
            q.map_wanted = true;
            if (rest.size() > 1) q.map_name = with_default_extension(rest.substr(1), ".map");
            return true;
        }
        // "/F hex": the stack size, in the next word.
        if (rest.empty()) {
            if (i + 1 < words.size() && hex_digits(words[i + 1])) ++i;
            return true;
        }
        // Listings, browser information and floating-point libraries.
        return rest.starts_with("a") || rest.starts_with("c") || rest.starts_with("l") || rest.starts_with("s") ||
               rest.starts_with("r") || rest.starts_with("R") || rest.starts_with("P") || rest.starts_with("x") ||
               rest.starts_with("b") || rest.starts_with("d") || hex_digits(rest);
    case 'B':
        // "/B1 path" and the like: another compiler pass.
        if (rest == "1" || rest == "2" || rest == "3") {
            if (i + 1 < words.size()) ++i;
            return true;
        }
        return rest.size() > 1 && (rest[0] == '1' || rest[0] == '2' || rest[0] == '3');
    case 'N':  // segment names: "/NT name" or "/NTname"
        if (rest == "D" || rest == "M" || rest == "T") {
            if (i + 1 < words.size()) ++i;
            return true;
        }
        return rest.size() > 1 && (rest[0] == 'D' || rest[0] == 'M' || rest[0] == 'T');
    case 'A':  // memory models
    case 'G':  // processors, calling conventions, stack checks
    case 'H':  // external name length
    case 'V':  // version string
    case 'S':  // listing layout
    case 'L':  // real or protected mode
    case 'M':  // assembler options
    case 'Y':  // precompiled headers
        return !rest.empty() || name[0] == 'G';
    case 'T':
        if (rest.starts_with("a")) {
            r.refuse(word, "assembler sources are not supported");
            return true;
        }
        if (rest.starts_with("c")) {
            std::string source = switch_value(rest.substr(1), words, i);
            q.inputs.push_back({INPUT_SOURCE, source});
            return true;
        }
        return false;
    default:
        return name == "nologo" || name == "batch" || name == "qc" || name == "help" || name == "HELP";
    }
}

bool is_switch(const std::string& word) { return word.size() >= 2 && (word[0] == '/' || word[0] == '-'); }

// What follows /link: the linker's switches (dropped) and libraries.
void read_link_words(const std::vector<std::string>& words, std::size_t from, BuildRequest& q, Reading& r);

BuildRequest read_microsoft_c(const std::vector<std::string>& args, const Files& files, Reading& r) {
    BuildRequest q;
    MicrosoftSwitches s;
    // CL holds switches read before the command line's.
    std::vector<std::string> words = with_responses(concatenated(variable_words(files, "CL"), args), files, r);
    for (std::size_t i = 0; i < words.size() && !r.refusal; ++i) {
        const std::string& word = words[i];
        if (word == "/link" || word == "-link") {
            read_link_words(words, i + 1, q, r);
            break;
        }
        if (!is_switch(word)) {
            add_compiler_file(q, word, INPUT_OBJECT, INPUT_OBJECT, r);
        } else if (!microsoft_switch(words, i, q, s, r)) {
            if (names_file(word, files))
                add_compiler_file(q, word, INPUT_OBJECT, INPUT_OBJECT, r);
            else
                r.unknown(word);
        }
    }
    add_environment_dirs(q, files, !s.ignore_include);
    return q;
}

// ---- The fields of msc, link, tlink, lib and tlib --------------------------

// A token of a comma-field command line.
struct Token {
    enum Kind { NAME, SWITCH, FIELD_END, END } kind;
    std::string text;
};

// Splits the linkers' and librarians' text into names, switches ('/' in
// front) and field ends: ',' and a line end, unless the line ends with
// continuation (after '+' for the linkers, '&' for the librarians); ';'
// ends it all. Names are separated by blanks and, for the linkers, '+';
// librarians keep their operation characters in front of the name.
std::vector<Token> field_tokens(std::string_view text, bool librarian) {
    std::vector<Token> tokens;
    const std::string_view name_end = librarian ? " \t\n,;&" : " \t\n,;+()";
    bool continued = false;  // a continuation character since the last line end
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '\n') {
            if (!continued) tokens.push_back({Token::FIELD_END, ""});
            continued = false;
            ++i;
        } else if (c == ',') {
            tokens.push_back({Token::FIELD_END, ""});
            continued = false;
            ++i;
        } else if ((c == '+' && !librarian) || (c == '&' && librarian)) {
            continued = true;
            ++i;
        } else if ((c == '(' || c == ')') && !librarian) {
            // Overlays: the objects in parentheses are linked as the others.
            ++i;
        } else if (c == '/') {
            // A switch keeps a ';' inside it (tlink's "/Lc:\tc\lib;lib"); one
            // at its end ends the command line.
            continued = false;
            std::size_t start = i;
            const std::string_view switch_end = librarian ? " \t\n,&" : " \t\n,+";
            while (i < text.size() && switch_end.find(text[i]) == std::string_view::npos) {
                if (text[i] == ';' &&
                    (i + 1 == text.size() || std::string_view(" \t\n,").find(text[i + 1]) != std::string_view::npos))
                    break;
                ++i;
            }
            tokens.push_back({Token::SWITCH, std::string(text.substr(start, i - start))});
        } else {
            continued = false;
            std::size_t start = i;
            if (librarian)
                while (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '*')) ++i;
            // An operation and its name may stand apart: "-+ util".
            while (librarian && i > start && i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            while (i < text.size() && name_end.find(text[i]) == std::string_view::npos) {
                // A librarian's next operation: "+a.obj+b.obj".
                if (librarian && i > start && (text[i] == '+' || text[i] == '*') &&
                    std::string_view("+-* \t").find(text[i - 1]) == std::string_view::npos)
                    break;
                ++i;
            }
            std::string word(text.substr(start, i - start));
            word.erase(std::remove_if(word.begin(), word.end(), [](char ch) { return ch == ' ' || ch == '\t'; }),
                       word.end());
            tokens.push_back({Token::NAME, word});
        }
    }
    tokens.push_back({Token::END, ""});
    return tokens;
}

// The fields of the tokens: names and switches, field by field.
struct Fields {
    std::vector<std::vector<std::string>> names;
    std::vector<std::string> switches;
};

Fields fields_of(const std::vector<Token>& tokens, const Files& files) {
    Fields f;
    f.names.emplace_back();
    for (const Token& t : tokens) {
        if (t.kind == Token::FIELD_END) f.names.emplace_back();
        if (t.kind == Token::NAME || (t.kind == Token::SWITCH && names_file(t.text, files)))
            f.names.back().push_back(t.text);
        else if (t.kind == Token::SWITCH)
            f.switches.push_back(t.text);
    }
    return f;
}

const std::vector<std::string>& field(const Fields& f, std::size_t n) {
    static const std::vector<std::string> none;
    return n < f.names.size() ? f.names[n] : none;
}

BuildRequest read_msc(const std::vector<std::string>& args, const Files& files, Reading& r) {
    BuildRequest q;
    q.link = false;
    std::string text = spliced_responses(joined(concatenated(variable_words(files, "CL"), args)), files, r);
    Fields f = fields_of(field_tokens(text, false), files);
    MicrosoftSwitches s;
    for (std::size_t i = 0; i < f.switches.size() && !r.refusal; ++i)
        if (!microsoft_switch(f.switches, i, q, s, r)) r.unknown(f.switches[i]);
    q.link = false;
    for (const std::string& source : field(f, 0))
        if (!add_compiler_file(q, source, INPUT_SOURCE, INPUT_SOURCE, r)) return q;
    if (!field(f, 1).empty()) {
        const std::string& object = field(f, 1).front();
        if (names_directory(object)) {
            q.object_dir = object;
        } else {
            q.object_switch = "object field";
            q.object_name = with_default_extension(object, extension_for(object, ".obj"));
        }
    }
    add_environment_dirs(q, files, !s.ignore_include);
    return q;
}

// The option names of link, which takes any unambiguous beginning of one.
const char* const MS_LINK_OPTIONS[] = {
    "BATCH",
    "CODEVIEW",
    "CPARMAXALLOC",
    "DOSSEG",
    "DSALLOCATE",
    "DYNAMIC",
    "EXEPACK",
    "FARCALLTRANSLATION",
    "HELP",
    "HIGH",
    "INCREMENTAL",
    "INFORMATION",
    "LINENUMBERS",
    "MAP",
    "NODEFAULTLIBRARYSEARCH",
    "NOEXTDICTIONARY",
    "NOFARCALLTRANSLATION",
    "NOGROUPASSOCIATION",
    "NOIGNORECASE",
    "NOLOGO",
    "NONULLSDOSSEG",
    "NOPACKCODE",
    "NOPACKFUNCTIONS",
    "OLDOVERLAY",
    "ONERROR",
    "OVERLAYINTERRUPT",
    "PACKCODE",
    "PACKDATA",
    "PACKFUNCTIONS",
    "PADCODE",
    "PADDATA",
    "PAUSE",
    "PMTYPE",
    "QUICKLIBRARY",
    "SEGMENTS",
    "STACK",
    "TINY",
    "WARNFIXUP",
};

// One switch of link: true when it is one; /MAP asks for a map.
bool ms_link_switch(const std::string& word, BuildRequest& q) {
    std::string name = word.substr(1, word.find(':') == std::string::npos ? std::string::npos : word.find(':') - 1);
    for (char& c : name) c = ascii_upper(c);
    if (name.empty()) return false;
    bool known = false;
    for (const char* option : MS_LINK_OPTIONS)
        if (std::string_view(option).starts_with(name)) known = true;
    if (known && std::string_view("MAP").starts_with(name)) q.map_wanted = true;
    return known;
}

// One switch of tlink: letters, /L with directories, /A= and /T with values.
bool turbo_link_switch(const std::string& word, BuildRequest& q) {
    if (word.size() < 2) return false;
    std::string_view rest = std::string_view(word).substr(2);
    switch (word[1]) {
    case 'L':
        for (const std::string& dir : split_list(rest)) q.library_dirs.push_back(dir);
        return true;
    case 'A':
    case 'T':
    case 'R':
        return true;
    case 'y':
        return rest == "e" || rest == "x";
    case 'm':
    case 's':
    case 'l':
    case 'x':
    case 'i':
    case 'n':
    case 'c':
    case 'C':
    case 'd':
    case 'e':
    case 't':
    case 'v':
    case '3':
    case 'o':
    case 'k':
    case 'f':
    case 'P':
    case 'E':
    case 'j':
        return rest.empty() || rest == "-" || word[1] == 'P' || word[1] == 'o';
    default:
        return false;
    }
}

void read_link_words(const std::vector<std::string>& words, std::size_t from, BuildRequest& q, Reading& r) {
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (is_switch(word)) {
            if (!ms_link_switch(word, q)) r.unknown(word);
        } else if (lower_case(extension_of(word)) == ".obj") {
            q.inputs.push_back({INPUT_OBJECT, word});
        } else {
            q.inputs.push_back({INPUT_LIBRARY, with_default_extension(word, extension_for(word, ".lib"))});
        }
    }
}

bool is_nul(std::string_view name) { return same_letters(stem_of(name), "nul") && directory_part(name).empty(); }

BuildRequest read_linker(Tool tool, const std::vector<std::string>& args, const Files& files, Reading& r) {
    BuildRequest q;
    // LINK, or TLINK.CFG in the current directory, holds switches read
    // before the command line's.
    std::vector<std::string> before =
        tool == TOOL_MS_LINK ? variable_words(files, "LINK") : config_words(files, "tlink.cfg");
    std::string text = spliced_responses(joined(concatenated(before, args)), files, r);
    Fields f = fields_of(field_tokens(text, false), files);
    for (const std::string& word : f.switches) {
        bool known = tool == TOOL_MS_LINK ? ms_link_switch(word, q) : turbo_link_switch(word, q);
        if (!known) r.unknown(word);
    }
    for (const std::string& object : field(f, 0))
        q.inputs.push_back({INPUT_OBJECT, with_default_extension(object, extension_for(object, ".obj"))});
    if (!field(f, 1).empty()) {
        const std::string& program = field(f, 1).front();
        q.program_name = with_default_extension(program, extension_for(program, ".exe"));
    }
    if (!field(f, 2).empty() && !is_nul(field(f, 2).front())) {
        const std::string& map = field(f, 2).front();
        q.map_name = with_default_extension(map, extension_for(map, ".map"));
    }
    for (const std::string& library : field(f, 3))
        q.inputs.push_back({INPUT_LIBRARY, with_default_extension(library, extension_for(library, ".lib"))});
    if (q.inputs.empty() && !r.refusal) r.refuse("", "no object files named");
    add_environment_dirs(q, files, false);
    return q;
}

bool ms_lib_switch(const std::string& word) {
    std::string name =
        lower_case(word.substr(1, word.find(':') == std::string::npos ? std::string::npos : word.find(':') - 1));
    for (const char* option : {"pagesize", "noignorecase", "ignorecase", "noextdictionary", "nologo", "help"})
        if (!name.empty() && std::string_view(option).starts_with(name)) return true;
    return false;
}

bool turbo_lib_switch(const std::string& word) {
    if (word.size() < 2) return false;
    std::string_view rest = std::string_view(word).substr(2);
    switch (word[1]) {
    case 'C':
    case 'c':
    case 'E':
    case 'e':
    case '0':
    case '8':
        return rest.empty();
    case 'P':
    case 'p':
        return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    default:
        return false;
    }
}

LibraryRequest read_librarian(Tool tool, const std::vector<std::string>& args, const Files& files, Reading& r) {
    LibraryRequest q;
    std::string text = spliced_responses(joined(args), files, r);
    std::vector<Token> tokens = field_tokens(text, true);
    // The fields: the library and operations; then, on a command line, the
    // list file and the new library. Answers to link's prompts (a response
    // file of lines) put the operations in a field of their own.
    std::vector<std::vector<std::string>> names(1);
    std::vector<bool> has_operations(1, false);
    for (const Token& t : tokens) {
        if (t.kind == Token::FIELD_END) {
            names.emplace_back();
            has_operations.push_back(false);
        } else if (t.kind == Token::SWITCH) {
            bool known = tool == TOOL_MS_LIB ? ms_lib_switch(t.text) : turbo_lib_switch(t.text);
            if (!known) r.unknown(t.text);
        } else if (t.kind == Token::NAME) {
            // The operation: two characters where they make one ("-+",
            // "*-"), else one; a name may begin with '*' ("+*.obj").
            std::size_t op_size = 0;
            for (const char* two : {"-+", "+-", "-*", "*-"})
                if (t.text.starts_with(two)) op_size = 2;
            if (op_size == 0 && std::string_view("+-*").find(t.text[0]) != std::string_view::npos) op_size = 1;
            std::string op = t.text.substr(0, op_size);
            std::string name = t.text.substr(op_size);
            if (op.empty()) {
                names.back().push_back(name);
                continue;
            }
            if (name.starts_with('+') || name.starts_with('-')) return r.refuse(t.text, "unknown operation"), q;
            has_operations.back() = true;
            LibraryOp kind;
            if (op == "+")
                kind = OP_ADD;
            else if (op == "-")
                kind = OP_REMOVE;
            else if (op == "-+" || op == "+-")
                kind = OP_REPLACE;
            else if (op == "*")
                kind = OP_EXTRACT;
            else
                kind = OP_MOVE_OUT;
            if (name.empty()) return r.refuse(op, "no module named"), q;
            q.ops.push_back({kind, with_default_extension(name, extension_for(name, ".obj"))});
        }
    }
    if (names[0].empty()) {
        r.refuse("", "no library named");
        return q;
    }
    q.library = with_default_extension(names[0][0], extension_for(names[0][0], ".lib"));
    std::size_t list_field = names.size() > 1 && has_operations[1] ? 2 : 1;
    // The list file is not written: its field only moves the new library on.
    if (list_field + 1 < names.size() && !names[list_field + 1].empty()) {
        const std::string& name = names[list_field + 1][0];
        q.new_library = with_default_extension(name, extension_for(name, ".lib"));
    }
    return q;
}

// ---- make's built-in tools: cc, ln, obj ------------------------------------

BuildRequest read_cc(const std::vector<std::string>& args, const Files& files, Reading& r) {
    BuildRequest q;
    q.objects_beside_sources = true;
    q.object_extension = ".o";
    q.default_program = "a.out";
    std::vector<std::string> words = with_responses(args, files, r);
    for (std::size_t i = 0; i < words.size() && !r.refusal; ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-') {
            add_compiler_file(q, word, INPUT_OBJECT, INPUT_OBJECT, r);
            continue;
        }
        std::string_view rest = std::string_view(word).substr(2);
        switch (word[1]) {
        case 'c':
            if (!rest.empty()) r.unknown(word);
            break;
        case 'o':
            q.object_switch = "-o";
            q.object_name = q.program_name = switch_value(rest, words, i);
            break;
        case 'O':
        case 'g':
        case 'w':
            q.compile_flags.push_back(word);
            break;
        case 'm':
            // A DOS memory model (a makefile's CFLAGS = -ml).
            if (rest.size() != 1 || std::string_view("tsmclh").find(rest[0]) == std::string_view::npos) r.unknown(word);
            break;
        case 'W':
            (rest.starts_with("l,") ? q.link_flags : q.compile_flags).push_back(word);
            break;
        case 'D':
        case 'U':
            q.compile_flags.push_back(word.substr(0, 2) + switch_value(rest, words, i));
            break;
        case 'I':
            q.include_dirs.push_back(switch_value(rest, words, i));
            break;
        case 'l':
            q.link_flags.push_back(word);
            break;
        case 'L':
            q.library_dirs.push_back(switch_value(rest, words, i));
            break;
        case 'E':
            if (!rest.empty()) {
                r.unknown(word);
                break;
            }
            q.output = OUTPUT_PREPROCESSED;
            break;
        case 'S':
            r.refuse(word, "assembly output is not supported");
            break;
        default:
            r.unknown(word);
        }
    }
    add_environment_dirs(q, files, true);
    bool sources = false;
    for (const Input& input : q.inputs) sources = sources || input.kind == INPUT_SOURCE;
    if (sources) {
        // A source is compiled, never linked.
        q.link = false;
        q.program_name.clear();
        for (const Input& input : q.inputs)
            if (input.kind != INPUT_SOURCE) r.refuse(input.name, "cc compiles sources or links objects, not both");
        // "cc -o prog main.c" as a Unix cc reads it would link.
        std::string ext = lower_case(extension_of(q.object_name));
        if (!q.object_name.empty() && ext != ".o" && ext != ".obj")
            r.note("-o " + q.object_name + ": an object file (cc compiles sources, it links objects)");
    } else {
        q.object_name.clear();
    }
    return q;
}

BuildRequest read_ln(const std::vector<std::string>& args, const Files& files, Reading& r) {
    BuildRequest q;
    q.default_program = "a.out";
    std::vector<std::string> words = with_responses(args, files, r);
    for (std::size_t i = 0; i < words.size() && !r.refusal; ++i) {
        const std::string& word = words[i];
        std::string_view rest = word.size() >= 2 ? std::string_view(word).substr(2) : std::string_view();
        if (word.size() < 2 || word[0] != '-') {
            std::string ext = lower_case(extension_of(word));
            q.inputs.push_back({ext == ".a" || ext == ".lib" ? INPUT_LIBRARY : INPUT_OBJECT, word});
        } else if (word[1] == 'o') {
            q.program_name = switch_value(rest, words, i);
        } else if (word[1] == 'l') {
            q.link_flags.push_back(word);
        } else if (word[1] == 'L') {
            q.library_dirs.push_back(switch_value(rest, words, i));
        }
        // Other switches: that linker's own, dropped.
    }
    add_environment_dirs(q, files, false);
    if (q.inputs.empty() && !r.refusal) r.refuse("", "no object files named");
    return q;
}

MoveRequest read_obj(const std::vector<std::string>& args, Reading& r) {
    if (args.size() != 2) {
        r.refuse("", "usage: obj FROM TO");
        return {};
    }
    return {args[0], args[1]};
}

}  // namespace

Request read_command(Tool tool, const std::vector<std::string>& args, const Files& files, Reading& reading) {
    switch (tool) {
    case TOOL_TURBO_C:
        return read_turbo_c(args, files, reading);
    case TOOL_MICROSOFT_C:
        return read_microsoft_c(args, files, reading);
    case TOOL_MSC:
        return read_msc(args, files, reading);
    case TOOL_MS_LINK:
    case TOOL_TURBO_LINK:
        return read_linker(tool, args, files, reading);
    case TOOL_MS_LIB:
    case TOOL_TURBO_LIB:
        return read_librarian(tool, args, files, reading);
    case TOOL_CC:
        return read_cc(args, files, reading);
    case TOOL_LN:
        return read_ln(args, files, reading);
    case TOOL_OBJ:
        return read_obj(args, reading);
    }
    return BuildRequest{};
}
