// Conversions between 32-bit integers and their decimal and hexadecimal
// texts, by plain arithmetic. The text results live in a static buffer of
// each function that its next call overwrites.
#ifndef COMMON_FUNCTIONS_H
#define COMMON_FUNCTIONS_H

#include "common_types.h"

char* int32ToString(int32 i);
char* hexToString(int32 i);
int32 stringToInt32(char* num);
int32 stringToHex(char* num);

#endif  // COMMON_FUNCTIONS_H
