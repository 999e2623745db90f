/* strlwr: A-Z turned into a-z in place; the string. */
char *strlwr(char *s) {
    char *p;
    for (p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return s;
}
