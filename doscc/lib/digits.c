/* The digits of itoa, ltoa and ultoa. A radix outside 2-36 gives the
   empty string. */
char *__doscc_digits(unsigned long value, int negative, char *string, int radix) {
    char reversed[8 * sizeof value + 1];
    int n = 0;
    char *p = string;
    if (radix < 2 || radix > 36) {
        *string = '\0';
        return string;
    }
    do {
        int digit = (int)(value % (unsigned long)radix);
        reversed[n++] = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= (unsigned long)radix;
    } while (value != 0);
    if (negative) *p++ = '-';
    while (n > 0) *p++ = reversed[--n];
    *p = '\0';
    return string;
}
