/* A stand-in DOS program that shows text the ways DOS programs do, run by
   its command tail, word by word:
     out TEXT       TEXT and CR LF on handle 1 (standard output)
     err TEXT       TEXT and CR LF on handle 2 (standard error)
     tty TEXT       TEXT and CR LF through INT 10h teletype (AH=0Eh)
     con TEXT       TEXT and CR LF into CON, opened for writing
     wstr TEXT      TEXT through INT 10h write string (AH=13h) at the cursor's row,
                    then the cursor one row down
     video TEXT     TEXT straight into text video memory, on the row below the cursor
     lines N WAY    N lines "line K" through WAY (out, err or tty)
     trickle N      N lines "tick K" on handle 1, one per timer tick (55 ms)
     key WAY        "Press any key" on handle 1, then a wait for a key: int16,
                    01, 07, 08, 0c (INT 21h functions) or con (a read of CON)
     envsize        the number of environment entries and their bytes
     envlast        the last environment entry
     cpu N          N times 65536 LOOP instructions
     temp WORD      WORD into %TEMP%\WORK.TMP, read back onto handle 1 five
                    timer ticks later (a tool with a fixed work file name)
     xms            "xms" when an XMS driver is there, else "no xms"
     clock          DOS's time of day, "HH:MM:SS"
     mark           "mark N", N the byte at 0040:00F0 (0 in a fresh DOSBox), which it
                    counts up: tells whether two programs ran in the same DOSBox
     run NAME REST  starts the program NAME (EXEC) with the rest of the tail as its
                    command tail, then writes "child N", N its exit code
     exit N         ends at once with exit code N
   and ends with exit code 0 when the words run out. */
#include "dos.h"

static void put_to(int handle, const char* s) {
  dos_write(handle, s, str_len(s));
  dos_write(handle, "\r\n", 2);
}

static void teletype(char c) {
  u16 ax = 0x0e00 | (unsigned char)c;
  __asm__ volatile("int $0x10" : "+a"(ax) : "b"(7) : "cc", "memory");
}

static void tty_line(const char* s) {
  while (*s) teletype(*s++);
  teletype('\r');
  teletype('\n');
}

/* The cursor's row on page 0. */
static int cursor_row(void) {
  u16 ax = 0x0300, dx, cx, bx = 0;
  __asm__ volatile("int $0x10" : "+a"(ax), "=d"(dx), "=c"(cx), "+b"(bx) : : "cc", "memory");
  return dx >> 8;
}

static void set_cursor(int row, int col) {
  u16 ax = 0x0200;
  __asm__ volatile("int $0x10" : "+a"(ax) : "b"(0), "d"((row << 8) | col) : "cc", "memory");
}

static void write_string(const char* s) {
  int row = cursor_row();
  u16 ax = 0x1301;
  __asm__ volatile("pushw %%bp\n movw %%si, %%bp\n int $0x10\n popw %%bp"
                   : "+a"(ax)
                   : "b"(7), "c"(str_len(s)), "d"(row << 8), "S"(s)
                   : "cc", "memory");
  set_cursor(row + 1, 0);
}

static void video_line(const char* s) {
  int row = cursor_row() + 1;
  u16 at = (u16)(row * 160);
  while (*s) {
    u16 cell = 0x0700 | (unsigned char)*s++;
    __asm__ volatile("pushw %%es\n movw $0xb800, %%ax\n movw %%ax, %%es\n movw %%dx, %%es:(%%bx)\n popw %%es"
                     :
                     : "d"(cell), "b"(at)
                     : "ax", "memory");
    at += 2;
  }
  set_cursor(row + 1, 0);
}

static void number_text(int n, char* out) {
  char digits[8];
  int i = 8;
  do {
    digits[--i] = (char)('0' + n % 10);
    n /= 10;
  } while (n > 0 && i > 0);
  while (i < 8) *out++ = digits[i++];
  *out = 0;
}

