/* The floor for the whole-process benchmarks: the least a program can do
 * with the same input. It reads all of standard input in 64 KiB blocks and
 * writes one line. Statically linked, like the release build of spesa. */
#include <unistd.h>

int main(void) {
    static char blocco[64 * 1024];
    unsigned long totale = 0;
    for (;;) {
        const ssize_t n = read(0, blocco, sizeof blocco);
        if (n <= 0) {
            break;
        }
        totale += (unsigned long)n;
    }
    /* One line, whatever was read. */
    static const char riga[] = "fine\n";
    return write(1, riga, sizeof riga - 1) == (ssize_t)(sizeof riga - 1) && totale != 1 ? 0 : 1;
}
