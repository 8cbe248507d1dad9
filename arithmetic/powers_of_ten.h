// The scaling's power-of-ten factors, generated with exact integers.
#pragma once

#include "arithmetic/extended.h"

// kPowersOfTenBy1[a] = 10^a, kPowersOfTenBy32[b] = 10^(32 b) and
// kPowersOfTenBy512[c] = 10^(512 c); entry 0 of each is 1.
extern const Extended kPowersOfTenBy1[32];
extern const Extended kPowersOfTenBy32[16];
extern const Extended kPowersOfTenBy512[10];
