// The floating-point exception masks of one hardware family: there a
// machine-wide setting may replace the six mask bits of the control word.
// The family is told by its keyboard, and the setting is one 4-byte value;
// both are asked through a table that a test can replace, so that a test
// can be such a machine.
#pragma once

#include <cstdint>

struct MachineSettingCalls {
  // GetKeyboardType: selector 0 gives the type, 1 the subtype.
  int (*keyboardType)(int selector);
  // Opens the setting's key with the query-value right alone; false when
  // it cannot be opened. An opened key is closed with closeSetting.
  bool (*openSetting)(void** key);
  // Reads the 4-byte value, whatever its stored type; false when it is
  // missing or cannot be read as 4 bytes.
  bool (*readSetting)(void* key, uint32_t* value);
  void (*closeSetting)(void* key);
};

// Keyboard type 7 with a subtype whose bits 8 to 15 are 0x0D or 0x04.
bool IsMaskOverrideFamily(const MachineSettingCalls& calls);

// controlWord with bits 0 to 5 replaced by the setting's low six bits on a
// machine of the family that has the setting; controlWord itself on any
// other. The setting is not consulted off the family.
uint16_t ControlWordWithMaskOverride(uint16_t controlWord, const MachineSettingCalls& calls);
