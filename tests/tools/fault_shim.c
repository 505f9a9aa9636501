/* The fault-injection shim: an LD_PRELOAD library that makes one chosen file call of a
   program fail, or kills the program just before or just after it.

   Only calls on files under FAULT_DIR count (the path given, or for a call on a
   descriptor or a stream the path it was opened as, from /proc/self/fd). They are
   numbered from 1 in the order they are made; the one numbered FAULT_CALL gets
   FAULT_MODE:
     EIO, ENOSPC, EINTR, EACCES  the call fails with that errno, doing nothing
     short                       a write writes half of what it was given (at least one
                                 byte); any other call fails with EIO
     kill-before, kill-after     SIGKILL, before the call is made or once it is done
   FAULT_CALL 0 (or unset) changes nothing. With FAULT_LOG the calls that count are
   appended there, one line each ("17 write /tmp/t/out/.x.png.Ab12Cd"), and at the
   program's exit "calls N": how the driver learns the range of FAULT_CALL.

   Counted: open, open64, openat, creat, fopen, fopen64, mkstemp, mkostemp, mkdtemp,
   write, pwrite, fwrite, fputs, fflush, fsync, fdatasync, syncfs, ftruncate, close,
   fclose, rename, renameat, renameat2, link, unlink, unlinkat, rmdir, mkdir. The calls
   the C library makes inside its own functions are not seen; its stream functions are,
   which covers what the programs write through streams. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static const char* faultDir;
static size_t faultDirLength;
static long faultCall;
static int faultErrno;
static int faultShort;
static int faultKill; /* 1 before, 2 after */
static atomic_long calls;
static int logFd = -1;
static int ready;

