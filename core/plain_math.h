// The engine's own sine, cosine and powers of one half, made of plain IEEE
// double operations (add, subtract, multiply, divide, exact scalings and
// integer arithmetic) in a fixed order. The C library's versions differ
// between processors, and on x86-64 between the variants it picks at run
// time, so the wavetables and the port conversions built on them would not
// be the same everywhere; these are, on any IEEE machine, in any rounding
// of double to nearest, with or without flushing of subnormals.
//
// Accuracy: within one unit in the last place (nearly always the correctly
// rounded double); ZorvM_PowHalf is correctly rounded but for inputs lying
// within about 2^-100 of a halfway point. Every double argument is reduced
// exactly, however large. Safe on either side: no state, no allocation.
#pragma once

// sin(x) and cos(x) for any double; not a number for infinities and NaNs.
double ZorvM_Sin(double x);
double ZorvM_Cos(double x);

// 0.5^y rounded to double, for 0 <= y <= 1 (the engine's half-lives pass
// 1 / (time * rate), at most 1/2); outside that range not a number.
double ZorvM_PowHalf(double y);
