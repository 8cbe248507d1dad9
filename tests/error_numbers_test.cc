// The error numbers a failed system call stops with: Linux's, by name,
// whatever numbers the C library gives its errno values.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "textfiles/system_calls.h"

namespace {

TEST(LinuxErrorNumber, EachNameGivesLinuxsNumber) {
  for (int i = 0; i < kNamedErrorNumberCount; ++i) {
    const NamedErrorNumber& named = kNamedErrorNumbers[i];
#if defined(__linux__)
    // Here the C library's numbers are Linux's and both maps are the
    // identity: what can fail is the table's agreement with them.
    EXPECT_EQ(named.platform, named.linuxNumber) << named.name;
#else
    EXPECT_EQ(LinuxErrorNumber(named.platform), named.linuxNumber) << named.name;
    EXPECT_EQ(PlatformErrorNumber(named.linuxNumber), named.platform) << named.name;
#endif
  }
}

TEST(LinuxErrorNumber, NamesAndNumbersAreEachMappedOnce) {
  std::set<std::string> names;
  std::set<int> platform, linuxNumbers;
  for (int i = 0; i < kNamedErrorNumberCount; ++i) {
    EXPECT_TRUE(names.insert(kNamedErrorNumbers[i].name).second) << kNamedErrorNumbers[i].name;
    EXPECT_TRUE(platform.insert(kNamedErrorNumbers[i].platform).second)
        << kNamedErrorNumbers[i].name;
    EXPECT_TRUE(linuxNumbers.insert(kNamedErrorNumbers[i].linuxNumber).second)
        << kNamedErrorNumbers[i].name;
  }
}

// The ones the manual pages name, and what a run in memory can meet.
TEST(LinuxErrorNumber, TheDocumentedOnes) {
  struct Case {
    int error;
    int32_t linuxNumber;
  };
  const Case cases[] = {{ENOENT, 2},  {EACCES, 13}, {EISDIR, 21},       {ENOSPC, 28},
                        {EAGAIN, 11}, {EIO, 5},     {ENAMETOOLONG, 36}, {EWOULDBLOCK, 11}};
  for (const Case& c : cases) EXPECT_EQ(LinuxErrorNumber(c.error), c.linuxNumber) << c.error;
}

#if !defined(__linux__)
TEST(LinuxErrorNumber, ANumberWithoutALinuxNameIsUnnamed) {
  EXPECT_EQ(LinuxErrorNumber(ENOTSOCK), kUnnamedSystemError);
}
#endif

}  // namespace
