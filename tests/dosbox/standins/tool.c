/* A stand-in DOS program run by its command tail, word by word:
     say WORD    writes WORD and CR LF to standard output
     cat         copies standard input to standard output until its end
     touch NAME  creates the file NAME holding "made by TOOL"
     loop        never ends
     exit N      ends at once with exit code N
   and ends with exit code 0 when the words run out. */
#include "dos.h"

static int number(const char* s) {
  int n = 0;
  while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
  return n;
}

static int same(const char* a, const char* b) {
  while (*a && upper(*a) == upper(*b)) ++a, ++b;
  return *a == 0 && *b == 0;
}

int main(void) {
  char* tail = command_tail();
  char* word;
  while ((word = next_word(&tail)) != 0) {
    if (same(word, "say")) {
      char* text = next_word(&tail);
      if (text) put(text);
      put("\r\n");
    } else if (same(word, "cat")) {
      char buf[256];
      int got;
      while ((got = dos_read(0, buf, sizeof buf)) > 0) dos_write(1, buf, got);
    } else if (same(word, "touch")) {
      char* name = next_word(&tail);
      int h = name ? dos_create(name) : -1;
      if (h < 0) return 2;
      dos_write(h, "made by TOOL\r\n", 14);
      dos_close(h);
    } else if (same(word, "loop")) {
      for (;;) __asm__ volatile("");
    } else if (same(word, "exit")) {
      char* n = next_word(&tail);
      return n ? number(n) : 0;
    }
  }
  return 0;
}
