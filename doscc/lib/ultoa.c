/* ultoa: as itoa, for an unsigned long. */
char *__doscc_digits(unsigned long value, int negative, char *string, int radix);

char *ultoa(unsigned long value, char *string, int radix) { return __doscc_digits(value, 0, string, radix); }