static void Setup(void) {
    if (ready) return;
    ready = 1;
    faultDir = getenv("FAULT_DIR");
    if (faultDir && faultDir[0] == '/') {
        faultDirLength = strlen(faultDir);
        while (faultDirLength > 1 && faultDir[faultDirLength - 1] == '/') --faultDirLength;
    } else {
        faultDir = NULL;
    }
    const char* call = getenv("FAULT_CALL");
    faultCall = call ? atol(call) : 0;
    const char* mode = getenv("FAULT_MODE");
    if (!mode) mode = "EIO";
    if (strcmp(mode, "EIO") == 0)
        faultErrno = EIO;
    else if (strcmp(mode, "ENOSPC") == 0)
        faultErrno = ENOSPC;
    else if (strcmp(mode, "EINTR") == 0)
        faultErrno = EINTR;
    else if (strcmp(mode, "EACCES") == 0)
        faultErrno = EACCES;
    else if (strcmp(mode, "short") == 0)
        faultShort = 1, faultErrno = EIO;
    else if (strcmp(mode, "kill-before") == 0)
        faultKill = 1;
    else if (strcmp(mode, "kill-after") == 0)
        faultKill = 2;
    else
        faultErrno = EIO;
    const char* log = getenv("FAULT_LOG");
    if (log) {
        int (*realOpen)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
        logFd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
}

__attribute__((constructor)) static void Start(void) { Setup(); }

__attribute__((destructor)) static void End(void) {
    if (logFd < 0) return;
    char line[64];
    int n = snprintf(line, sizeof line, "calls %ld\n", atomic_load(&calls));
    ssize_t (*realWrite)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (n > 0) realWrite(logFd, line, (size_t)n);
}

static int Under(const char* path) {
    if (!faultDir || !path) return 0;
    char absolute[PATH_MAX];
    if (path[0] != '/') {
        if (!getcwd(absolute, sizeof absolute)) return 0;
        size_t length = strlen(absolute);
        if (length + 1 + strlen(path) + 1 > sizeof absolute) return 0;
        absolute[length] = '/';
        strcpy(absolute + length + 1, path);
        path = absolute;
    }
    return strncmp(path, faultDir, faultDirLength) == 0 &&
           (path[faultDirLength] == '/' || path[faultDirLength] == '\0');
}

static int FdPath(int fd, char* out, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    if (n <= 0) return 0;
    out[n] = '\0';
    return 1;
}

/* Whether this call is the chosen one: 0 go on, 1 fail it; kill-before kills here. A
   kill-after comes from After. */
static int Count(const char* what, const char* path, int* killAfter) {
    *killAfter = 0;
    Setup();
    if (!Under(path)) return 0;
    long n = atomic_fetch_add(&calls, 1) + 1;
    if (logFd >= 0) {
        char line[PATH_MAX + 64];
        int length = snprintf(line, sizeof line, "%ld %s %s\n", n, what, path);
        ssize_t (*realWrite)(int, const void*, size_t) =
            (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
        if (length > 0) realWrite(logFd, line, (size_t)length);
    }
    if (n != faultCall) return 0;
    if (faultKill == 1) kill(getpid(), SIGKILL);
    if (faultKill == 2) {
        *killAfter = 1;
        return 0;
    }
    return 1;
}

static void After(int killAfter) {
    if (killAfter) kill(getpid(), SIGKILL);
}

static int CountFd(const char* what, int fd, int* killAfter) {
    char path[PATH_MAX];
    /* A pipe, a socket or an anonymous file ("pipe:[1234]") is under no folder. */
    if (!faultDir || !FdPath(fd, path, sizeof path) || path[0] != '/') {
        *killAfter = 0;
        return 0;
    }
    return Count(what, path, killAfter);
}

/* The C library's own `name`, as declared. */
#define REAL(name, type)                  \
    static __typeof__(name)* real_##name; \
    if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* ----- paths */

static int OpenCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    int k;
    char full[PATH_MAX];
    const char* counted = path;
    if (dirfd != AT_FDCWD && path[0] != '/' && FdPath(dirfd, full, sizeof full)) {
        size_t length = strlen(full);
        if (length + 1 + strlen(path) < sizeof full) {
            full[length] = '/';
            strcpy(full + length + 1, path);
            counted = full;
        }
    }
    if (Count(name, counted, &k)) {
        errno = faultErrno;
        return -1;
    }
    REAL(openat, int (*)(int, const char*, int, ...));
    int fd = real_openat(dirfd, path, flags, mode);
    After(k);
    return fd;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon("open", AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon("open", AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    return OpenCommon("open", dirfd, path, flags, mode);
}
int creat(const char* path, mode_t mode) {
    return OpenCommon("open", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

static FILE* FopenCommon(const char* path, const char* mode, int sixtyFour) {
    int k;
    if (Count("fopen", path, &k)) {
        errno = faultErrno;
        return NULL;
    }
    FILE* f;
    if (sixtyFour) {
        REAL(fopen64, FILE * (*)(const char*, const char*));
        f = real_fopen64(path, mode);
    } else {
        REAL(fopen, FILE * (*)(const char*, const char*));
        f = real_fopen(path, mode);
    }
    After(k);
    return f;
}
FILE* fopen(const char* path, const char* mode) { return FopenCommon(path, mode, 0); }
FILE* fopen64(const char* path, const char* mode) { return FopenCommon(path, mode, 1); }

int mkostemp(char* pattern, int flags) {
    int k;
    if (Count("mkostemp", pattern, &k)) {
        errno = faultErrno;
        return -1;
    }
    REAL(mkostemp, int (*)(char*, int));
    int fd = real_mkostemp(pattern, flags);
    After(k);
    return fd;
}
int mkstemp(char* pattern) { return mkostemp(pattern, 0); }

char* mkdtemp(char* pattern) {
    int k;
    if (Count("mkdtemp", pattern, &k)) {
        errno = faultErrno;
        return NULL;
    }
    REAL(mkdtemp, char* (*)(char*));
    char* made = real_mkdtemp(pattern);
    After(k);
    return made;
}

#define PATH_CALL(name, counted, params, args) \
    int name params {                          \
        int k;                                 \
        if (Count(#name, counted, &k)) {       \
            errno = faultErrno;                \
            return -1;                         \
        }                                      \
        REAL(name, int(*) params);             \
        int r = real_##name args;              \
        After(k);                              \
        return r;                              \
    }

PATH_CALL(rename, from, (const char* from, const char* to), (from, to))
PATH_CALL(link, from, (const char* from, const char* to), (from, to))
PATH_CALL(unlink, path, (const char* path), (path))
PATH_CALL(rmdir, path, (const char* path), (path))
PATH_CALL(mkdir, path, (const char* path, mode_t mode), (path, mode))

static const char* AtPath(int dirfd, const char* path, char* full, size_t size) {
    if (dirfd == AT_FDCWD || path[0] == '/' || !FdPath(dirfd, full, size)) return path;
    size_t length = strlen(full);
    if (length + 1 + strlen(path) >= size) return path;
    full[length] = '/';
    strcpy(full + length + 1, path);
    return full;
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
    int k;
    char full[PATH_MAX];
    if (Count("renameat", AtPath(fromfd, from, full, sizeof full), &k)) {
        errno = faultErrno;
        return -1;
    }
    REAL(renameat, int (*)(int, const char*, int, const char*));
    int r = real_renameat(fromfd, from, tofd, to);
    After(k);
    return r;
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
    int k;
    char full[PATH_MAX];
    if (Count("renameat2", AtPath(fromfd, from, full, sizeof full), &k)) {
        errno = faultErrno;
        return -1;
    }
    REAL(renameat2, int (*)(int, const char*, int, const char*, unsigned));
    int r = real_renameat2(fromfd, from, tofd, to, flags);
    After(k);
    return r;
}

int unlinkat(int dirfd, const char* path, int flags) {
    int k;
    char full[PATH_MAX];
    if (Count("unlinkat", AtPath(dirfd, path, full, sizeof full), &k)) {
        errno = faultErrno;
        return -1;
    }
    REAL(unlinkat, int (*)(int, const char*, int));
    int r = real_unlinkat(dirfd, path, flags);
    After(k);
    return r;
}

/* ----- descriptors */

ssize_t write(int fd, const void* data, size_t size) {
    int k;
    REAL(write, ssize_t(*)(int, const void*, size_t));
    if (CountFd("write", fd, &k)) {
        if (faultShort && size > 1) return real_write(fd, data, size / 2);
        errno = faultErrno;
        return -1;
    }
    ssize_t r = real_write(fd, data, size);
    After(k);
    return r;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    int k;
    REAL(pwrite, ssize_t(*)(int, const void*, size_t, off_t));
    if (CountFd("pwrite", fd, &k)) {
        if (faultShort && size > 1) return real_pwrite(fd, data, size / 2, at);
        errno = faultErrno;
        return -1;
    }
    ssize_t r = real_pwrite(fd, data, size, at);
    After(k);
    return r;
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) { return pwrite(fd, data, size, at); }

#define FD_CALL(name, params, args)   \
    int name params {                 \
        int k;                        \
        if (CountFd(#name, fd, &k)) { \
            errno = faultErrno;       \
            return -1;                \
        }                             \
        REAL(name, int(*) params);    \
        int r = real_##name args;     \
        After(k);                     \
        return r;                     \
    }

FD_CALL(fsync, (int fd), (fd))
FD_CALL(fdatasync, (int fd), (fd))
FD_CALL(syncfs, (int fd), (fd))
FD_CALL(ftruncate, (int fd, off_t size), (fd, size))

int close(int fd) {
    int k;
    REAL(close, int (*)(int));
    if (CountFd("close", fd, &k)) {
        /* A failed close still closes, as Linux's does. */
        real_close(fd);
        errno = faultErrno;
        return -1;
    }
    int r = real_close(fd);
    After(k);
    return r;
}

/* ----- streams */

size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
    int k;
    REAL(fwrite, size_t(*)(const void*, size_t, size_t, FILE*));
    if (CountFd("fwrite", fileno(f), &k)) {
        if (faultShort && count > 1) return real_fwrite(data, size, count / 2, f);
        errno = faultErrno;
        return 0;
    }
    size_t r = real_fwrite(data, size, count, f);
    After(k);
    return r;
}

int fputs(const char* text, FILE* f) {
    int k;
    if (CountFd("fputs", fileno(f), &k)) {
        errno = faultErrno;
        return EOF;
    }
    REAL(fputs, int (*)(const char*, FILE*));
    int r = real_fputs(text, f);
    After(k);
    return r;
}

int fflush(FILE* f) {
    int k = 0;
    if (f && CountFd("fflush", fileno(f), &k)) {
        errno = faultErrno;
        return EOF;
    }
    REAL(fflush, int (*)(FILE*));
    int r = real_fflush(f);
    After(k);
    return r;
}

int fclose(FILE* f) {
    int k = 0;
    REAL(fclose, int (*)(FILE*));
    if (f && CountFd("fclose", fileno(f), &k)) {
        /* The stream is closed either way; what it held may be lost. */
        real_fclose(f);
        errno = faultErrno;
        return EOF;
    }
    int r = real_fclose(f);
    After(k);
    return r;
}
