/*
 * Writes one greeting line to standard output through printf.
 */
#include "greet.h"

#include <stdio.h>

void greet(const char* name) { printf("Hello, %s! (built by TRELK)\n", name); }
