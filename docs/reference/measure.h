// Figures of the behaviours users meet, measured on the engine itself when
// the reference is written, so that the text cannot drift from the code.
// Each expects an engine started in non-real-time mode at 44100 frames a
// second, and leaves nothing of its own behind.
#pragma once

// The largest |Output| of a full-scale oscillator over one second.
double MeasurePeak(int typeId, double frequency, double width);
// The lowest frequency (to 10 Hz) at which a state-variable filter with this
// damping rings on after an impulse instead of decaying.
double MeasureUnstableFrequency(double damping);
// How far below 1 an exponential lag toward 1 comes to rest.
double MeasureLagShortfall(double halfLife);
// How long one envelope segment from 0 to 1 lasts, over its duration.
double MeasureSegmentRatio(double seconds);
// The value a reader of a unit sees long after that unit stopped, and the
// unit's own last output.
void MeasureHeldOutput(double* reader, double* last);
