#include "runframe/float_faults.h"

#include <cmath>

#include "runframe/run_frame.h"

// Each helper is a real call so that a stop is located at its caller.
// Faults are found from the values, which is the same on both backends.

POINTLISTS_REAL_CALL double StoreDouble(Extended value) {
  if (IsNotANumber(value)) ErrorStop(kInvalidOperation, CodeLocation(__builtin_return_address(0)));
  double stored = RoundToDouble(value);
  if (std::isinf(stored) && !IsInfinite(value))
    ErrorStop(kFloatOverflow, CodeLocation(__builtin_return_address(0)));
  return stored;
}

POINTLISTS_REAL_CALL Extended CheckedProduct(Extended a, Extended b) {
  Extended product = a * b;
  if (IsInfinite(product) && !IsInfinite(a) && !IsInfinite(b))
    ErrorStop(kFloatOverflow, CodeLocation(__builtin_return_address(0)));
  return product;
}

POINTLISTS_REAL_CALL void CheckValid(Extended value) {
  if (IsNotANumber(value)) ErrorStop(kInvalidOperation, CodeLocation(__builtin_return_address(0)));
}
