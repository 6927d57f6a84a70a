/*
 * Holds the reference text for the engine's unit kinds and ports in three constant tables and
 * hands them out as read-only spans. One table describes each kind under a family heading, one
 * gives each port a general role, and one, keyed by kind and port together, says what a port means
 * on a particular kind. A reader joins them through the ZORV_ constants: the kind's row, the
 * port's general row, then the note for the pair if there is one. Nothing here computes or changes
 * anything, so the accessors can be called in any order.
 */
#include "docs/reference/descriptions.h"

#include "zorv.h"

namespace {

// The rows name their family through these constants, so a heading is reworded in one place and
// stays the same on every row of the family. This one also takes the two table readers and the two
// noise units, which have no band-limited counterpart in the next family.
constexpr const char* kPlain = "Oscillators and noise";
// The order inside this family matters to a reader: the square is explained by the sawtooth, and
// the pulse by "the square's second sawtooth", so those rows have to stay in that sequence. The
// triangle stands apart, with tables of its own.
constexpr const char* kBand = "Band-limited oscillators";
// The kinds whose names end in Unsigned differ from their plain partners only in the clip to 0..2:
// InputA 1.5 and InputB 1.0 add up to 2.5 and come out as 2, and a sum of -0.5 comes out as 0.
constexpr const char* kMath = "Arithmetic";
// Both pan kinds follow the same linear law. With Pan 0.5, a = (0.5 + 1) / 2 = 0.75, so the left
// gain is 0.25 and the right 0.75; the two always add up to 1, and their texts should change
// together.
constexpr const char* kMix = "Mixing, buses and the sound card";
// The spring and mass is listed here because it rings like a resonant filter. At Stiffness 0.01 it
// turns about sqrt(0.01) = 0.1 radians a frame, a period of roughly 63 frames.
constexpr const char* kFilter = "Filters";
// The arch in the heading is EnvParabolic, whose length follows from half a period: at Frequency 2
// it lasts 0.25 seconds. For the half-life kinds, HalfLife 0.5 leaves a quarter of the distance
// after one second.
constexpr const char* kLag = "Lags, followers, gates and the arch";
// Each kind in this family has a DataQueue row in kNotes that says which data it takes, since the
// general role of that port does not tell mono, stereo and envelope frames apart. A kind added
// here needs such a row too.
constexpr const char* kPlayer = "Players and recorders";
// The two kinds use the creation argument n differently: with n = 100, DelayFixed delays by
// exactly 100 frames, while DelayVariable reaches 1 to 99.
constexpr const char* kDelay = "Delay lines";

// Builds one row from a single identifier: UNIT_WAVE_SINE is pasted into the constant
// ZORV_UNIT_WAVE_SINE and also turned into the string "UNIT_WAVE_SINE", without the prefix, so the
// value and its printed name cannot drift apart. A misspelt identifier fails to compile, because
// no such constant exists. The initialiser is positional, and four strings follow the constant, so
// a swapped pair would not be caught by its type.
#define KIND(id, family, name, computes) \
    { ZORV_##id, family, name, #id, computes }

// One row a kind, with the rows of a family kept together and the families in the order of the
// constants above, so a reader going from top to bottom meets each heading once. Capitalised words
// in the sentences, such as Amplitude or HalfLife, are port names as kPorts spells them; the
// compiler does not check them, so a renamed port has to be followed by hand. Long sentences are
// split into adjacent literals that the compiler joins as they are, which is why each piece but
// the last ends in a space.
const KindText kKinds[] = {
    KIND(UNIT_WAVE_SINE, kPlain, "WaveSine",
         "A sine wave, sin(pi * phase) * Amplitude, from a phase that runs from -1 to +1 once a period."),
    KIND(UNIT_WAVE_SAWTOOTH, kPlain, "WaveSawtooth",
         "A rising sawtooth, phase * Amplitude, without band limiting (it aliases)."),
    KIND(UNIT_WAVE_SQUARE, kPlain, "WaveSquare",
         "A square wave, -Amplitude while the phase is below 0 and +Amplitude from 0 on, without band limiting."),
    KIND(UNIT_WAVE_TRIANGLE, kPlain, "WaveTriangle",
         "A triangle wave that starts at 0 and rises (it is created at phase -0.5), without band limiting."),
    KIND(UNIT_WAVE_PULSE, kPlain, "WavePulse",
         "A pulse wave, -Amplitude while the phase is below Width and +Amplitude from there to the end of the period, "
         "without band limiting."),
    KIND(UNIT_WAVE_IMPULSE, kPlain, "WaveImpulse",
         "One frame of Amplitude each time the phase wraps, 0 in every other frame."),
    KIND(UNIT_WAVE_TABLE, kPlain, "WaveTable",
         "Reads the attached table once a period, interpolating linearly, times Amplitude; without a table it holds "
         "its phase and output."),
    KIND(UNIT_TABLE_LOOKUP, kPlain, "TableLookup",
         "Maps Input -1..+1 onto the attached table (first value to last), interpolating linearly, times Amplitude; "
         "without a table it holds its output."),
    KIND(UNIT_NOISE_WHITE, kPlain, "NoiseWhite",
         "White noise in -1..+1 times Amplitude, one value of the engine's shared random sequence a frame."),
    KIND(UNIT_NOISE_INTERPOLATED, kPlain, "NoiseInterpolated",
         "A new random value once a period of Frequency, with straight lines from one value to the next, times "
         "Amplitude."),
    KIND(UNIT_WAVE_BAND_SAWTOOTH, kBand, "WaveBandSawtooth",
         "A band-limited rising sawtooth read from the engine's sawtooth wavetables, with the harmonics below half the "
         "frame rate."),
    KIND(UNIT_WAVE_BAND_SQUARE, kBand, "WaveBandSquare",
         "A band-limited square wave: two band-limited sawtooths half a period apart, subtracted."),
    KIND(UNIT_WAVE_BAND_PULSE, kBand, "WaveBandPulse",
         "A band-limited pulse wave: the square's second sawtooth moved by Width, with the offset taken off."),
    KIND(UNIT_WAVE_BAND_IMPULSE, kBand, "WaveBandImpulse",
         "A band-limited impulse train: the negative first difference of the band-limited sawtooth, half scaled."),
    KIND(UNIT_WAVE_BAND_TRIANGLE, kBand, "WaveBandTriangle", "A band-limited triangle read from its own tables of odd harmonics: rounded "
         "corners, full peak to about 11 kHz, phase-continuous when the frequency changes."),
    KIND(UNIT_MATH_ADD, kMath, "MathAdd", "InputA + InputB."),
    KIND(UNIT_MATH_ADD_UNSIGNED, kMath, "MathAddUnsigned", "InputA + InputB, clipped to 0..2."),
    KIND(UNIT_MATH_SUBTRACT, kMath, "MathSubtract", "InputA - InputB."),
    KIND(UNIT_MATH_MULTIPLY, kMath, "MathMultiply", "InputA * InputB."),
    KIND(UNIT_MATH_MULTIPLY_UNSIGNED, kMath, "MathMultiplyUnsigned", "InputA * InputB, clipped to 0..2."),
    KIND(UNIT_MATH_MULTIPLY_ADD, kMath, "MathMultiplyAdd", "InputA * InputB + InputC."),
    KIND(UNIT_MATH_MULTIPLY_ADD_UNSIGNED, kMath, "MathMultiplyAddUnsigned",
         "InputA * InputB + InputC, clipped to 0..2."),
    KIND(UNIT_MATH_DIVIDE, kMath, "MathDivide",
         "InputA / InputB, with a divisor of 0 (either sign) or not a number replaced by 1e-7."),
    KIND(UNIT_MATH_MAXIMUM, kMath, "MathMaximum", "The larger of InputA and InputB (InputB when they are equal)."),
    KIND(UNIT_MATH_MINIMUM, kMath, "MathMinimum", "The smaller of InputA and InputB (InputB when they are equal)."),
    KIND(UNIT_MATH_COMPARE, kMath, "MathCompare", "1 where InputA > InputB, else 0."),
    KIND(UNIT_MATH_SELECT, kMath, "MathSelect", "InputB where Select > 0, else InputA."),
    KIND(UNIT_MIX_CROSS_FADE, kMix, "MixCrossFade",
         "Crossfades linearly between the two parts of Input: Fade -1 gives part 0, +1 part 1."),
    KIND(UNIT_MIX_CROSS_FADE_2D, kMix, "MixCrossFade2D",
         "Crossfades between four inputs at the corners of a square, placed by the two parts of Fade."),
    KIND(UNIT_MIX_PAN, kMix, "MixPan",
         "Pans Input onto the two parts of Output with a linear law: Pan -1 all left (part 0), 0 half on each, +1 all "
         "right."),
    KIND(UNIT_MIX_PAN_GAINS, kMix, "MixPanGains",
         "The two linear pan gains of Pan (1 - a and a, a = (Pan + 1) / 2), for panning elsewhere in a patch."),
    KIND(UNIT_BUS_READER, kMix, "BusReader",
         "Outputs the sum of the bus writers connected to its BusIn, times Amplitude, and clears the sum."),
    KIND(UNIT_BUS_WRITER, kMix, "BusWriter",
         "Adds Input into the bus reader its BusOut is connected to (into nothing while unconnected)."),
    KIND(UNIT_LINE_IN, kMix, "LineIn", "The sound card's stereo input (silence without an input stream)."),
    KIND(UNIT_LINE_OUT, kMix, "LineOut", "Adds its two Input parts into the stereo mix that goes to the sound card."),
    KIND(UNIT_FILTER_BIQUAD, kFilter, "FilterBiquad",
         "A biquad, y = 2 * (A0 x[n] + A1 x[n-1] + A2 x[n-2] - B1 y[n-1] - B2 y[n-2]): set half of each textbook "
         "coefficient."),
    KIND(UNIT_FILTER_ONE_POLE, kFilter, "FilterOnePole",
         "A one-pole filter, y = A0 x[n] - B1 y[n-1], with coefficients that may change every frame."),
    KIND(UNIT_FILTER_ONE_POLE_ONE_ZERO, kFilter, "FilterOnePoleOneZero",
         "A one-pole one-zero filter, y = A0 x[n] + A1 x[n-1] - B1 y[n-1]."),
    KIND(UNIT_FILTER_ONE_ZERO, kFilter, "FilterOneZero",
         "A one-zero filter, y = A0 x[n] + A1 x[n-1], with coefficients that may change every frame."),
    KIND(UNIT_FILTER_TWO_POLE, kFilter, "FilterTwoPole", "A two-pole filter, y = A0 x[n] - B1 y[n-1] - B2 y[n-2]."),
    KIND(UNIT_FILTER_STATE_VARIABLE, kFilter, "FilterStateVariable",
         "A state-variable filter with lowpass, bandpass and highpass outputs, tuned by Frequency and Damping (the "
         "inverse of the resonance Q)."),
    KIND(UNIT_FILTER_SPRING_MASS, kFilter, "FilterSpringMass",
         "A mass on a damped spring driven by Input as a force; it rings at about sqrt(Stiffness) radians a frame."),
    KIND(UNIT_LAG_EXPONENTIAL, kLag, "LagExponential",
         "Approaches Input exponentially, halving the distance every HalfLife seconds."),
    KIND(UNIT_LAG_LINEAR, kLag, "LagLinear",
         "Ramps in a straight line to each new value of its Input variable in RampTime seconds."),
    KIND(UNIT_FOLLOWER_PEAK, kLag, "FollowerPeak",
         "Follows the peak magnitude of Input: jumps up to every larger |Input| and decays exponentially with "
         "HalfLife."),
    KIND(UNIT_GATE_LATCH, kLag, "GateLatch",
         "Follows Input while Gate > 0 and holds the last value taken while it is not."),
    KIND(UNIT_GATE_SCHMITT, kLag, "GateSchmitt",
         "A trigger with hysteresis: Output goes to 1 when Input rises above SetLevel (with a one-frame pulse on "
         "Triggered) and back to 0 at or below ResetLevel."),
    KIND(UNIT_ENV_PARABOLIC, kLag, "EnvParabolic",
         "A parabolic arch of height Amplitude lasting half a period of Frequency, started by each Input > 0 that "
         "arrives while no arch runs."),
    KIND(UNIT_PLAYER_ENVELOPE, kPlayer, "PlayerEnvelope",
         "Plays queued envelope frames (duration in seconds, value) as straight segments from the level reached so "
         "far, times Amplitude."),
    KIND(UNIT_PLAYER_SAMPLE_MONO, kPlayer, "PlayerSampleMono",
         "Plays a queued mono sample, one sample frame an engine frame, times Amplitude."),
    KIND(UNIT_PLAYER_SAMPLE_STEREO, kPlayer, "PlayerSampleStereo",
         "Plays a queued stereo sample onto the two parts of Output, one sample frame an engine frame, times "
         "Amplitude."),
    KIND(UNIT_PLAYER_SAMPLE_VAR_RATE, kPlayer, "PlayerSampleVarRate",
         "Plays a queued mono sample at Rate sample frames a second, interpolating linearly, times Amplitude."),
    KIND(UNIT_RECORDER_SAMPLE_MONO, kPlayer, "RecorderSampleMono",
         "Records Input as 16-bit frames into the sample queued on its DataQueue."),
    KIND(UNIT_RECORDER_SAMPLE_STEREO, kPlayer, "RecorderSampleStereo",
         "Records the two parts of Input as 16-bit stereo frames into the sample queued on its DataQueue."),
    KIND(UNIT_DELAY_FIXED, kDelay, "DelayFixed",
         "Delays Input by exactly n frames, n being the third argument of Zorv_CreateUnit."),
    KIND(UNIT_DELAY_VARIABLE, kDelay, "DelayVariable",
         "Delays Input by DelayTime seconds (1 to n - 1 frames, n the third argument of Zorv_CreateUnit), "
         "interpolating linearly between frames."),
};

// Works as KIND does, but puts the name before the identifier's string: PORT_INPUT_A gives
// ZORV_PORT_INPUT_A, "InputA" and "PORT_INPUT_A". There is no kind in the row, so the role has to
// suit the port wherever it occurs.
#define PORT(id, name, role) \
    { ZORV_##id, name, #id, role }

// One row a port, shared by the kinds that have it. A role is therefore worded as generally as its
// uses demand: Rate is just "playback rate", because it is a speed factor on the envelope player
// and sample frames a second on the variable-rate player. Where a new kind gives a port a narrower
// or different meaning, add a row to kNotes and leave the role here alone, or the text of the
// other kinds changes with it.
const PortText kPorts[] = {
    PORT(PORT_OUTPUT, "Output", "main output"),
    PORT(PORT_INPUT, "Input", "main input"),
    PORT(PORT_INPUT_A, "InputA", "first operand"),
    PORT(PORT_INPUT_B, "InputB", "second operand"),
    PORT(PORT_INPUT_C, "InputC", "addend"),
    PORT(PORT_FREQUENCY, "Frequency", "frequency in Hz"),
    PORT(PORT_AMPLITUDE, "Amplitude", "scale of the output"),
    PORT(PORT_PHASE, "Phase",
         "the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state"),
    PORT(PORT_WIDTH, "Width", "pulse width as a phase threshold -1..+1 (0 is a square)"),
    PORT(PORT_TABLE, "Table", "the attached table (Zorv_UseTable)"),
    PORT(PORT_FADE, "Fade", "crossfade position -1..+1"),
    PORT(PORT_PAN, "Pan", "pan position -1..+1"),
    PORT(PORT_SELECT, "Select", "picks InputB where > 0"),
    PORT(PORT_A0, "A0", "coefficient of x[n]"),
    PORT(PORT_A1, "A1", "coefficient of x[n-1]"),
    PORT(PORT_A2, "A2", "coefficient of x[n-2]"),
    PORT(PORT_B1, "B1", "coefficient of y[n-1], subtracted"),
    PORT(PORT_B2, "B2", "coefficient of y[n-2], subtracted"),
    PORT(PORT_DAMPING, "Damping", "1/Q"),
    PORT(PORT_LOWPASS, "Lowpass", "lowpass output"),
    PORT(PORT_BANDPASS, "Bandpass", "bandpass output"),
    PORT(PORT_HIGHPASS, "Highpass", "highpass output"),
    PORT(PORT_STIFFNESS, "Stiffness", "spring constant k"),
    PORT(PORT_FRICTION, "Friction", "velocity lost each frame, as a fraction"),
    PORT(PORT_HALF_LIFE, "HalfLife", "half-life in seconds"),
    PORT(PORT_CURRENT_VALUE, "CurrentValue",
         "the current output; the unit writes it back, so setting it makes the output jump"),
    PORT(PORT_RAMP_TIME, "RampTime", "duration of a ramp in seconds"),
    PORT(PORT_GATE, "Gate", "follow while > 0, hold otherwise"),
    PORT(PORT_SET_LEVEL, "SetLevel", "upper threshold"),
    PORT(PORT_RESET_LEVEL, "ResetLevel", "lower threshold"),
    PORT(PORT_TRIGGERED, "Triggered", "1 for one frame when Output goes high"),
    PORT(PORT_TRIGGER_ACCEPTED, "TriggerAccepted", "1 for one frame when a trigger starts an arch"),
    PORT(PORT_TRIGGER_IGNORED, "TriggerIgnored", "the raw Input of every frame while an arch runs"),
    PORT(PORT_DATA_QUEUE, "DataQueue", "queued data (Zorv_QueueData)"),
    PORT(PORT_RATE, "Rate", "playback rate"),
    PORT(PORT_DELAY_TIME, "DelayTime", "delay in seconds"),
    PORT(PORT_BUS_IN, "BusIn", "the sum the connected bus writers add into"),
    PORT(PORT_BUS_OUT, "BusOut", "connects to one BusIn"),
};

// Keyed by the pair of kind and port, each pair at most once. Look rows up by key, not by
// position: TableLookup comes after NoiseInterpolated here but before it in kKinds. Some notes
// change how a number must be given. A textbook biquad coefficient of 0.8 is set as 0.4, since the
// filter doubles it. The state-variable filter takes 1000 as Hz when it is set, but a connected
// signal must carry 2 sin(pi f / r), about 0.131 for f = 1000 and r = 48000.
const PortNote kNotes[] = {
    {ZORV_UNIT_WAVE_IMPULSE, ZORV_PORT_FREQUENCY, "frequency in Hz (declared raw, unlike the other oscillators)"},
    {ZORV_UNIT_NOISE_INTERPOLATED, ZORV_PORT_PHASE, "position 0..1 between the previous and the next random value"},
    {ZORV_UNIT_TABLE_LOOKUP, ZORV_PORT_INPUT, "position in the table: -1 the first value, +1 the last"},
    {ZORV_UNIT_WAVE_BAND_PULSE, ZORV_PORT_WIDTH, "pulse width as a phase threshold -1..+1 (0 is a square)"},
    {ZORV_UNIT_MIX_CROSS_FADE, ZORV_PORT_INPUT, "part 0 at Fade -1, part 1 at Fade +1"},
    {ZORV_UNIT_MIX_CROSS_FADE_2D, ZORV_PORT_INPUT,
     "corners in circular order: part 0 at (Fade0 -1, Fade1 +1), 1 at (+1, +1), 2 at (+1, -1), 3 at (-1, -1)"},
    {ZORV_UNIT_MIX_CROSS_FADE_2D, ZORV_PORT_FADE,
     "part 0 across, part 1 up and down; a connected signal beyond -1..+1 extrapolates"},
    {ZORV_UNIT_MIX_PAN, ZORV_PORT_OUTPUT, "part 0 left, part 1 right"},
    {ZORV_UNIT_MIX_PAN_GAINS, ZORV_PORT_OUTPUT, "part 0 the left gain (1 - a), part 1 the right gain (a)"},
    {ZORV_UNIT_LINE_IN, ZORV_PORT_OUTPUT, "part 0 left, part 1 right"},
    {ZORV_UNIT_LINE_OUT, ZORV_PORT_INPUT, "part 0 left, part 1 right; not clipped until the 16-bit conversion"},
    {ZORV_UNIT_FILTER_BIQUAD, ZORV_PORT_A0,
     "half the textbook coefficient of x[n] (the filter doubles it: -2..+2 in effect)"},
    {ZORV_UNIT_FILTER_BIQUAD, ZORV_PORT_A1, "half the textbook coefficient of x[n-1]"},
    {ZORV_UNIT_FILTER_BIQUAD, ZORV_PORT_A2, "half the textbook coefficient of x[n-2]"},
    {ZORV_UNIT_FILTER_BIQUAD, ZORV_PORT_B1, "half the textbook coefficient of y[n-1], subtracted"},
    {ZORV_UNIT_FILTER_BIQUAD, ZORV_PORT_B2, "half the textbook coefficient of y[n-2], subtracted"},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_FREQUENCY,
     "cutoff or centre in Hz when set; a connected signal is taken as the coefficient 2 sin(pi f / r) itself"},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_DAMPING, "1/Q; a set value is clipped to -1..+1, so Q >= 1"},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_LOWPASS, "lowpass output, kept within -1..+1"},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_BANDPASS, "bandpass output (may leave -1..+1)"},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_HIGHPASS, "highpass output (may leave -1..+1)"},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_OUTPUT, "Amplitude * Lowpass"},
    {ZORV_UNIT_FILTER_SPRING_MASS, ZORV_PORT_AMPLITUDE, "present but not used: the output is the position alone"},
    {ZORV_UNIT_FILTER_SPRING_MASS, ZORV_PORT_OUTPUT, "position of the mass"},
    {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_INPUT,
     "the target (a variable, read once a block); setting the same value again does not restart the ramp"},
    {ZORV_UNIT_FOLLOWER_PEAK, ZORV_PORT_HALF_LIFE, "half-life of the decay in seconds"},
    {ZORV_UNIT_GATE_SCHMITT, ZORV_PORT_OUTPUT, "0 or 1; also the trigger's state, cleared at every start"},
    {ZORV_UNIT_ENV_PARABOLIC, ZORV_PORT_INPUT, "trigger: a frame > 0 starts an arch when none runs"},
    {ZORV_UNIT_ENV_PARABOLIC, ZORV_PORT_FREQUENCY, "the arch lasts half a period of this frequency in Hz"},
    {ZORV_UNIT_ENV_PARABOLIC, ZORV_PORT_AMPLITUDE, "height of the arch"},
    {ZORV_UNIT_PLAYER_ENVELOPE, ZORV_PORT_DATA_QUEUE,
     "envelope frames: pairs of doubles (duration in seconds, value); the value is converted by this port's signal "
     "type"},
    {ZORV_UNIT_PLAYER_ENVELOPE, ZORV_PORT_RATE, "speed factor: 1 normal, 2 twice as fast, 0 freezes"},
    {ZORV_UNIT_PLAYER_SAMPLE_MONO, ZORV_PORT_DATA_QUEUE, "mono samples"},
    {ZORV_UNIT_PLAYER_SAMPLE_STEREO, ZORV_PORT_DATA_QUEUE, "stereo samples"},
    {ZORV_UNIT_PLAYER_SAMPLE_STEREO, ZORV_PORT_OUTPUT, "part 0 left, part 1 right"},
    {ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, ZORV_PORT_DATA_QUEUE, "mono samples"},
    {ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, ZORV_PORT_RATE,
     "sample frames a second, read at 0..2 sample frames an engine frame"},
    {ZORV_UNIT_RECORDER_SAMPLE_MONO, ZORV_PORT_DATA_QUEUE, "mono samples to write into"},
    {ZORV_UNIT_RECORDER_SAMPLE_STEREO, ZORV_PORT_DATA_QUEUE, "stereo samples to write into"},
    {ZORV_UNIT_RECORDER_SAMPLE_STEREO, ZORV_PORT_INPUT, "part 0 left, part 1 right"},
    {ZORV_UNIT_DELAY_VARIABLE, ZORV_PORT_DELAY_TIME, "delay in seconds, held within 1..n-1 frames"},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count to be updated. It owns
// nothing, but the table lives as long as the program, so callers may keep it.
std::span<const KindText> ReferenceKinds() { return kKinds; }
// Gives the general roles only; a caller describing a port on a known kind should look in
// ReferencePortNotes first.
std::span<const PortText> ReferencePorts() { return kPorts; }
// Many pairs have no row, and a failed search is normal: WaveSine has none for Frequency, so the
// general "frequency in Hz" stands for it.
std::span<const PortNote> ReferencePortNotes() { return kNotes; }
