#include "library/call_scope.h"

#include <cstdarg>
#include <cstdio>

constinit thread_local volatile sig_atomic_t callUnderWay = 0;

namespace {

// Room for a name of 255 bytes and the words around it, cut beyond.
constexpr size_t kDetailLength = 320;
constinit thread_local char detail[kDetailLength] = "";

}  // namespace

const char* CallDetail() { return detail; }

void ClearCallDetail() { detail[0] = '\0'; }

int RefuseCall(int code, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(detail, sizeof detail, format, arguments);
  va_end(arguments);
  return code;
}
