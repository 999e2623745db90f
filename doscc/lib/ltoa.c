/* ltoa: as itoa, for a long. */
char *__doscc_digits(unsigned long value, int negative, char *string, int radix);

char *ltoa(long value, char *string, int radix) {
    if (radix == 10 && value < 0) return __doscc_digits(0UL - (unsigned long)value, 1, string, radix);
    return __doscc_digits((unsigned long)value, 0, string, radix);
}
