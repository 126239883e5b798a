// Preloaded into spesa by a terminal case: a terminal cannot be opened by
// its name, as for a program that su runs as another user on the caller's
// terminal, which it may use through the descriptors it was given but not
// open anew. Every other open goes through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

int nega_i_terminali(int fd) {
    if (fd >= 0 && isatty(fd) != 0) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

template <typename Funzione>
Funzione* vera(const char* nome) {
    return reinterpret_cast<Funzione*>(dlsym(RTLD_NEXT, nome));
}

mode_t permessi(int flag, va_list& argomenti) {
    return (flag & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(argomenti, int)) : 0;
}

}  // namespace

extern "C" int open(const char* nome, int flag, ...) {
    va_list argomenti;
    va_start(argomenti, flag);
    const mode_t modo = permessi(flag, argomenti);
    va_end(argomenti);
    return nega_i_terminali(vera<int(const char*, int, ...)>("open")(nome, flag, modo));
}

extern "C" int open64(const char* nome, int flag, ...) {
    va_list argomenti;
    va_start(argomenti, flag);
    const mode_t modo = permessi(flag, argomenti);
    va_end(argomenti);
    return nega_i_terminali(vera<int(const char*, int, ...)>("open64")(nome, flag, modo));
}

extern "C" int openat(int cartella, const char* nome, int flag, ...) {
    va_list argomenti;
    va_start(argomenti, flag);
    const mode_t modo = permessi(flag, argomenti);
    va_end(argomenti);
    return nega_i_terminali(vera<int(int, const char*, int, ...)>("openat")(cartella, nome, flag, modo));
}
