/* The floor of a no-op plan of a bench/gen-project.sh project: a program
 * that does nothing but stat every file the plan stamps (each source, each
 * object TRELK keeps and each header, once), on as many threads as TRELK
 * takes stamps on. Started in the project's directory.
 *   stat-floor N [THREADS]   (THREADS default: the processors, at most 16) */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

static long n, headers, threads;

static void stat_one(long i) {
  char name[64];
  struct stat st;
  if (i < n) snprintf(name, sizeof name, "src/s%ld.c", i);
  else if (i < 2 * n) snprintf(name, sizeof name, "obj/S%ld.OBJ", i - n);
  else if (i < 2 * n + headers) snprintf(name, sizeof name, "inc/h%ld.h", i - 2 * n);
  else snprintf(name, sizeof name, "inc/one.h");
  fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW);
}

static void *work(void *arg) {
  long t = (long)arg, total = 2 * n + headers + 1;
  for (long i = t; i < total; i += threads) stat_one(i);
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  n = atol(argv[1]);
  headers = n / 10 > 0 ? n / 10 : 1;
  cpu_set_t set;
  threads = argc > 2 ? atol(argv[2]) : (sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1);
  if (threads < 1) threads = 1;
  if (threads > 16) threads = 16;
  pthread_t id[16];
  for (long t = 1; t < threads; ++t) pthread_create(&id[t], 0, work, (void *)t);
  work((void *)0);
  for (long t = 1; t < threads; ++t) pthread_join(id[t], 0);
  return 0;
}
