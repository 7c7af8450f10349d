// The board's UDA1341TS audio codec, set up over the L3 bus. Its registers
// cannot be read back: status and volume report what was last sent.
#ifndef UDA1341TS_H
#define UDA1341TS_H

#include "common_types.h"

// Converters, as bits of the codec's power-control field.
inline constexpr uint8 UDA_DAC = 1;
inline constexpr uint8 UDA_ADC = 2;

// Playback volume, 0 to 63, 63 loudest.
inline constexpr uint8 VOL_MAX = 0x3F;
inline constexpr uint8 VOL_MED = 0x20;
inline constexpr uint8 VOL_MIN = 0x0;

inline constexpr uint8 MUTE_ON = 1;
inline constexpr uint8 MUTE_OFF = 0;

// Resets the codec and sets it up: 256 fs system clock, IIS input format,
// volume VOL_MED, DAC and ADC powered. Runs first, once.
void uda1341ts_init();
void uda1341ts_mute(uint8 on);
// Powers a converter (UDA_DAC or UDA_ADC) up or down.
void uda1341ts_on(uint8 converter);
void uda1341ts_off(uint8 converter);
// 1 if the converter is powered, else 0.
uint8 uda1341ts_status(uint8 converter);
// Volume 0 to 63; a value above 63 wraps in what the codec gets, but is
// kept as given.
void uda1341ts_setvol(uint8 vol);
uint8 uda1341ts_getvol();

#endif  // UDA1341TS_H
