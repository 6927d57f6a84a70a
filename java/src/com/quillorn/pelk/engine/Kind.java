package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * The kinds of unit the engine can create, by name, each with the type id of
 * {@link Synth} that {@link Engine#unit} passes to the engine. The ports each
 * kind has, their units and ranges are listed in the unit reference.
 */
public enum Kind {
    /** A sine oscillator: Frequency in Hz, Amplitude, Phase; one Output. */
    WAVE_SINE(Synth.UNIT_WAVE_SINE),
    /** A plain sawtooth oscillator (not band-limited: it aliases at high frequencies). */
    WAVE_SAWTOOTH(Synth.UNIT_WAVE_SAWTOOTH),
    /** A plain square oscillator (not band-limited). */
    WAVE_SQUARE(Synth.UNIT_WAVE_SQUARE),
    /** A plain triangle oscillator. */
    WAVE_TRIANGLE(Synth.UNIT_WAVE_TRIANGLE),
    /** A plain pulse oscillator whose Width (-1..+1) sets the duty cycle. */
    WAVE_PULSE(Synth.UNIT_WAVE_PULSE),
    /** A plain impulse train at Frequency. */
    WAVE_IMPULSE(Synth.UNIT_WAVE_IMPULSE),
    /** An oscillator reading one cycle from a table attached to its Table port. */
    WAVE_TABLE(Synth.UNIT_WAVE_TABLE),
    /** Looks its Input (-1..+1) up in a table attached to its Table port. */
    TABLE_LOOKUP(Synth.UNIT_TABLE_LOOKUP),
    /** White noise at Amplitude. */
    NOISE_WHITE(Synth.UNIT_NOISE_WHITE),
    /** Random values at Frequency, joined by straight lines: a smoother noise. */
    NOISE_INTERPOLATED(Synth.UNIT_NOISE_INTERPOLATED),
    /** A band-limited sawtooth oscillator: no aliasing at high frequencies. */
    WAVE_BAND_SAWTOOTH(Synth.UNIT_WAVE_BAND_SAWTOOTH),
    /** A band-limited square oscillator. */
    WAVE_BAND_SQUARE(Synth.UNIT_WAVE_BAND_SQUARE),
    /** A band-limited pulse oscillator with a Width input. */
    WAVE_BAND_PULSE(Synth.UNIT_WAVE_BAND_PULSE),
    /** A band-limited impulse train. */
    WAVE_BAND_IMPULSE(Synth.UNIT_WAVE_BAND_IMPULSE),
    /** A band-limited triangle oscillator. */
    WAVE_BAND_TRIANGLE(Synth.UNIT_WAVE_BAND_TRIANGLE),
    /** Output = InputA + InputB. */
    MATH_ADD(Synth.UNIT_MATH_ADD),
    /** Output = InputA + InputB, unsigned signals (0..2). */
    MATH_ADD_UNSIGNED(Synth.UNIT_MATH_ADD_UNSIGNED),
    /** Output = InputA - InputB. */
    MATH_SUBTRACT(Synth.UNIT_MATH_SUBTRACT),
    /** Output = InputA * InputB: a gain, or ring modulation. */
    MATH_MULTIPLY(Synth.UNIT_MATH_MULTIPLY),
    /** Output = InputA * InputB of unsigned signals. */
    MATH_MULTIPLY_UNSIGNED(Synth.UNIT_MATH_MULTIPLY_UNSIGNED),
    /** Output = InputA * InputB + InputC: a gain and a mix in one. */
    MATH_MULTIPLY_ADD(Synth.UNIT_MATH_MULTIPLY_ADD),
    /** Output = InputA * InputB + InputC, clipped to 0..2. */
    MATH_MULTIPLY_ADD_UNSIGNED(Synth.UNIT_MATH_MULTIPLY_ADD_UNSIGNED),
    /** Output = InputA / InputB. */
    MATH_DIVIDE(Synth.UNIT_MATH_DIVIDE),
    /** Output = the greater of InputA and InputB. */
    MATH_MAXIMUM(Synth.UNIT_MATH_MAXIMUM),
    /** Output = the lesser of InputA and InputB. */
    MATH_MINIMUM(Synth.UNIT_MATH_MINIMUM),
    /** Output = 1 where InputA is above InputB, else 0. */
    MATH_COMPARE(Synth.UNIT_MATH_COMPARE),
    /** Output = InputB where Select is above 0, else InputA. */
    MATH_SELECT(Synth.UNIT_MATH_SELECT),
    /** Fades between the two parts of Input: Fade -1 gives part 0, +1 part 1. */
    MIX_CROSS_FADE(Synth.UNIT_MIX_CROSS_FADE),
    /** Fades between the four parts of Input by the two parts of Fade. */
    MIX_CROSS_FADE_2D(Synth.UNIT_MIX_CROSS_FADE_2D),
    /** Pans its Input into the two parts (left, right) of Output by Pan (-1..+1). */
    MIX_PAN(Synth.UNIT_MIX_PAN),
    /** The two gains (left, right) of a pan position Pan, as Output. */
    MIX_PAN_GAINS(Synth.UNIT_MIX_PAN_GAINS),
    /** Reads the sum of the bus writers connected to its BusIn, at Amplitude. */
    BUS_READER(Synth.UNIT_BUS_READER),
    /** Writes its Input to the bus readers its BusOut connects to. */
    BUS_WRITER(Synth.UNIT_BUS_WRITER),
    /** The line input of the stream (or of a render call), as two parts of Output. */
    LINE_IN(Synth.UNIT_LINE_IN),
    /** Adds the two parts (left, right) of its Input to the stereo output. */
    LINE_OUT(Synth.UNIT_LINE_OUT),
    /** A two-pole, two-zero filter whose coefficients A0..B2 the caller sets (doubled, -2..+2). */
    FILTER_BIQUAD(Synth.UNIT_FILTER_BIQUAD),
    /** A one-pole filter whose coefficients are inputs. */
    FILTER_ONE_POLE(Synth.UNIT_FILTER_ONE_POLE),
    /** A one-pole, one-zero filter whose coefficients the caller sets. */
    FILTER_ONE_POLE_ONE_ZERO(Synth.UNIT_FILTER_ONE_POLE_ONE_ZERO),
    /** A one-zero filter whose coefficients are inputs. */
    FILTER_ONE_ZERO(Synth.UNIT_FILTER_ONE_ZERO),
    /** A two-pole filter whose coefficients the caller sets. */
    FILTER_TWO_POLE(Synth.UNIT_FILTER_TWO_POLE),
    /** A state-variable filter: Frequency in Hz, Damping the inverse of the resonance; Lowpass, Bandpass, Highpass and Output (Amplitude times the lowpass). */
    FILTER_STATE_VARIABLE(Synth.UNIT_FILTER_STATE_VARIABLE),
    /** A damped spring and mass driven by its Input: a resonator. */
    FILTER_SPRING_MASS(Synth.UNIT_FILTER_SPRING_MASS),
    /** Follows its Input exponentially, halving the distance every HalfLife seconds. */
    LAG_EXPONENTIAL(Synth.UNIT_LAG_EXPONENTIAL),
    /** Ramps in a straight line to its Input over RampTime seconds. */
    LAG_LINEAR(Synth.UNIT_LAG_LINEAR),
    /** Follows the peak magnitude of its Input, decaying with HalfLife. */
    FOLLOWER_PEAK(Synth.UNIT_FOLLOWER_PEAK),
    /** Follows its Input while Gate is above 0, and holds the last value taken otherwise. */
    GATE_LATCH(Synth.UNIT_GATE_LATCH),
    /** A trigger with hysteresis: set above SetLevel, reset below ResetLevel. */
    GATE_SCHMITT(Synth.UNIT_GATE_SCHMITT),
    /** A parabolic arch at Frequency, started by a trigger on its Input. */
    ENV_PARABOLIC(Synth.UNIT_ENV_PARABOLIC),
    /** Plays the envelopes queued on its DataQueue, at Rate. */
    PLAYER_ENVELOPE(Synth.UNIT_PLAYER_ENVELOPE),
    /** Plays the mono samples queued on its DataQueue. */
    PLAYER_SAMPLE_MONO(Synth.UNIT_PLAYER_SAMPLE_MONO),
    /** Plays the stereo samples queued on its DataQueue into two parts of Output. */
    PLAYER_SAMPLE_STEREO(Synth.UNIT_PLAYER_SAMPLE_STEREO),
    /** Plays mono samples at a Rate in frames per second. */
    PLAYER_SAMPLE_VAR_RATE(Synth.UNIT_PLAYER_SAMPLE_VAR_RATE),
    /** Records its Input into the samples queued on its DataQueue. */
    RECORDER_SAMPLE_MONO(Synth.UNIT_RECORDER_SAMPLE_MONO),
    /** Records the two parts of its Input into stereo samples queued on its DataQueue. */
    RECORDER_SAMPLE_STEREO(Synth.UNIT_RECORDER_SAMPLE_STEREO),
    /** Delays its Input by the whole number of frames given at creation: an echo or a comb. */
    DELAY_FIXED(Synth.UNIT_DELAY_FIXED),
    /** Delays its Input by DelayTime seconds, interpolated, up to the frames given at creation. */
    DELAY_VARIABLE(Synth.UNIT_DELAY_VARIABLE);

    private final int typeId;

    Kind(int typeId) {
        this.typeId = typeId;
    }

    /**
     * The engine's type id of this kind.
     *
     * @return the id {@link Synth#CreateUnit} takes
     */
    public int typeId() {
        return typeId;
    }

    /**
     * The kind of a type id.
     *
     * @param typeId a type id, such as {@link Synth#UNIT_WAVE_SINE}
     * @return the kind with that id
     * @throws IllegalArgumentException when no kind has the id
     */
    public static Kind of(int typeId) {
        for (Kind kind : values()) {
            if (kind.typeId == typeId) return kind;
        }
        throw new IllegalArgumentException(String.format("no unit kind has the type id 0x%08x", typeId));
    }
}
