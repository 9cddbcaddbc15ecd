/* A stand-in compiler, called the way a Clipper compile is called:
     CLIPPER NAME [-oDIR] [switches]  compiles NAME (NAME.PRG without an extension)
     CLIPPER @LIST [-oDIR] [switches] compiles the sources LIST.CLP names, a line each
   It prints what it compiles and writes DIR\BASE.OBJ (BASE: the source's or
   the list's base name), holding "OBJECT" and the sources' names, and ends
   with the largest n of the sources' lines "ERRORLEVEL n" (0 without one);
   a failed compile leaves an object marked BROKEN behind, as a real
   compiler may. */
#include "dos.h"

static char source[16384];
static char list[2048];
static char object[4096];
static int object_length;
static int level;

static void add(const char* s) {
  while (*s && object_length < (int)sizeof object - 1) object[object_length++] = *s++;
}

static int starts_with(const char* line, const char* word) {
  while (*word && upper(*line) == *word) ++line, ++word;
  return *word == 0;
}

/* The base name of a path: after its last "\", "/" or ":", before its dot. */
static void base_of(const char* path, char* out) {
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  int n = 0;
  while (start[n] && start[n] != '.' && n < 8) out[n] = start[n], ++n;
  out[n] = 0;
}

static int has_extension(const char* path) {
  int dot = 0;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') dot = 0;
    if (*p == '.') dot = 1;
  }
  return dot;
}

static void copy_with_extension(char* out, const char* name, const char* ext) {
  int n = 0;
  while (name[n] && n < 100) out[n] = name[n], ++n;
  out[n] = 0;
  if (!has_extension(out))
    for (int i = 0; ext[i]; ++i) out[n++] = ext[i], out[n] = 0;
}

static void compile(const char* name) {
  char path[120];
  copy_with_extension(path, name, ".PRG");
  put("Compiling ");
  put(path);
  put("\r\n");
  if (read_file(path, source, sizeof source) < 0) {
    put(path);
    put(": cannot open the source\r\n");
    if (level < 2) level = 2;
    return;
  }
  add(" ");
  add(path);
  int line = 1;
  for (char* p = source; *p;) {
    if (starts_with(p, "ERRORLEVEL ")) {
      char* q = p + 11;
      int n = 0;
      while (*q >= '0' && *q <= '9') n = n * 10 + (*q++ - '0');
      if (n > 0) {
        put(path);
        put("(");
        put_number(line);
        put("): error: stand-in failure, level ");
        put_number(n);
        put("\r\n");
      }
      if (n > level) level = n;
    }
    while (*p && *p != '\n') ++p;
    if (*p) ++p, ++line;
  }
}

int main(void) {
  char* tail = command_tail();
  char* word;
  const char* target = 0;
  const char* dir = "";
  while ((word = next_word(&tail)) != 0) {
    if ((word[0] == '-' || word[0] == '/') && upper(word[1]) == 'O')
      dir = word + 2;
    else if (word[0] != '-' && word[0] != '/' && !target)
      target = word;
  }
  if (!target) {
    put("usage: CLIPPER name [-odir]\r\n");
    return 1;
  }
  add("OBJECT");
  char base[10];
  if (target[0] == '@') {
    char path[120];
    copy_with_extension(path, target + 1, ".CLP");
    base_of(path, base);
    if (read_file(path, list, sizeof list) < 0) {
      put(path);
      put(": cannot open the list\r\n");
      return 2;
    }
    char* p = list;
    while (*p) {
      char* name = p;
      while (*p && *p != '\r' && *p != '\n') ++p;
      if (*p) *p++ = 0;
      while (*p == '\r' || *p == '\n') ++p;
      if (*name) compile(name);
    }
  } else {
    base_of(target, base);
    compile(target);
  }
  add(level ? "\r\nBROKEN\r\n" : "\r\n");
  char out[160];
  int n = 0;
  for (int i = 0; dir[i] && n < 120; ++i) out[n++] = dir[i];
  if (n > 0 && out[n - 1] != '\\' && out[n - 1] != ':') out[n++] = '\\';
  for (int i = 0; base[i]; ++i) out[n++] = base[i];
  out[n] = 0;
  copy_with_extension(out, out, ".OBJ");
  int h = dos_create(out);
  if (h < 0) {
    put(out);
    put(": cannot write the object\r\n");
    return level > 2 ? level : 2;
  }
  dos_write(h, object, object_length);
  dos_close(h);
  put(level ? "Compile failed\r\n" : "Compiled to ");
  if (!level) {
    put(out);
    put("\r\n");
  }
  return level;
}
