/*
 *  DOSTIME.C  --  DOS date and time words
 */

#include <stdio.h>
#include <time.h>
#include "bundle.h"

/* the DOS date (high word) and time of a time_t, at least 1980-01-01 */
unsigned long
dos_time(long t)
{
	time_t tt = t;
	struct tm *tm = localtime(&tt);

	if (tm == NULL || tm->tm_year < 80)
		return (1UL << 21) | (1UL << 16);
	return ((unsigned long)(tm->tm_year - 80) << 25)
	    | ((unsigned long)(tm->tm_mon + 1) << 21)
	    | ((unsigned long)tm->tm_mday << 16)
	    | ((unsigned long)tm->tm_hour << 11)
	    | ((unsigned long)tm->tm_min << 5)
	    | ((unsigned long)tm->tm_sec / 2);
}

char *
dos_time_text(unsigned long d, char *buf)
{
	sprintf(buf, "%04d-%02d-%02d %02d:%02d",
	    (int)((d >> 25) & 0x7F) + 1980, (int)((d >> 21) & 0x0F),
	    (int)((d >> 16) & 0x1F), (int)((d >> 11) & 0x1F),
	    (int)((d >> 5) & 0x3F));
	return buf;
}
