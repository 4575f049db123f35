// The per-line steps of the USB 2.0 raw frame copy, which runs for every streamed frame: the low
// 8 bits of a line's sample sum (its check) and the 16-bit word conversion of the sample layouts.
// Each has a plain form and a vector form (SSE2, which both targets always have) with the same
// results; the copy runs the vector forms, tests hold them to the plain ones.
#pragma once

// Low 8 bits of the sum of n samples (bytes, or 16-bit words low byte first).
unsigned Usb2LineSum8Plain(const unsigned char* line, int n, bool sixteenBit);
unsigned Usb2LineSum8Sse2(const unsigned char* line, int n, bool sixteenBit);

// Words of n samples to values: (first byte << shift) + (second byte & mask), stored as words
// low byte first. Shift 2 with mask 3 is the 10-bit layout, shift 4 with mask 0x0F the 12-bit one.
void ConvertUsb2WordsPlain(const unsigned char* in, unsigned char* out, int n, int shift, unsigned mask);
void ConvertUsb2WordsSse2(const unsigned char* in, unsigned char* out, int n, int shift, unsigned mask);
