/*
 *  BUNDLE.H  --  the bundle file format
 *
 *  A bundle is a row of members, each a 20-byte header, the member's
 *  name (name_len bytes, no terminator) and its data (size bytes).
 *  The header is read and written as it lies in memory.
 */

#define BDL_MAGIC0	0x1A
#define BDL_MAGIC1	'B'

struct bdl_header {
	unsigned char magic[2];		/* BDL_MAGIC0, BDL_MAGIC1 */
	unsigned char method;		/* 0: stored as it is */
	unsigned char flags;		/* 0 */
	long size;			/* bytes of data */
	unsigned long time;		/* DOS date (high word) and time */
	unsigned char name_len;		/* bytes of the name */
	unsigned char attrib;		/* DOS attributes */
	unsigned char reserved[2];
	long sum;			/* sum of the data bytes */
};

/* 20 bytes, or the files of other builds cannot be read */
typedef char bdl_header_is_20_bytes[sizeof(struct bdl_header) == 20 ? 1 : -1];

int bdl_add(int fd, char *name);
int bdl_list(int fd);
unsigned long dos_time(long t);
char *dos_time_text(unsigned long d, char *buf);
