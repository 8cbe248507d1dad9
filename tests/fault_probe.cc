// A test-only program in the run frame that does what the real programs
// never do, to show each platform fault ending as a numbered stop:
//   fault_probe null           dereference a null pointer (216)
//   fault_probe stack          recurse without end (202)
//   fault_probe divide         divide an integer by zero (200 where the
//                              processor or the compiler's check
//                              faults: x86, s390x, MIPS); where nothing
//                              faults it writes the quotient it got
//   fault_probe illegal        run an undefined instruction (255)
//   fault_probe read-fails N   read "input1.txt" with reads failing
//                              with EIO after N bytes
// Built as windowed_fault_probe it reports as the windowed program does,
// and has one more mode:
//   windowed_fault_probe malloc-null   dereference a null pointer while
//                              inside malloc (216)
// Its malloc stands in for one that holds a lock: entered again before it
// returns, as by a fault handler that allocates, it ends the process with
// kMallocEnteredAgain.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runframe/run_frame.h"
#include "tests/endless_recursion.h"
#include "textfiles/point_list.h"
#include "textfiles/system_calls.h"
#include "textfiles/text_stream.h"

namespace {

long bytesBeforeFailure;

ssize_t ReadThenFail(int fd, void* bytes, size_t count) {
  if (bytesBeforeFailure <= 0) {
    errno = EIO;
    return -1;
  }
  if (count > static_cast<size_t>(bytesBeforeFailure))
    count = static_cast<size_t>(bytesBeforeFailure);
  ssize_t got = kPlatformCalls.read(fd, bytes, count);
  if (got > 0) bytesBeforeFailure -= got;
  return got;
}

TextStream stream;
PointList points;

volatile int dividend = 1, divisor = 0;

// The processor's own fault, not the sanitizer's report of it.
__attribute__((no_sanitize("undefined"))) void DivideByZero() { divisor = dividend / divisor; }

#ifdef WINDOWED_FAULT_PROBE
// A sanitizer brings its own malloc, which this one would displace.
#if defined(__SANITIZE_ADDRESS__)
#define NO_MALLOC_OF_OUR_OWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NO_MALLOC_OF_OUR_OWN 1
#endif
#endif
#ifdef NO_MALLOC_OF_OUR_OWN
constexpr int kCannotProbe = 77;
#else
constexpr int kMallocEnteredAgain = 99;
#endif
#endif

}  // namespace

#if defined(WINDOWED_FAULT_PROBE) && !defined(NO_MALLOC_OF_OUR_OWN)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

volatile sig_atomic_t insideMalloc = 0;
volatile bool faultInsideMalloc = false;
void* volatile allocated;

void EnterMalloc() {
  if (insideMalloc) {
    static constexpr char kMessage[] = "malloc entered again\n";
    write(2, kMessage, sizeof kMessage - 1);
    _exit(kMallocEnteredAgain);
  }
  insideMalloc = 1;
  if (faultInsideMalloc) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
}

void LeaveMalloc() { insideMalloc = 0; }

}  // namespace

extern "C" void* malloc(size_t size) {
  EnterMalloc();
  void* block = __libc_malloc(size);
  LeaveMalloc();
  return block;
}

extern "C" void* calloc(size_t count, size_t size) {
  EnterMalloc();
  void* block = __libc_calloc(count, size);
  LeaveMalloc();
  return block;
}

extern "C" void* realloc(void* block, size_t size) {
  EnterMalloc();
  void* moved = __libc_realloc(block, size);
  LeaveMalloc();
  return moved;
}

extern "C" void free(void* block) {
  EnterMalloc();
  __libc_free(block);
  LeaveMalloc();
}
#endif

int main(int argc, char** argv) {
#ifndef WINDOWED_FAULT_PROBE
  ReportToConsole = true;
#endif
  StartRun();
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "null") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (strcmp(mode, "stack") == 0) {
    Recurse(0);
  } else if (strcmp(mode, "divide") == 0) {
    DivideByZero();
    char quotient[16];
    int length = snprintf(quotient, sizeof quotient, "%d\n", divisor);
    if (write(1, quotient, static_cast<size_t>(length)) != length) return 1;
  } else if (strcmp(mode, "illegal") == 0) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("ud2");
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("udf #0");
#elif defined(__s390x__)
    asm volatile(".short 0");  // opcode 0 is no instruction
#elif defined(__mips__)
    asm volatile(".word 0xEC000000");  // major opcode 073 is reserved before Release 6
#elif defined(__powerpc64__)
    asm volatile(".long 0");  // primary opcode 0 is no instruction
#elif defined(__riscv)
    asm volatile("unimp");
#else
#error "no undefined instruction known for this machine"
#endif
#ifdef WINDOWED_FAULT_PROBE
  } else if (strcmp(mode, "malloc-null") == 0) {
#ifdef NO_MALLOC_OF_OUR_OWN
    static constexpr char kMessage[] = "no malloc of its own under a sanitizer\n";
    write(2, kMessage, sizeof kMessage - 1);
    _exit(kCannotProbe);
#else
    faultInsideMalloc = true;
    allocated = malloc(64);  // kept, or the compiler may leave the call out
#endif
#endif
  } else if (strcmp(mode, "read-fails") == 0 && argc > 2) {
    bytesBeforeFailure = strtol(argv[2], nullptr, 10);
    systemCalls.read = ReadThenFail;
    ReadPointList(stream, "input1.txt", points);
  }
  FinishRun();
}
