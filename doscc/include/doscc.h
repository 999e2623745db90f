/* doscc.h: the names of the DOS C libraries that POSIX spells otherwise or
   lacks, there in every source doscc compiles without an include of its
   own. Each gives way to a declaration or #define of the same name in the
   project's own sources (doscc then defines __doscc_own_NAME), so that a
   source with its own stricmp compiles as before. Nothing here includes a
   system header: the system's headers keep their meaning. */
#pragma GCC system_header

#ifndef __doscc_own_O_BINARY
#define O_BINARY 0
#endif
#ifndef __doscc_own_O_TEXT
#define O_TEXT 0
#endif

#ifndef __doscc_own_setmode
extern int setmode(int __handle, int __mode);
#endif
#ifndef __doscc_own_filelength
extern long filelength(int __handle);
#endif

#ifndef __doscc_own_stricmp
extern int stricmp(const char *__s1, const char *__s2);
#endif
#ifndef __doscc_own_strcmpi
extern int strcmpi(const char *__s1, const char *__s2);
#endif
#ifndef __doscc_own_strnicmp
extern int strnicmp(const char *__s1, const char *__s2, __SIZE_TYPE__ __n);
#endif
#ifndef __doscc_own_memicmp
extern int memicmp(const void *__s1, const void *__s2, __SIZE_TYPE__ __n);
#endif
#ifndef __doscc_own_strupr
extern char *strupr(char *__s);
#endif
#ifndef __doscc_own_strlwr
extern char *strlwr(char *__s);
#endif
#ifndef __doscc_own_strrev
extern char *strrev(char *__s);
#endif

#ifndef __doscc_own_itoa
extern char *itoa(int __value, char *__string, int __radix);
#endif
#ifndef __doscc_own_ltoa
extern char *ltoa(long __value, char *__string, int __radix);
#endif
#ifndef __doscc_own_ultoa
extern char *ultoa(unsigned long __value, char *__string, int __radix);
#endif

#ifndef __doscc_own__osmajor
extern unsigned char _osmajor;
#endif
#ifndef __doscc_own__osminor
extern unsigned char _osminor;
#endif
