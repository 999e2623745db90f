/* strrev: the characters reversed in place; the string. */
#include <string.h>

char *strrev(char *s) {
    size_t i = 0, j = strlen(s);
    while (j > i + 1) {
        char c = s[i];
        s[i++] = s[--j];
        s[j] = c;
    }
    return s;
}
