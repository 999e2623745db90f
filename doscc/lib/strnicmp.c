/* strnicmp: at most n characters compared, case aside. */
#include <stddef.h>
#include <strings.h>

int strnicmp(const char *s1, const char *s2, size_t n) { return strncasecmp(s1, s2, n); }
