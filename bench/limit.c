/* The limits the makes are measured against: the least work a make can do.

   limit scan          reads ./makefile, lists the current directory and
                       stats every entry once: the system calls of a null
                       build, nothing else.
   limit graph         the same, then builds the dependency graph of the
                       makefile's rule lines ("targets: dependencies", tab
                       lines skipped) and walks it once from the first
                       target, comparing modification times.
   limit exec N PROG [ARG ...]
                       runs PROG N times, one after the other, with vfork,
                       execve and waitpid: the cost of the commands alone.
   limit rss PROG [ARG ...]
                       runs PROG (found along PATH) once with its standard
                       output on /dev/null and prints its max RSS in KB,
                       which a process forked from a small one measures
                       truly (the RSS before exec counts too).

   Exit status 0, or 1 with a message when something fails. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static void fail(const char *what)
{
    perror(what);
    exit(1);
}

/* ---- The scan ------------------------------------------------------- */

struct node {
    char *name;
    long long mtime;  /* -1: no such file */
    int *deps;
    int ndeps, cap;
    int visited;
    int next;         /* hash chain, -1 at the end */
};

static struct node *nodes;
static int nnodes, node_cap;
static int chains[4096];

static unsigned hash(const char *s, size_t n)
{
    unsigned h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ (unsigned char)s[i]) * 16777619u;
    return h & 4095;
}

static int node_of(const char *s, size_t n, int create)
{
    unsigned h = hash(s, n);
    for (int i = chains[h]; i >= 0; i = nodes[i].next)
        if (strlen(nodes[i].name) == n && memcmp(nodes[i].name, s, n) == 0)
            return i;
    if (!create)
        return -1;
    if (nnodes == node_cap) {
        node_cap = node_cap ? node_cap * 2 : 1024;
        nodes = realloc(nodes, sizeof *nodes * (size_t)node_cap);
        if (!nodes)
            fail("realloc");
    }
    struct node *d = &nodes[nnodes];
    d->name = strndup(s, n);
    d->mtime = -1;
    d->deps = NULL;
    d->ndeps = d->cap = 0;
    d->visited = 0;
    d->next = chains[h];
    chains[h] = nnodes;
    return nnodes++;
}

static char *read_makefile(size_t *length)
{
    int fd = open("makefile", O_RDONLY);
    if (fd < 0)
        fail("makefile");
    size_t size = 0, cap = 65536;
    char *text = malloc(cap + 1);
    for (;;) {
        if (size == cap) {
            cap *= 2;
            text = realloc(text, cap + 1);
        }
        ssize_t got = read(fd, text + size, cap - size);
        if (got < 0)
            fail("read");
        if (got == 0)
            break;
        size += (size_t)got;
    }
    close(fd);
    text[size] = '\0';
    *length = size;
    return text;
}

static void scan(int with_graph)
{
    DIR *dir = opendir(".");
    if (!dir)
        fail("opendir");
    int fd = dirfd(dir);
    struct dirent *e;
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (with_graph) {
            int i = node_of(e->d_name, strlen(e->d_name), 1);
            nodes[i].mtime = st.st_mtim.tv_sec;
        }
    }
    closedir(dir);
}

/* ---- The graph ------------------------------------------------------ */

static int is_blank(char c) { return c == ' ' || c == '\t'; }

static void add_dep(struct node *t, int d)
{
    if (t->ndeps == t->cap) {
        t->cap = t->cap ? t->cap * 2 : 4;
        t->deps = realloc(t->deps, sizeof *t->deps * (size_t)t->cap);
        if (!t->deps)
            fail("realloc");
    }
    t->deps[t->ndeps++] = d;
}

/* The index of the first target. */
static int build_graph(char *text)
{
    int first = -1;
    int targets[256];
    for (char *line = text; *line;) {
        char *end = strchr(line, '\n');
        if (!end)
            end = line + strlen(line);
        char *colon = memchr(line, ':', (size_t)(end - line));
        if (line[0] != '\t' && line[0] != '#' && colon) {
            int n = 0;
            for (char *p = line; p < colon;) {
                while (p < colon && is_blank(*p))
                    ++p;
                char *w = p;
                while (p < colon && !is_blank(*p))
                    ++p;
                if (p > w && n < 256)
                    targets[n++] = node_of(w, (size_t)(p - w), 1);
            }
            if (first < 0 && n > 0)
                first = targets[0];
            for (char *p = colon + 1; p < end;) {
                while (p < end && is_blank(*p))
                    ++p;
                char *w = p;
                while (p < end && !is_blank(*p))
                    ++p;
                if (p > w) {
                    int d = node_of(w, (size_t)(p - w), 1);
                    for (int i = 0; i < n; ++i)
                        add_dep(&nodes[targets[i]], d);
                }
            }
        }
        line = *end ? end + 1 : end;
    }
    return first;
}

/* 1 when the node is out of date. */
static int walk(int i)
{
    struct node *t = &nodes[i];
    if (t->visited)
        return t->visited == 2;
    int need = t->mtime < 0;
    for (int k = 0; k < t->ndeps; ++k) {
        int d = t->deps[k];
        if (walk(d) || nodes[d].mtime >= t->mtime)
            need = 1;
    }
    t = &nodes[i];
    t->visited = need ? 2 : 1;
    return need;
}

/* ---- Commands ------------------------------------------------------- */

static pid_t start(char **argv)
{
    pid_t pid = vfork();
    if (pid == 0) {
        execve(argv[0], argv, environ);
        _exit(127);
    }
    return pid;
}

static int run_commands(long count, char **argv)
{
    for (long i = 0; i < count; ++i) {
        pid_t pid = start(argv);
        if (pid < 0)
            fail("vfork");
        int status;
        if (waitpid(pid, &status, 0) != pid)
            fail("waitpid");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "limit: %s failed\n", argv[0]);
            return 1;
        }
    }
    return 0;
}

static int report_rss(char **argv)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0)
            _exit(127);
        execvp(argv[0], argv);
        _exit(127);
    }
    if (pid < 0)
        fail("fork");
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        fail("wait4");
    printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char **argv)
{
    for (int i = 0; i < 4096; ++i)
        chains[i] = -1;
    if (argc >= 4 && strcmp(argv[1], "exec") == 0)
        return run_commands(atol(argv[2]), argv + 3);
    if (argc >= 3 && strcmp(argv[1], "rss") == 0)
        return report_rss(argv + 2);
    if (argc == 2 && (strcmp(argv[1], "scan") == 0 || strcmp(argv[1], "graph") == 0)) {
        int with_graph = strcmp(argv[1], "graph") == 0;
        size_t length;
        char *text = read_makefile(&length);
        scan(with_graph);
        if (with_graph) {
            int first = build_graph(text);
            if (first >= 0 && walk(first))
                return 1;  /* the cases measured are up to date */
        }
        return 0;
    }
    fprintf(stderr, "usage: limit scan | limit graph | limit exec N PROG [ARG ...] | limit rss PROG [ARG ...]\n");
    return 1;
}
