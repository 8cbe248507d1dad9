/*
 * Swaps the low six bits of a control word for those of a machine setting; the keyboard is asked
 * first, and a failure at any step leaves the word as it was.
 */
#include "runframe/mask_override.h"

namespace {

constexpr int kTypeSelector = 0;
constexpr int kSubtypeSelector = 1;
constexpr int kFamilyKeyboardType = 7;
constexpr int kFamilySubtypes[] = {0x0D, 0x04};
constexpr uint16_t kExceptionMaskBits = 0x3F;

bool ReadOverride(const MachineSettingCalls& calls, uint32_t& value) {
  void* key = nullptr;
  if (!calls.openSetting(&key)) return false;
  // Kept until the key is closed, which a failed read needs as well.
  bool read = calls.readSetting(key, &value);
  calls.closeSetting(key);
  return read;
}

}  // namespace

bool IsMaskOverrideFamily(const MachineSettingCalls& calls) {
  if (calls.keyboardType(kTypeSelector) != kFamilyKeyboardType) return false;
  const int subtypeHigh = (calls.keyboardType(kSubtypeSelector) >> 8) & 0xFF;
  for (int subtype : kFamilySubtypes)
    if (subtypeHigh == subtype) return true;
  return false;
}

uint16_t ControlWordWithMaskOverride(uint16_t controlWord, const MachineSettingCalls& calls) {
  uint32_t value = 0;
  if (!IsMaskOverrideFamily(calls) || !ReadOverride(calls, value)) return controlWord;
  // A word of 0x133F and a setting of 0x32 give 0x1332.
  return static_cast<uint16_t>((controlWord & ~kExceptionMaskBits) | (value & kExceptionMaskBits));
}