static void numbered(char* line, const char* word, int k) {
  int n = str_len(word);
  for (int i = 0; i < n; ++i) line[i] = word[i];
  line[n] = ' ';
  number_text(k, line + n + 1);
}

static u16 ticks(void) {
  u16 t;
  __asm__ volatile("pushw %%es\n movw $0x40, %%ax\n movw %%ax, %%es\n movw %%es:0x6c, %0\n popw %%es"
                   : "=r"(t)
                   :
                   : "ax");
  return t;
}

static void wait_key(const char* way) {
  put("Press any key");
  if (same(way, "int16")) {
    u16 ax = 0;
    __asm__ volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
  } else if (same(way, "con")) {
    int h = dos_open("CON", 0);
    char c;
    dos_read(h, &c, 1);
  } else {
    u16 ax = same(way, "01") ? 0x0100 : same(way, "07") ? 0x0700 : same(way, "08") ? 0x0800 : 0x0c08;
    __asm__ volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
  }
  put("\r\nkey read\r\n");
}

/* The byte at offset `at` of the environment segment (PSP:2Ch). */
static unsigned char env_byte(u16 at) {
  u16 segment;
  unsigned char b;
  __asm__("movw 0x2c, %0" : "=r"(segment));
  __asm__ volatile("pushw %%es\n movw %1, %%es\n movb %%es:(%%bx), %0\n popw %%es" : "=q"(b) : "r"(segment), "b"(at));
  return b;
}

/* The value of the variable name (upper case) into out, or an empty text. */
static void get_variable(const char* name, char* out, int size) {
  u16 at = 0;
  out[0] = 0;
  while (env_byte(at) != 0) {
    const char* n = name;
    u16 p = at;
    while (*n && env_byte(p) == (unsigned char)*n) ++n, ++p;
    if (*n == 0 && env_byte(p) == '=') {
      int i = 0;
      ++p;
      while (env_byte(p) != 0 && i < size - 1) out[i++] = (char)env_byte(p++);
      out[i] = 0;
      return;
    }
    while (env_byte(at) != 0) ++at;
    ++at;
  }
}

static void wait_ticks(int n) {
  for (int i = 0; i < n; ++i) {
    u16 t = ticks();
    while (ticks() == t) {
    }
  }
}

