/*
 *  UTIL.C  --  tab stops and the copy loop of DETAB
 */

#include <stdio.h>
#include "util.h"

static int tabsize = TABSIZE;

void
settabs(int n)
{
	if (n > 0 && n <= MAXTAB)
		tabsize = n;
}

/* is column col (counted from 0) a tab stop? */
int
tabstop(int col)
{
	return col % tabsize == 0;
}

void
detab(FILE *fp)
{
	register int c, col;

	col = 0;
	while ((c = getc(fp)) != EOF) {
		if (c == '\t') {
			do {
				putchar(' ');
				++col;
			} while (!tabstop(col));
		} else {
			putchar(c);
			if (c == '\n' || c == '\r')
				col = 0;
			else
				++col;
		}
	}
}
