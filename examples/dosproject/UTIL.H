/*
 *  UTIL.H  --  shared by MAIN.C and UTIL.C
 */

#define TABSIZE	8	/* default distance of the tab stops */
#define MAXTAB	32	/* largest distance -n takes */

void settabs(int n);
int tabstop(int col);
void detab(FILE *fp);
