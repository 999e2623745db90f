/* itoa: value in digits of radix 2-36 (small letters beyond 9); a minus
   sign only in radix 10, other radixes show the value unsigned. */
char *__doscc_digits(unsigned long value, int negative, char *string, int radix);

char *itoa(int value, char *string, int radix) {
    if (radix == 10 && value < 0) return __doscc_digits(0UL - (unsigned long)(long)value, 1, string, radix);
    return __doscc_digits((unsigned int)value, 0, string, radix);
}
