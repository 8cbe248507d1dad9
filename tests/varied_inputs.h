// Seeded point-list texts of every kind: grids, lines, long digit runs,
// ties, values at the double and extended limits, odd counts, Ctrl-Z.
// The same seed gives the same inputs on every machine.
#pragma once

#include <random>
#include <string>

class VariedInputs {
 public:
  explicit VariedInputs(uint64_t seed) : random_(seed) {}

  std::string Next() {
    // Values at the limits stop a run, so most inputs have few of them.
    nearLimits_ = Below(5) == 0;
    int points = nearLimits_ || Below(3) == 0 ? Below(12) : Below(101);
    std::string text = Count(points);
    std::string lineEnd = Below(4) == 0 ? "\r\n" : "\n";
    int shape = Below(4);
    for (int i = 0; i < points; ++i) {
      if (shape == 0) {  // a small grid: repeated and collinear points
        text += std::to_string(Below(5) - 2) + " " + std::to_string(Below(5) - 2);
      } else if (shape == 1) {  // one line, with steps of every kind
        std::string t = Coordinate();
        text += t + " " + t;
      } else {
        text += Coordinate() + " " + Coordinate();
      }
      text += lineEnd;
    }
    if (Below(20) == 0) text += std::string(1, '\x1a') + "5 5\n";  // input ends at Ctrl-Z
    return text;
  }

 private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string Digits(int n) {
    std::string digits;
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  // Mostly the number of points, or a few more (missing points read as
  // 0 0); sometimes another notation, a count beyond capacity or no count.
  std::string Count(int points) {
    static const char* const kCounts[] = {"$1F", "x10", "0x0A", "-3", "0", "100", "101", "3.0"};
    if (Below(8) == 0) return std::string(kCounts[Below(8)]) + "\n";
    return std::to_string(points + (Below(6) == 0 ? Below(3) : 0)) + "\n";
  }

  std::string Coordinate() {
    std::string sign = Below(3) == 0 ? "-" : "";
    if (Below(nearLimits_ ? 3 : 300) == 0) return sign + Limit();
    switch (Below(9)) {
      case 0: return sign + Digits(1 + Below(3));
      case 1: return sign + Digits(1 + Below(4)) + "." + Digits(Below(20));
      case 2: return sign + Digits(1 + Below(25)) + "." + Digits(1 + Below(45));  // beyond 64 bytes
      case 3: return sign + "0." + Digits(17) + "e-" + Digits(1);
      case 4: return sign + Digits(1 + Below(2)) + "." + Digits(2) + "5";  // a tie at two decimals
      case 5: return sign + "1.329228e36";  // around 2^120, where the notation changes
      case 6: return sign + "." + Digits(1 + Below(8)) + "e" + std::to_string(Below(80) - 40);
      case 7: return sign + Digits(1 + Below(6)) + "." + "e" + std::to_string(Below(600) - 300);
      default: return sign + Digits(1 + Below(17)) + "e" + std::to_string(Below(40));
    }
  }

  // Near the double and extended limits and beyond them, or not a number.
  std::string Limit() {
    static const char* const kExponents[] = {"308",  "309",  "-308", "-324", "-400", "4931",
                                             "4932", "4933", "5119", "5120", "-4950"};
    if (Below(12) == 0) return "1x";
    return "1." + Digits(Below(4)) + "e" + kExponents[Below(11)];
  }

  std::mt19937_64 random_;
  bool nearLimits_ = false;
};
