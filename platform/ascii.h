// Character classes as DOS knows them: only A-Z and a-z have a case, and no
// byte from 0x80 up is a letter, a digit, a blank or white space.
#pragma once

#include <array>

// c upper-cased when it is a to z, else c.
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// c lower-cased when it is A to Z, else c.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True for A to Z and a to z.
constexpr bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True for A to Z, a to z and 0 to 9.
constexpr bool ascii_letter_or_digit(char c) { return ascii_letter(c) || (c >= '0' && c <= '9'); }

// True for the blanks that separate words on a command line: space and tab.
constexpr bool ascii_blank(char c) { return c == ' ' || c == '\t'; }

// True for white space: space, tab, line feed, vertical tab, form feed and
// carriage return.
constexpr bool ascii_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ascii_upper and ascii_lower of every byte, indexed by the byte as unsigned
// char: one load per character in loops over many names.
inline constexpr std::array<char, 256> ASCII_UPPER = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = ascii_upper(static_cast<char>(c));
    return table;
}();
inline constexpr std::array<char, 256> ASCII_LOWER = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = ascii_lower(static_cast<char>(c));
    return table;
}();
