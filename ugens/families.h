// The unit-kind families; each lists its classes for the registry.
#pragma once

#include <span>

struct ZorvUnitClass;

std::span<ZorvUnitClass* const> ZorvOscillatorClasses();  // phase oscillators, noise, table lookup
std::span<ZorvUnitClass* const> ZorvArithmeticClasses();  // arithmetic, mixing, buses, line in and out
std::span<ZorvUnitClass* const> ZorvPlayerClasses();      // envelope and sample players, recorders
std::span<ZorvUnitClass* const> ZorvBandLimitedClasses(); // band-limited oscillators on the SawMulti set
std::span<ZorvUnitClass* const> ZorvFilterClasses();      // filters
std::span<ZorvUnitClass* const> ZorvLagGateClasses();     // lags, followers, gates and the triggered arch
std::span<ZorvUnitClass* const> ZorvDelayClasses();       // delay lines
