/* stricmp: strings compared with letters in either case alike (as small
   letters, as strcasecmp does in the C locale). */
#include <strings.h>

int stricmp(const char *s1, const char *s2) { return strcasecmp(s1, s2); }
