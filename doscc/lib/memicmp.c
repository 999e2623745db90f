/* memicmp: n bytes compared, letters A-Z as a-z. */
#include <stddef.h>

int memicmp(const void *s1, const void *s2, size_t n) {
    const unsigned char *a = s1, *b = s2;
    for (; n > 0; --n, ++a, ++b) {
        int ca = *a >= 'A' && *a <= 'Z' ? *a - 'A' + 'a' : *a;
        int cb = *b >= 'A' && *b <= 'Z' ? *b - 'A' + 'a' : *b;
        if (ca != cb) return ca - cb;
    }
    return 0;
}
