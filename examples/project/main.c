/* wcount: lines, words and characters of the files named, or of standard
   input when none is named. */
#include <stdio.h>

#include "count.h"

static void show(const struct counts *c, const char *name)
{
    printf("%7ld %7ld %7ld %s\n", c->lines, c->words, c->chars, name);
}

int main(int argc, char **argv)
{
    struct counts all = {0, 0, 0};
    int status = 0;
    int i;

    if (argc < 2) {
        count_stream(stdin, &all);
        show(&all, "");
        return 0;
    }
    for (i = 1; i < argc; i++) {
        struct counts one = {0, 0, 0};
        FILE *in = fopen(argv[i], "r");
        if (!in) {
            perror(argv[i]);
            status = 1;
            continue;
        }
        count_stream(in, &one);
        fclose(in);
        show(&one, argv[i]);
        all.lines += one.lines;
        all.words += one.words;
        all.chars += one.chars;
    }
    if (argc > 2)
        show(&all, "total");
    return status;
}
