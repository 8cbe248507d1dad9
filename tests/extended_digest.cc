// A test-only program: the bits of extended-precision operations on
// operands from a fixed seed, one line per pair, written to "digest.txt",
// so that builds for different machines, backends and compilers can be
// compared operation by operation.
//   extended_digest N    N operand pairs
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "arithmetic/extended.h"

namespace {

std::mt19937_64 random64(20261222);

// Normal operands, most near 1, some at either end of the range and some
// whose quotients and products fall into the denormals or overflow;
// significands near powers of two, and zeros and denormals now and then.
Extended Operand() {
  uint64_t significand = random64() | kIntegerBit;
  switch (random64() % 16) {
    case 0: significand = kIntegerBit | (random64() % 4); break;
    case 1: significand = ~uint64_t{0} - (random64() % 4); break;
    case 2: significand = kIntegerBit | (random64() >> 40); break;
  }
  int field;
  switch (random64() % 8) {
    case 0: field = 1 + static_cast<int>(random64() % 70); break;
    case 1: field = kExponentFieldAllOnes - 1 - static_cast<int>(random64() % 70); break;
    default: field = kExponentBias + static_cast<int>(random64() % 200) - 100;
  }
  uint16_t signAndExponent = static_cast<uint16_t>(field | ((random64() & 1) ? kSignField : 0));
  if (random64() % 50 == 0) {
    signAndExponent &= kSignField;
    significand >>= random64() % 64;
  }
  return ExtendedFromFields(signAndExponent, significand);
}

void Put(FILE* out, Extended value) {
  fprintf(out, " %04x%016llx", SignAndExponentBits(value),
          static_cast<unsigned long long>(SignificandBits(value)));
}

}  // namespace

int main(int argc, char** argv) {
  long pairs = argc > 1 ? strtol(argv[1], nullptr, 10) : 1000;
  FILE* out = fopen("digest.txt", "w");
  if (out == nullptr) return 1;
  for (long i = 0; i < pairs; ++i) {
    Extended a = Operand(), b = Operand();
    // Partners within a few places: cancellation and quotients near 1.
    if (i % 7 == 0) b = a * ExtendedFromFields(kExponentBias, kIntegerBit | (random64() % 8));
    Put(out, a);
    Put(out, b);
    fputs(" :", out);
    Put(out, a / b);
    Put(out, a * b);
    Put(out, a + b);
    Put(out, a - b);
    Put(out, RoundToInteger(a));
    double rounded = RoundToDouble(a / b);
    uint64_t bits;
    memcpy(&bits, &rounded, sizeof bits);
    fprintf(out, " %016llx %d%d%d\n", static_cast<unsigned long long>(bits), a < b, a == b, a <= b);
  }
  return fclose(out) == 0 ? 0 : 1;
}
