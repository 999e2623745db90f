#include "platform/ascii.h"

#include <string>

#include <gtest/gtest.h>

// Every byte against the classes written out by hand: a byte from 0x80 up
// (a negative char) belongs to none of them and keeps its case.
TEST(Ascii, EveryByteFallsInTheClassesAsDosHasThem) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string digits = "0123456789";
    const std::string white = " \t\n\v\f\r";
    for (int byte = 0; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        bool letter = letters.find(c) != std::string::npos;
        bool upper = letter && c <= 'Z';
        EXPECT_EQ(ascii_letter(c), letter) << byte;
        EXPECT_EQ(ascii_letter_or_digit(c), letter || digits.find(c) != std::string::npos) << byte;
        EXPECT_EQ(ascii_blank(c), c == ' ' || c == '\t') << byte;
        EXPECT_EQ(ascii_white(c), white.find(c) != std::string::npos) << byte;
        char lower = upper ? static_cast<char>(c + 32) : c;
        char raised = letter && !upper ? static_cast<char>(c - 32) : c;
        EXPECT_EQ(ascii_lower(c), lower) << byte;
        EXPECT_EQ(ascii_upper(c), raised) << byte;
        EXPECT_EQ(ASCII_LOWER[static_cast<unsigned char>(c)], lower) << byte;
        EXPECT_EQ(ASCII_UPPER[static_cast<unsigned char>(c)], raised) << byte;
    }
}
