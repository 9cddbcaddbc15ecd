/* A stand-in DOS program run by its command tail, word by word:
     say WORD    writes WORD and CR LF to standard output
     cat         copies standard input to standard output until its end
     touch NAME  creates the file NAME holding "made by TOOL"
     env NAME    writes NAME's value in the environment (or "<unset>") and CR LF
     loop        never ends
     exit N      ends at once with exit code N
   and ends with exit code 0 when the words run out. */
#include "dos.h"

/* The program's copy of the environment ("NAME=value" texts, an empty one
   last), from the segment whose number is at PSP:2Ch. */
static char environment[32768];

static void copy_environment(void) {
  u16 segment;
  __asm__("movw 0x2c, %0" : "=r"(segment));
  char* to = environment;
  u16 count = sizeof environment - 2;
  __asm__ volatile(
      "pushw %%ds\n"
      "movw %2, %%ds\n"
      "xorw %%si, %%si\n"
      "rep movsb\n"
      "popw %%ds\n"
      : "+D"(to), "+c"(count)
      : "r"(segment)
      : "si", "memory");
}

static void put_variable(const char* name) {
  copy_environment();
  for (const char* entry = environment; *entry; entry += str_len(entry) + 1) {
    const char* a = entry;
    const char* b = name;
    while (*b && upper(*a) == upper(*b)) ++a, ++b;
    if (*b == 0 && *a == '=') {
      put(a + 1);
      put("\r\n");
      return;
    }
  }
  put("<unset>\r\n");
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
    } else if (same(word, "env")) {
      char* name = next_word(&tail);
      if (name) put_variable(name);
    } else if (same(word, "loop")) {
      for (;;) __asm__ volatile("");
    } else if (same(word, "exit")) {
      char* n = next_word(&tail);
      return n ? number(n) : 0;
    }
  }
  return 0;
}
