// The S3C44B0X's 10-bit analog-to-digital converter, used by polling: its
// power (sleep mode), prescaler, an averaged sample of one input, and the
// handler of its end-of-conversion interrupt (which this system never
// opens).
#ifndef ADC_H
#define ADC_H

#include "common_types.h"

// The converter's inputs. The touchscreen drives AIN0 (Y) and AIN1 (X).
inline constexpr uint8 ADC_AIN0 = 0;
inline constexpr uint8 ADC_AIN1 = 1;
inline constexpr uint8 ADC_AIN2 = 2;
inline constexpr uint8 ADC_AIN3 = 3;
inline constexpr uint8 ADC_AIN4 = 4;
inline constexpr uint8 ADC_AIN5 = 5;
inline constexpr uint8 ADC_AIN6 = 6;
inline constexpr uint8 ADC_AIN7 = 7;

// Prescaler 19, then asleep.
void adc_init();
// Wakes the converter and waits 10 ms for it to settle; state ON.
void adc_on();
// Puts the converter to sleep; state OFF.
void adc_off();
// ON or OFF, as the last adc_on or adc_off left it.
uint8 adc_status();
// The average of five conversions of input ch (ADC_AIN0 to ADC_AIN7), 0 to
// 1023. It wakes the converter itself (and waits 10 ms for it), so it works
// after adc_off too; the converter then stays awake while adc_status still
// says what the last adc_on or adc_off set.
uint16 adc_getSample(uint8 ch);

// Installs isr for the end of conversion, clearing a stale request first,
// and unmasks it. isr is an IRQ handler that writes BIT_ADC to I_ISPC.
void adc_open(void (*isr)());
// Masks the interrupt and puts isr_ADC_dummy back.
void adc_close();

#endif  // ADC_H