int main(void) {
  char* tail = command_tail();
  char* word;
  char line[40];
  while ((word = next_word(&tail)) != 0) {
    if (same(word, "out") || same(word, "err") || same(word, "tty") || same(word, "wstr") ||
        same(word, "video") || same(word, "con")) {
      char* text = next_word(&tail);
      if (!text) text = "";
      if (same(word, "out")) put_to(1, text);
      else if (same(word, "err")) put_to(2, text);
      else if (same(word, "tty")) tty_line(text);
      else if (same(word, "wstr")) write_string(text);
      else if (same(word, "con")) {
        int h = dos_open("CON", 1);
        if (h >= 0) {
          put_to(h, text);
          dos_close(h);
        }
      }
      else video_line(text);
    } else if (same(word, "lines")) {
      char* n = next_word(&tail);
      char* way = next_word(&tail);
      int count = n ? number(n) : 0;
      for (int k = 1; k <= count; ++k) {
        numbered(line, "line", k);
        if (way && same(way, "err")) put_to(2, line);
        else if (way && same(way, "tty")) tty_line(line);
        else put_to(1, line);
      }
    } else if (same(word, "trickle")) {
      char* n = next_word(&tail);
      int count = n ? number(n) : 0;
      for (int k = 1; k <= count; ++k) {
        u16 t = ticks();
        while (ticks() == t) {
        }
        numbered(line, "tick", k);
        put_to(1, line);
      }
    } else if (same(word, "key")) {
      char* way = next_word(&tail);
      wait_key(way ? way : "int16");
    } else if (same(word, "envsize") || same(word, "envlast")) {
      u16 at = 0, entries = 0, last = 0;
      while (env_byte(at) != 0) {
        last = at;
        while (env_byte(at) != 0) ++at;
        ++at;
        ++entries;
      }
      if (same(word, "envsize")) {
        number_text(entries, line);
        put(line);
        put(" ");
        number_text(at, line);
        put_to(1, line);
      } else {
        int i = 0;
        while (env_byte(last) != 0 && i < 39) line[i++] = (char)env_byte(last++);
        line[i] = 0;
        put_to(1, line);
      }
    } else if (same(word, "cpu")) {
      char* n = next_word(&tail);
      u16 count = n ? (u16)number(n) : 0;
      __asm__ volatile(
          "1: xorw %%cx, %%cx\n"
          "2: loop 2b\n"
          "   decw %0\n"
          "   jnz 1b\n"
          : "+r"(count)
          :
          : "cx", "cc");
    } else if (same(word, "temp")) {
      char* text = next_word(&tail);
      char name[80], back[40];
      get_variable("TEMP", name, 64);
      int n = str_len(name);
      const char* file = "\\WORK.TMP";
      for (int i = 0; file[i]; ++i) name[n++] = file[i];
      name[n] = 0;
      int h = dos_create(name);
      if (h < 0 || !text) return 2;
      dos_write(h, text, str_len(text));
      dos_close(h);
      wait_ticks(5);
      int got = read_file(name, back, sizeof back);
      if (got < 0) return 2;
      put_to(1, back);
    } else if (same(word, "clock")) {
      u16 ax = 0x2c00, cx, dx;
      __asm__ volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc", "memory");
      int parts[3] = {cx >> 8, cx & 0xff, dx >> 8};
      for (int i = 0; i < 3; ++i) {
        line[i * 3] = (char)('0' + parts[i] / 10);
        line[i * 3 + 1] = (char)('0' + parts[i] % 10);
        line[i * 3 + 2] = i < 2 ? ':' : 0;
      }
      put_to(1, line);
    } else if (same(word, "mark")) {
      unsigned char n;
      __asm__ volatile("pushw %%es\n movw $0x40, %%ax\n movw %%ax, %%es\n movb %%es:0xf0, %0\n"
                       " incb %%es:0xf0\n popw %%es"
                       : "=q"(n)
                       :
                       : "ax", "memory");
      numbered(line, "mark", n);
      put_to(1, line);
    } else if (same(word, "xms")) {
      u16 ax = 0x4300;
      __asm__ volatile("int $0x2f" : "+a"(ax) : : "cc", "memory");
      put_to(1, (ax & 0xff) == 0x80 ? "xms" : "no xms");
    } else if (same(word, "run")) {
      static char child_tail[130];
      static u16 block[7];
      char* name = next_word(&tail);
      if (!name) return 2;
      int n = str_len(tail);
      child_tail[0] = (char)(n + 1);
      child_tail[1] = ' ';
      for (int i = 0; i < n; ++i) child_tail[2 + i] = tail[i];
      child_tail[2 + n] = '\r';
      tail += n;
      u16 seg;
      __asm__("movw %%cs, %0" : "=r"(seg));
      block[0] = 0;
      block[1] = (u16)(unsigned)child_tail;
      block[2] = seg;
      block[3] = 0x5c;
      block[4] = seg;
      block[5] = 0x6c;
      block[6] = seg;
      u16 ax = 0x4a00;  /* keep 64 KB, so that there is memory for the child */
      __asm__ volatile("int $0x21" : "+a"(ax) : "b"(0x1000) : "cc", "memory");
      ax = 0x4b00;
      u16 cf;
      __asm__ volatile("pushw %%bp\n int $0x21\n popw %%bp\n sbb %1, %1"
                       : "+a"(ax), "=r"(cf)
                       : "d"(name), "b"(block)
                       : "cc", "memory", "si", "di", "cx");
      if (cf) {
        put_to(1, "exec failed");
        return 2;
      }
      ax = 0x4d00;
      __asm__ volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
      numbered(line, "child", ax & 0xff);
      put_to(1, line);
    } else if (same(word, "exit")) {
      char* n = next_word(&tail);
      return n ? number(n) : 0;
    }
  }
  return 0;
}
