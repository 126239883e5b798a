// Preloaded into spesa by two terminal cases: poll and ppoll answer as
// macOS's poll does on a device ("The poll() system call currently does not
// support devices"), with POLLNVAL at once for a terminal, so that a program
// that waits on a terminal with poll shows on Linux what it would do on a
// Mac. Descriptors that are not terminals are polled as usual.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

namespace {

int terminali(pollfd* fds, nfds_t n) {
    int quanti = 0;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].fd >= 0 && isatty(fds[i].fd)) {
            fds[i].revents = POLLNVAL;
            ++quanti;
        }
    }
    if (quanti > 0) {
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].fd < 0 || !isatty(fds[i].fd)) {
                fds[i].revents = 0;
            }
        }
    }
    return quanti;
}

template <typename Funzione>
Funzione* vera(const char* nome) {
    return reinterpret_cast<Funzione*>(dlsym(RTLD_NEXT, nome));
}

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t n, int attesa) {
    const int quanti = terminali(fds, n);
    if (quanti > 0) {
        return quanti;
    }
    return vera<int(pollfd*, nfds_t, int)>("poll")(fds, n, attesa);
}

extern "C" int ppoll(pollfd* fds, nfds_t n, const timespec* attesa, const sigset_t* maschera) {
    const int quanti = terminali(fds, n);
    if (quanti > 0) {
        return quanti;
    }
    return vera<int(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll")(fds, n, attesa, maschera);
}
