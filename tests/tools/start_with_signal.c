/* Starts a program with a signal already waiting for it: the signal is blocked, sent,
   and the program executed with it pending, so it arrives the moment the program
   unblocks it, before anything else the program does could have let it in.
   usage: start_with_signal SIGNAL_NUMBER PROGRAM [ARGUMENT...] */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: start_with_signal SIGNAL_NUMBER PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int number = atoi(argv[1]);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, number);
    if (sigprocmask(SIG_BLOCK, &held, NULL) != 0 || raise(number) != 0) {
        perror("start_with_signal");
        return 2;
    }
    execv(argv[2], argv + 2);
    perror("start_with_signal: exec");
    return 127;
}
