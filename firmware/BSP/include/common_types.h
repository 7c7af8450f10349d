// Fixed-width integer types, truth values and type limits shared by every
// module of the firmware. The sizes are those of the ARM7TDMI EABI: char 8,
// short 16, int 32 and long long 64 bits.
#ifndef COMMON_TYPES_H
#define COMMON_TYPES_H

typedef signed char int8;
typedef unsigned char uint8;
typedef signed short int16;
typedef unsigned short uint16;
typedef signed int int32;
typedef unsigned int uint32;
typedef unsigned long long uint64;

// A truth value stored in one byte (flags shared with interrupt handlers).
typedef unsigned char boolean;

inline constexpr boolean TRUE = 1;
inline constexpr boolean FALSE = 0;

// State of an on/off device, as returned by the drivers' *_status().
inline constexpr uint8 ON = 1;
inline constexpr uint8 OFF = 0;

#ifndef NULL
#define NULL nullptr
#endif

inline constexpr int8 MAX_INT8 = 127;
inline constexpr int8 MIN_INT8 = -128;
inline constexpr uint8 MAX_UINT8 = 0xff;
inline constexpr uint8 MIN_UINT8 = 0;
inline constexpr int16 MAX_INT16 = 32767;
inline constexpr int16 MIN_INT16 = -32768;
inline constexpr uint16 MAX_UINT16 = 0xffff;
inline constexpr uint16 MIN_UINT16 = 0;
inline constexpr int32 MAX_INT32 = 2147483647;
inline constexpr int32 MIN_INT32 = -2147483647 - 1;
inline constexpr uint32 MAX_UINT32 = 0xffffffffu;
inline constexpr uint32 MIN_UINT32 = 0;
inline constexpr uint64 MAX_UINT64 = 0xffffffffffffffffull;
inline constexpr uint64 MIN_UINT64 = 0;

static_assert(sizeof(int8) == 1 && sizeof(uint8) == 1, "8-bit types");
static_assert(sizeof(int16) == 2 && sizeof(uint16) == 2, "16-bit types");
static_assert(sizeof(int32) == 4 && sizeof(uint32) == 4, "32-bit types");
static_assert(sizeof(uint64) == 8, "64-bit type");

#endif  // COMMON_TYPES_H
