/* Whether an i386 thread keeps its own thread-local storage across signals
 * while other threads come and go. scripts/windows-tests.sh runs it under
 * the emulator that runs 32-bit Wine: under qemu 7.2's user mode, once a
 * signal handler has returned, the thread reads the TLS of the thread
 * started last (its %gs is reloaded from a descriptor table that, as far
 * as we can tell, all threads share). A saver with music starts a thread
 * for every melody it plays while Wine signals its threads, and died of it
 * ("uncaught target signal 11" in pthread_getspecific). Exit status 0:
 * the value held; 1: it did not.
 *   qemu_tls_probe [ROUNDS] */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static __thread volatile int mine;
static pthread_t victim;
static volatile int started;

static void handler(int s) { (void)s; }

static void* victim_main(void* arg) {
  (void)arg;
  mine = 1234;
  started = 1;
  for (;;) {
    if (mine != 1234) {
      printf("the victim's thread-local value reads %d after a signal\n", mine);
      fflush(stdout);
      _exit(1);
    }
  }
  return NULL;
}

static void* brief(void* arg) {
  (void)arg;
  mine = 99;
  return NULL;
}

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 2000;
  struct sigaction sa = {0};
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, NULL);
  pthread_create(&victim, NULL, victim_main, NULL);
  while (!started) usleep(1000);
  for (int i = 0; i < rounds; i++) {
    pthread_t t;
    pthread_create(&t, NULL, brief, NULL);
    pthread_join(t, NULL);
    pthread_kill(victim, SIGUSR1);
    usleep(100);
  }
  printf("%d signals: the thread-local value held\n", rounds);
  return 0;
}
