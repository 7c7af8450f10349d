// A/D converter driver, polled. A conversion is started by setting
// ADCCON's start bit, which reads 0 again once the conversion is under way;
// the end-of-conversion flag then reads 1 when ADCDAT holds the result.
//
// Input selection: adc_getSample puts the whole of ch into ADCCON's
// three-bit select field (4:2), so that ADC_AIN0 to ADC_AIN7 each reach
// their own input. Only AIN0 and AIN1 (the touchscreen) are sampled in this
// system; for them this is the same register value as selecting by the two
// low bits.
#include "adc.h"

#include "common_types.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"
#include "timers.h"

// Prescaler value 19: 10 us a conversion at 64 MHz.
static constexpr uint32 ADC_PRESCALER = 0x13;
// Settling time after waking (ms), and the conversions averaged per sample.
static constexpr uint16 ADC_WAKE_DELAY = 10;
static constexpr uint32 ADC_SAMPLES = 5;

// ON after adc_on, OFF after adc_off and at load.
static uint8 state;

// One conversion of the input already selected.
static uint32 adc_convert() {
    ADCCON |= ADCCON_ENABLE_START;
    while (ADCCON & ADCCON_ENABLE_START) {
    }
    while ((ADCCON & ADCCON_FLAG) == 0) {
    }
    return ADCDAT & ADCDAT_MASK;
}

void adc_init() {
    ADCPSR = ADC_PRESCALER;
    adc_off();
}

void adc_on() {
    ADCCON &= ~ADCCON_SLEEP;
    sw_delay_ms(ADC_WAKE_DELAY);
    state = ON;
}

void adc_off() {
    ADCCON |= ADCCON_SLEEP;
    state = OFF;
}

uint8 adc_status() { return state; }

// The first write selects the input, clears the sleep bit and starts a
// conversion that nothing reads: the converter settles meanwhile.
uint16 adc_getSample(uint8 ch) {
    uint32 sample = 0;
    uint32 i;

    ADCCON = (((uint32)ch << ADCCON_SEL_MUX_SHIFT) & ADCCON_SEL_MUX_MASK) | ADCCON_ENABLE_START;
    sw_delay_ms(ADC_WAKE_DELAY);
    for (i = 0; i < ADC_SAMPLES; i++) {
        sample += adc_convert();
    }
    return (uint16)(sample / ADC_SAMPLES);
}

void adc_open(void (*isr)()) { isr_install(&pISR_ADC, BIT_ADC, isr); }

void adc_close() { isr_remove(&pISR_ADC, BIT_ADC, isr_ADC_dummy); }
