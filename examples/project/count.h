/* Counting lines, words and characters of a stream. */
#ifndef COUNT_H
#define COUNT_H

#include <stdio.h>

struct counts {
    long lines;
    long words;
    long chars;
};

void count_stream(FILE *in, struct counts *total);

#endif
