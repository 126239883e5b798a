/* The store floor for the whole-process benchmarks: the least a program can
 * do that keeps all of its input. It reads standard input into one buffer
 * grown by doubling with realloc, and writes one line. Statically linked,
 * like the release build of spesa. */
#include <stdlib.h>
#include <unistd.h>

int main(void) {
    size_t capienza = 64 * 1024;
    size_t usati = 0;
    char* dati = malloc(capienza);
    for (;;) {
        if (dati == NULL) {
            return 1;
        }
        if (usati == capienza) {
            capienza *= 2;
            char* piu = realloc(dati, capienza);
            if (piu == NULL) {
                free(dati);
                return 1;
            }
            dati = piu;
        }
        const ssize_t n = read(0, dati + usati, capienza - usati);
        if (n <= 0) {
            break;
        }
        usati += (size_t)n;
    }
    /* One line, whatever was read. */
    static const char riga[] = "fine\n";
    const int esito = write(1, riga, sizeof riga - 1) == (ssize_t)(sizeof riga - 1) && usati != 1 ? 0 : 1;
    free(dati);
    return esito;
}
