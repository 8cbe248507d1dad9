// Death tests run their statement in a child process. Where GoogleTest has
// none (WebAssembly under node: no fork), a test is skipped at its first
// death assertion, saying why, rather than left out unseen.
#pragma once

#include <gtest/gtest.h>

#if !GTEST_HAS_DEATH_TEST
#define EXPECT_EXIT(statement, predicate, regex)                                 \
  if (true) {                                                                    \
    GTEST_SKIP() << "a death test: it needs a child process, which WebAssembly " \
                    "lacks; the program tests under node cover the stop";        \
  } else                                                                         \
    statement
#endif
