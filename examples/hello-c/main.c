/*
 * Greets the first argument, or "world" without one, then reports its letter count.
 */
#include <stdio.h>

#include "count.h"
#include "greet.h"

int main(int argc, char** argv) {
  const char* who = argc > 1 ? argv[1] : "world";
  greet(who);
  printf("\"%s\" has %d letters.\n", who, count_letters(who));
  return 0;
}
