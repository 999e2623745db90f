/* strcmpi: another name of stricmp. */
#include <strings.h>

int strcmpi(const char *s1, const char *s2) { return strcasecmp(s1, s2); }
