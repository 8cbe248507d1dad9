// Floating-point faults, found from the values: the extended arithmetic
// runs with every exception masked, and these checks stop the run at the
// operation that would have trapped, the same way on both backends and
// with any compiler.
#pragma once

#include "arithmetic/extended.h"

// Rounds to double where a value is stored. A value that is not a number
// stops the run with 207 (invalid operation), a finite value beyond the
// double range with 205 (overflow). The location is the caller's.
double StoreDouble(Extended value);

// a * b, rounded; a finite product of finite operands that overflows the
// extended range stops the run with 205.
Extended CheckedProduct(Extended a, Extended b);

// Stops the run with 207 at the caller unless value is a number.
void CheckValid(Extended value);
