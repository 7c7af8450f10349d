// UDA1341TS codec driver. Every register write is an address byte naming
// the codec and a register class, then one or more data bytes, which the
// codec keeps applying to that class.
#include "uda1341ts.h"

#include "common_types.h"
#include "l3.h"

// The codec's L3 device address (6 bits) and its register classes; an
// address byte is (ADDRESS << 2) | class.
static constexpr uint8 ADDRESS = 0x05;
static constexpr uint8 DATA0 = 0x0;
static constexpr uint8 DATA1 = 0x1;  // not sent by this driver
static constexpr uint8 STATUS = 0x2;

// Prefixes of the DATA0 bytes that select an extended register and write
// into it.
static constexpr uint8 EA = 0xc0;  // 0x18 << 3
static constexpr uint8 ED = 0xe0;  // 0x7 << 5

// First status register: reset (bit 6), system clock 256 fs (bits 5:4 = 10),
// IIS input format (bits 3:1 = 000), DC filter off (bit 0).
static constexpr uint8 STATUS0_RESET = 0x60;
static constexpr uint8 STATUS0_RUN = 0x20;
// Second status register: bit 7 selects it, bits 1 and 0 power ADC and DAC.
static constexpr uint8 STATUS1 = 0x80;
// DATA0 with bits 7:6 = 10: the byte that carries the mute bit (bit 2).
static constexpr uint8 DATA0_MUTE_BYTE = 0x80;
static constexpr uint8 MUTE_SHIFT = 2;
// Extended register 2 (microphone sensitivity and mixer mode) and the value
// written into it.
static constexpr uint8 EXT_MIXER = 2;
static constexpr uint8 EXT_MIXER_VALUE = 1;

// The last value given to uda1341ts_setvol.
static uint8 volume;
// The last byte sent to the second status register.
static uint8 state;

// Starts a write to one register class of the codec.
static void uda1341ts_address(uint8 type) { L3_putByte((uint8)((ADDRESS << 2) | type), L3_ADDR_MODE); }

void uda1341ts_init() {
    L3_init();
    uda1341ts_address(STATUS);
    L3_putByte(STATUS0_RESET, L3_DATA_MODE);
    L3_putByte(STATUS0_RUN, L3_DATA_MODE);
    uda1341ts_address(DATA0);
    L3_putByte(EA + EXT_MIXER, L3_DATA_MODE);
    L3_putByte(ED + EXT_MIXER_VALUE, L3_DATA_MODE);
    uda1341ts_setvol(VOL_MED);
    uda1341ts_on(UDA_DAC);
    uda1341ts_on(UDA_ADC);
}

void uda1341ts_mute(uint8 on) {
    uda1341ts_address(DATA0);
    L3_putByte((uint8)(DATA0_MUTE_BYTE | ((on & 1) << MUTE_SHIFT)), L3_DATA_MODE);
}

void uda1341ts_on(uint8 converter) {
    state = (uint8)(STATUS1 | ((state | converter) & 0x7f));
    uda1341ts_address(STATUS);
    L3_putByte(state, L3_DATA_MODE);
}

// Bit 7 of state stays set from the uda1341ts_on calls of uda1341ts_init.
void uda1341ts_off(uint8 converter) {
    state = (uint8)(state & ~converter);
    uda1341ts_address(STATUS);
    L3_putByte(state, L3_DATA_MODE);
}

uint8 uda1341ts_status(uint8 converter) { return (uint8)((state >> (converter - 1)) & 1); }

// The codec attenuates: 0 is full volume, 63 the most attenuation.
void uda1341ts_setvol(uint8 vol) {
    uda1341ts_address(DATA0);
    L3_putByte((uint8)((VOL_MAX - vol) & 0x3f), L3_DATA_MODE);
    volume = vol;
}

uint8 uda1341ts_getvol() { return volume; }
