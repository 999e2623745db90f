/*
 *  BUNDLE  --  keeps files together in one bundle file
 *
 *	bundle a bundle file ...	adds the files to the bundle
 *	bundle l bundle			lists the members and checks them
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <io.h>
#include "bundle.h"

static void
usage(void)
{
	fputs("usage: bundle a|l bundle [file ...]\n", stderr);
	exit(1);
}

int
main(int argc, char *argv[])
{
	int fd, i, status = 0;

	if (argc < 3)
		usage();
	if (stricmp(argv[1], "a") == 0) {
		fd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_BINARY, 0666);
		if (fd < 0) {
			perror(argv[2]);
			return 1;
		}
		for (i = 3; i < argc; i++)
			if (bdl_add(fd, argv[i]) != 0)
				status = 1;
		close(fd);
	} else if (stricmp(argv[1], "l") == 0) {
		fd = open(argv[2], O_RDONLY | O_BINARY);
		if (fd < 0) {
			perror(argv[2]);
			return 1;
		}
		status = bdl_list(fd);
		close(fd);
	} else
		usage();
	return status;
}
