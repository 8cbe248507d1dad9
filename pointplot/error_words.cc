#include "pointplot/error_words.h"

#include <cerrno>
#include <cstring>

const char* ErrorWords(int number) {
  // The other C library says "Filename too long".
  if (number == ENAMETOOLONG) return "File name too long";
  return strerror(number);
}
