package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * The kinds of unit the engine can create, by name, each with the type id of
 * {@link Synth} that {@link Engine#unit} passes to the engine. The ports each
 * kind has, their units and ranges are listed in the unit reference.
 */
public enum Kind {
    /** The kind {@code Synth.UNIT_WAVE_SINE}. */
    WAVE_SINE(Synth.UNIT_WAVE_SINE),
    /** The kind {@code Synth.UNIT_WAVE_SAWTOOTH}. */
    WAVE_SAWTOOTH(Synth.UNIT_WAVE_SAWTOOTH),
    /** The kind {@code Synth.UNIT_WAVE_SQUARE}. */
    WAVE_SQUARE(Synth.UNIT_WAVE_SQUARE),
    /** The kind {@code Synth.UNIT_WAVE_TRIANGLE}. */
    WAVE_TRIANGLE(Synth.UNIT_WAVE_TRIANGLE),
    /** The kind {@code Synth.UNIT_WAVE_PULSE}. */
    WAVE_PULSE(Synth.UNIT_WAVE_PULSE),
    /** The kind {@code Synth.UNIT_WAVE_IMPULSE}. */
    WAVE_IMPULSE(Synth.UNIT_WAVE_IMPULSE),
    /** The kind {@code Synth.UNIT_WAVE_TABLE}. */
    WAVE_TABLE(Synth.UNIT_WAVE_TABLE),
    /** The kind {@code Synth.UNIT_TABLE_LOOKUP}. */
    TABLE_LOOKUP(Synth.UNIT_TABLE_LOOKUP),
    /** The kind {@code Synth.UNIT_NOISE_WHITE}. */
    NOISE_WHITE(Synth.UNIT_NOISE_WHITE),
    /** The kind {@code Synth.UNIT_NOISE_INTERPOLATED}. */
    NOISE_INTERPOLATED(Synth.UNIT_NOISE_INTERPOLATED),
    /** The kind {@code Synth.UNIT_WAVE_BAND_SAWTOOTH}. */
    WAVE_BAND_SAWTOOTH(Synth.UNIT_WAVE_BAND_SAWTOOTH),
    /** The kind {@code Synth.UNIT_WAVE_BAND_SQUARE}. */
    WAVE_BAND_SQUARE(Synth.UNIT_WAVE_BAND_SQUARE),
    /** The kind {@code Synth.UNIT_WAVE_BAND_PULSE}. */
    WAVE_BAND_PULSE(Synth.UNIT_WAVE_BAND_PULSE),
    /** The kind {@code Synth.UNIT_WAVE_BAND_IMPULSE}. */
    WAVE_BAND_IMPULSE(Synth.UNIT_WAVE_BAND_IMPULSE),
    /** The kind {@code Synth.UNIT_WAVE_BAND_TRIANGLE}. */
    WAVE_BAND_TRIANGLE(Synth.UNIT_WAVE_BAND_TRIANGLE),
    /** The kind {@code Synth.UNIT_MATH_ADD}. */
    MATH_ADD(Synth.UNIT_MATH_ADD),
    /** The kind {@code Synth.UNIT_MATH_ADD_UNSIGNED}. */
    MATH_ADD_UNSIGNED(Synth.UNIT_MATH_ADD_UNSIGNED),
    /** The kind {@code Synth.UNIT_MATH_SUBTRACT}. */
    MATH_SUBTRACT(Synth.UNIT_MATH_SUBTRACT),
    /** The kind {@code Synth.UNIT_MATH_MULTIPLY}. */
    MATH_MULTIPLY(Synth.UNIT_MATH_MULTIPLY),
    /** The kind {@code Synth.UNIT_MATH_MULTIPLY_UNSIGNED}. */
    MATH_MULTIPLY_UNSIGNED(Synth.UNIT_MATH_MULTIPLY_UNSIGNED),
    /** The kind {@code Synth.UNIT_MATH_MULTIPLY_ADD}. */
    MATH_MULTIPLY_ADD(Synth.UNIT_MATH_MULTIPLY_ADD),
    /** The kind {@code Synth.UNIT_MATH_MULTIPLY_ADD_UNSIGNED}. */
    MATH_MULTIPLY_ADD_UNSIGNED(Synth.UNIT_MATH_MULTIPLY_ADD_UNSIGNED),
    /** The kind {@code Synth.UNIT_MATH_DIVIDE}. */
    MATH_DIVIDE(Synth.UNIT_MATH_DIVIDE),
    /** The kind {@code Synth.UNIT_MATH_MAXIMUM}. */
    MATH_MAXIMUM(Synth.UNIT_MATH_MAXIMUM),
    /** The kind {@code Synth.UNIT_MATH_MINIMUM}. */
    MATH_MINIMUM(Synth.UNIT_MATH_MINIMUM),
    /** The kind {@code Synth.UNIT_MATH_COMPARE}. */
    MATH_COMPARE(Synth.UNIT_MATH_COMPARE),
    /** The kind {@code Synth.UNIT_MATH_SELECT}. */
    MATH_SELECT(Synth.UNIT_MATH_SELECT),
    /** The kind {@code Synth.UNIT_MIX_CROSS_FADE}. */
    MIX_CROSS_FADE(Synth.UNIT_MIX_CROSS_FADE),
    /** The kind {@code Synth.UNIT_MIX_CROSS_FADE_2D}. */
    MIX_CROSS_FADE_2D(Synth.UNIT_MIX_CROSS_FADE_2D),
    /** The kind {@code Synth.UNIT_MIX_PAN}. */
    MIX_PAN(Synth.UNIT_MIX_PAN),
    /** The kind {@code Synth.UNIT_MIX_PAN_GAINS}. */
    MIX_PAN_GAINS(Synth.UNIT_MIX_PAN_GAINS),
    /** The kind {@code Synth.UNIT_BUS_READER}. */
    BUS_READER(Synth.UNIT_BUS_READER),
    /** The kind {@code Synth.UNIT_BUS_WRITER}. */
    BUS_WRITER(Synth.UNIT_BUS_WRITER),
    /** The kind {@code Synth.UNIT_LINE_IN}. */
    LINE_IN(Synth.UNIT_LINE_IN),
    /** The kind {@code Synth.UNIT_LINE_OUT}. */
    LINE_OUT(Synth.UNIT_LINE_OUT),
    /** The kind {@code Synth.UNIT_FILTER_BIQUAD}. */
    FILTER_BIQUAD(Synth.UNIT_FILTER_BIQUAD),
    /** The kind {@code Synth.UNIT_FILTER_ONE_POLE}. */
    FILTER_ONE_POLE(Synth.UNIT_FILTER_ONE_POLE),
    /** The kind {@code Synth.UNIT_FILTER_ONE_POLE_ONE_ZERO}. */
    FILTER_ONE_POLE_ONE_ZERO(Synth.UNIT_FILTER_ONE_POLE_ONE_ZERO),
    /** The kind {@code Synth.UNIT_FILTER_ONE_ZERO}. */
    FILTER_ONE_ZERO(Synth.UNIT_FILTER_ONE_ZERO),
    /** The kind {@code Synth.UNIT_FILTER_TWO_POLE}. */
    FILTER_TWO_POLE(Synth.UNIT_FILTER_TWO_POLE),
    /** The kind {@code Synth.UNIT_FILTER_STATE_VARIABLE}. */
    FILTER_STATE_VARIABLE(Synth.UNIT_FILTER_STATE_VARIABLE),
    /** The kind {@code Synth.UNIT_FILTER_SPRING_MASS}. */
    FILTER_SPRING_MASS(Synth.UNIT_FILTER_SPRING_MASS),
    /** The kind {@code Synth.UNIT_LAG_EXPONENTIAL}. */
    LAG_EXPONENTIAL(Synth.UNIT_LAG_EXPONENTIAL),
    /** The kind {@code Synth.UNIT_LAG_LINEAR}. */
    LAG_LINEAR(Synth.UNIT_LAG_LINEAR),
    /** The kind {@code Synth.UNIT_FOLLOWER_PEAK}. */
    FOLLOWER_PEAK(Synth.UNIT_FOLLOWER_PEAK),
    /** The kind {@code Synth.UNIT_GATE_LATCH}. */
    GATE_LATCH(Synth.UNIT_GATE_LATCH),
    /** The kind {@code Synth.UNIT_GATE_SCHMITT}. */
    GATE_SCHMITT(Synth.UNIT_GATE_SCHMITT),
    /** The kind {@code Synth.UNIT_ENV_PARABOLIC}. */
    ENV_PARABOLIC(Synth.UNIT_ENV_PARABOLIC),
    /** The kind {@code Synth.UNIT_PLAYER_ENVELOPE}. */
    PLAYER_ENVELOPE(Synth.UNIT_PLAYER_ENVELOPE),
    /** The kind {@code Synth.UNIT_PLAYER_SAMPLE_MONO}. */
    PLAYER_SAMPLE_MONO(Synth.UNIT_PLAYER_SAMPLE_MONO),
    /** The kind {@code Synth.UNIT_PLAYER_SAMPLE_STEREO}. */
    PLAYER_SAMPLE_STEREO(Synth.UNIT_PLAYER_SAMPLE_STEREO),
    /** The kind {@code Synth.UNIT_PLAYER_SAMPLE_VAR_RATE}. */
    PLAYER_SAMPLE_VAR_RATE(Synth.UNIT_PLAYER_SAMPLE_VAR_RATE),
    /** The kind {@code Synth.UNIT_RECORDER_SAMPLE_MONO}. */
    RECORDER_SAMPLE_MONO(Synth.UNIT_RECORDER_SAMPLE_MONO),
    /** The kind {@code Synth.UNIT_RECORDER_SAMPLE_STEREO}. */
    RECORDER_SAMPLE_STEREO(Synth.UNIT_RECORDER_SAMPLE_STEREO),
    /** The kind {@code Synth.UNIT_DELAY_FIXED}. */
    DELAY_FIXED(Synth.UNIT_DELAY_FIXED),
    /** The kind {@code Synth.UNIT_DELAY_VARIABLE}. */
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
