#ifndef COUNT_H
#define COUNT_H

/* The number of letters A-Z and a-z in a text. */
int count_letters(const char* text);

#endif
