/*
 *  DETAB  --  expand tabs into blanks
 *
 *      detab [-n] [file ...]
 *
 *  Copies each file (or the standard input) to the standard output
 *  with every tab replaced by the blanks up to the next tab stop.
 *  Tab stops are every n columns, 8 if n is not given.
 */

#include <stdio.h>
#include <stdlib.h>
#include <ctype.h>
#include "util.h"

int
main(int argc, char *argv[])
{
	register int i;
	int status = 0;
	FILE *fp;

	if (argc > 1 && argv[1][0] == '-' && isdigit(argv[1][1])) {
		settabs(atoi(&argv[1][1]));
		--argc;
		++argv;
	}
	if (argc == 1)
		detab(stdin);
	for (i = 1; i < argc; i++) {
		if ((fp = fopen(argv[i], "r")) == NULL) {
			fprintf(stderr, "detab: can't open %s\n", argv[i]);
			status = 1;
			continue;
		}
		detab(fp);
		fclose(fp);
	}
	exit(status);
}
