// A call that never returns until the stack runs out, for the probes
// that exhaust it on purpose.
#pragma once

inline volatile bool recurseForever = true;

__attribute__((noinline)) inline int Recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (!recurseForever) return 0;
  return Recurse(depth + 1) + frame[0];  // not a tail call
}
