/* strupr: a-z turned into A-Z in place; the string. */
char *strupr(char *s) {
    char *p;
    for (p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    return s;
}
