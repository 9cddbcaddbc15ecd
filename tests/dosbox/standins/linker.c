/* A stand-in linker, called as "PLINK86 @script" or "LINK @response".
   A PLINK86 script has lines FILE a[,b], OUTPUT name, LIBRARY x, SEARCH x,
   SECTION ..., MAP ...; a LINK response file has the fields objects, program,
   map and libraries, a line each, where a line ending in "+" goes on in the
   next. It reads every object, writes the program (NAME.EXE; the first
   object's base name without OUTPUT) holding "PROGRAM" and each object's
   first line, prints what it did, and ends with 1 when an object is missing. */
#include "dos.h"

static char script[8192];
static char object[1024];
static char program[8192];
static int program_length;
static char output[120];
static int failed;

static void add(const char* s) {
  while (*s && program_length < (int)sizeof program - 1) program[program_length++] = *s++;
}

static int keyword(const char* line, const char* word) {
  while (*word && upper(*line) == *word) ++line, ++word;
  return *word == 0 && (*line == ' ' || *line == '\t' || *line == 0);
}

static void set_output(const char* name, int with_ext) {
  int n = 0, dot = 0;
  while (name[n] && name[n] != ' ' && name[n] != ',' && n < 100) {
    if (name[n] == '.') dot = 1;
    if (name[n] == '\\') dot = 0;
    output[n] = name[n];
    ++n;
  }
  output[n] = 0;
  if (with_ext && !dot && n > 0) {
    output[n++] = '.', output[n++] = 'E', output[n++] = 'X', output[n++] = 'E';
    output[n] = 0;
  }
}

static void link_object(char* name) {
  while (*name == ' ' || *name == '\t') ++name;
  int n = str_len(name);
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = 0;
  if (!n) return;
  if (!output[0]) {
    /* The first object's base name. */
    const char* start = name;
    for (const char* p = name; *p; ++p)
      if (*p == '\\' || *p == ':') start = p + 1;
    set_output(start, 0);
    for (char* p = output; *p; ++p)
      if (*p == '.') *p = 0;
    set_output(output, 1);
  }
  if (read_file(name, object, sizeof object) < 0) {
    put("cannot open object ");
    put(name);
    put("\r\n");
    failed = 1;
    return;
  }
  char* end = object;
  while (*end && *end != '\r' && *end != '\n') ++end;
  *end = 0;
  add(name);
  add(": ");
  add(object);
  add("\r\n");
}

/* Objects separated by commas or "+". */
static void link_list(char* text) {
  while (*text) {
    char* name = text;
    while (*text && *text != ',' && *text != '+') ++text;
    if (*text) *text++ = 0;
    link_object(name);
  }
}

int main(void) {
  char* tail = command_tail();
  char* word = next_word(&tail);
  if (!word || word[0] != '@') {
    put("usage: PLINK86 @script\r\n");
    return 1;
  }
  if (read_file(word + 1, script, sizeof script) < 0) {
    put("cannot open ");
    put(word + 1);
    put("\r\n");
    return 1;
  }
  add("PROGRAM\r\n");
  int plink = keyword(script, "FILE") || keyword(script, "OUTPUT") || keyword(script, "MAP");
  int field = 1;
  char* p = script;
  while (*p) {
    char* line = p;
    while (*p && *p != '\r' && *p != '\n') ++p;
    int more = 0;
    char* end = p;
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
    *end = 0;
    if (end > line && end[-1] == '+') end[-1] = 0, more = 1;
    if (plink) {
      while (*line == ' ' || *line == '\t') ++line;
      if (keyword(line, "FILE")) link_list(line + 4);
      else if (keyword(line, "OUTPUT")) {
        line += 6;
        while (*line == ' ') ++line;
        set_output(line, 1);
      }
    } else {
      if (field == 1) link_list(line);
      else if (field == 2 && *line) set_output(line, 1);
      if (!more) ++field;
    }
  }
  if (failed) {
    put("link failed\r\n");
    return 1;
  }
  int h = dos_create(output);
  if (h < 0) {
    put("cannot write ");
    put(output);
    put("\r\n");
    return 1;
  }
  dos_write(h, program, program_length);
  dos_close(h);
  put("linked ");
  put(output);
  put("\r\n");
  return 0;
}
