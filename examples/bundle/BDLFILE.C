/*
 *  BDLFILE.C  --  adding to a bundle and listing it
 */

#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <io.h>
#include <sys\types.h>
#include <sys\stat.h>
#include "bundle.h"

#define BUFSIZE	4096

static char buf[BUFSIZE];

int
bdl_add(int fd, char *name)
{
	struct bdl_header h;
	struct stat st;
	char base[13], *p;
	int in, n, i;
	long left;

	in = open(name, O_RDONLY | O_BINARY);
	if (in < 0 || fstat(in, &st) != 0) {
		perror(name);
		return 1;
	}
	/* the name without its directory, in capitals as DOS keeps it */
	p = strrchr(name, '\\');
	if (p == NULL)
		p = strrchr(name, '/');
	strncpy(base, p != NULL ? p + 1 : name, 12);
	base[12] = '\0';
	strupr(base);

	memset(&h, 0, sizeof h);
	h.magic[0] = BDL_MAGIC0;
	h.magic[1] = BDL_MAGIC1;
	h.size = filelength(in);
	h.time = dos_time(st.st_mtime);
	h.name_len = (unsigned char)strlen(base);
	while ((n = read(in, buf, BUFSIZE)) > 0)
		for (i = 0; i < n; i++)
			h.sum += (unsigned char)buf[i];
	lseek(in, 0L, SEEK_SET);

	write(fd, &h, sizeof h);
	write(fd, base, h.name_len);
	for (left = h.size; left > 0 && (n = read(in, buf, BUFSIZE)) > 0; left -= n)
		write(fd, buf, n);
	close(in);
	return 0;
}

int
bdl_list(int fd)
{
	struct bdl_header h;
	char name[256], when[20];
	long sum, left, total = 0;
	int n, i, count = 0, status = 0;

	printf("Name            Size  Date       Time   Sum\n");
	while (read(fd, &h, sizeof h) == sizeof h) {
		if (h.magic[0] != BDL_MAGIC0 || h.magic[1] != BDL_MAGIC1) {
			fputs("bundle: not a bundle\n", stderr);
			return 1;
		}
		read(fd, name, h.name_len);
		name[h.name_len] = '\0';
		sum = 0;
		for (left = h.size; left > 0; left -= n) {
			n = read(fd, buf, left < BUFSIZE ? (int)left : BUFSIZE);
			if (n <= 0)
				break;
			for (i = 0; i < n; i++)
				sum += (unsigned char)buf[i];
		}
		printf("%-12s %7ld  %s  %s\n", name, h.size,
		    dos_time_text(h.time, when), sum == h.sum ? "ok" : "BAD");
		if (sum != h.sum)
			status = 1;
		total += h.size;
		count++;
	}
	printf("%d files, %ld bytes\n", count, total);
	return status;
}
