/* The few DOS services the stand-in programs use, for gcc -m16: a start-up
   that clears the BSS and calls main, and int 21h calls. Everything lives in
   the one segment of a .COM program. */
#ifndef STANDIN_DOS_H
#define STANDIN_DOS_H

typedef unsigned short u16;

__asm__(
    ".section .text.start,\"ax\"\n"
    ".globl _start\n"
    "_start:\n"
    "  movzwl %sp, %esp\n"
    "  cld\n"
    "  mov $__bss_start, %di\n"
    "  mov $__bss_end, %cx\n"
    "  sub %di, %cx\n"
    "  xor %al, %al\n"
    "  rep stosb\n"
    "  calll main\n"
    "  mov $0x4c, %ah\n"
    "  int $0x21\n"
    ".text\n");

/* Opens a file: mode 0 read, 1 write, 2 both; -1 when it fails. */
static inline int dos_open(const char* name, int mode) {
  u16 ax = 0x3d00 | mode, cf;
  __asm__ volatile("int $0x21; sbb %1, %1" : "+a"(ax), "=r"(cf) : "d"(name) : "cc", "memory");
  return cf ? -1 : ax;
}

/* Creates or truncates a file; -1 when it fails. */
static inline int dos_create(const char* name) {
  u16 ax = 0x3c00, cf;
  __asm__ volatile("int $0x21; sbb %1, %1" : "+a"(ax), "=r"(cf) : "d"(name), "c"(0) : "cc", "memory");
  return cf ? -1 : ax;
}

static inline int dos_read(int handle, void* buf, int count) {
  u16 ax = 0x3f00, cf;
  __asm__ volatile("int $0x21; sbb %1, %1" : "+a"(ax), "=r"(cf) : "b"(handle), "c"(count), "d"(buf) : "cc", "memory");
  return cf ? -1 : ax;
}

static inline int dos_write(int handle, const void* buf, int count) {
  u16 ax = 0x4000, cf;
  __asm__ volatile("int $0x21; sbb %1, %1" : "+a"(ax), "=r"(cf) : "b"(handle), "c"(count), "d"(buf) : "cc", "memory");
  return cf ? -1 : ax;
}

static inline void dos_close(int handle) {
  u16 ax = 0x3e00;
  __asm__ volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc", "memory");
}

static inline int str_len(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

static inline void put(const char* s) { dos_write(1, s, str_len(s)); }

static inline void put_number(int n) {
  char digits[8];
  int i = 8;
  do {
    digits[--i] = (char)('0' + n % 10);
    n /= 10;
  } while (n > 0 && i > 0);
  dos_write(1, digits + i, 8 - i);
}

/* The command tail as an ASCIIZ text (PSP:80h holds its length). */
static inline char* command_tail(void) {
  static char tail[130];
  const unsigned char* psp;
  __asm__("xor %0, %0" : "=r"(psp)); /* offset 0 of our segment, hidden from the optimiser */
  int n = psp[0x80];
  for (int i = 0; i < n && i < 127; ++i) tail[i] = (char)psp[0x81 + i];
  tail[n < 127 ? n : 127] = 0;
  return tail;
}

static inline char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

/* The decimal number at the start of a word (0 when there is none). */
static inline int number(const char* s) {
  int n = 0;
  while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
  return n;
}

/* Whether two words are the same, letter case aside. */
static inline int same(const char* a, const char* b) {
  while (*a && upper(*a) == upper(*b)) ++a, ++b;
  return *a == 0 && *b == 0;
}

/* Cuts the next blank-separated word out of *text; 0 when none is left. */
static inline char* next_word(char** text) {
  char* p = *text;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return 0;
  char* word = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  if (*p) *p++ = 0;
  *text = p;
  return word;
}

/* Reads a whole (small) file into buf, ASCIIZ; its length, or -1. */
static inline int read_file(const char* name, char* buf, int size) {
  int h = dos_open(name, 0);
  if (h < 0) return -1;
  int total = 0, got;
  while (total < size - 1 && (got = dos_read(h, buf + total, size - 1 - total)) > 0) total += got;
  dos_close(h);
  buf[total] = 0;
  return total;
}

#endif
