// A test-only program: the bits of extended-precision operations on
// operands from a fixed seed, one line per pair, written to "digest.txt",
// so that builds for different machines, backends and compilers can be
// compared operation by operation.
//   extended_digest N          N operand pairs
//   extended_digest N doubles  the same for the double steps the hull's
//                              filters take (+, -, *, comparisons), to
//                              "double_digest.txt": where no unit does
//                              them (armel) they are libgcc's, in software
#include <cmath>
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

// Doubles of every kind the filters meet: most near 1, some near either
// end of the range and in the denormals, whose sums and products round in
// gradual underflow or overflow; partners a few units apart, for
// cancellation; infinities now and then.
double DoubleOperand() {
  uint64_t bits = random64() & ((uint64_t{1} << 52) - 1);
  uint64_t field;
  switch (random64() % 8) {
    case 0: field = random64() % 60; break;  // 0: a denormal
    case 1: field = 2047 - 1 - random64() % 60; break;
    default: field = 1023 - 40 + random64() % 80;
  }
  if (random64() % 200 == 0) field = 2047, bits = 0;
  bits |= field << 52 | (random64() & 1) << 63;
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

double Partner(double a) {
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  bits += random64() % 9 - 4;
  double b;
  memcpy(&b, &bits, sizeof b);
  return b;
}

// A not-a-number's bits are the machine's own; the programs stop before
// one could show, so here each is only "nan".
void PutDouble(FILE* out, double value) {
  if (std::isnan(value)) {
    fputs(" nan", out);
    return;
  }
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  fprintf(out, " %016llx", static_cast<unsigned long long>(bits));
}

int WriteDoubleDigest(long pairs) {
  FILE* out = fopen("double_digest.txt", "w");
  if (out == nullptr) return 1;
  for (long i = 0; i < pairs; ++i) {
    const double a = DoubleOperand();
    const double b = i % 5 == 0 ? Partner(a) : DoubleOperand();
    PutDouble(out, a);
    PutDouble(out, b);
    fputs(" :", out);
    PutDouble(out, a + b);
    PutDouble(out, a - b);
    PutDouble(out, a * b);
    PutDouble(out, std::fabs(a) + std::fabs(b));
    fprintf(out, " %d%d%d%d\n", (a < b), (a == b), (a <= b), (a > b));
  }
  return fclose(out) == 0 ? 0 : 1;
}

void Put(FILE* out, Extended value) {
  fprintf(out, " %04x%016llx", SignAndExponentBits(value),
          static_cast<unsigned long long>(SignificandBits(value)));
}

}  // namespace

int main(int argc, char** argv) {
  long pairs = argc > 1 ? strtol(argv[1], nullptr, 10) : 1000;
  if (argc > 2 && strcmp(argv[2], "doubles") == 0) return WriteDoubleDigest(pairs);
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
