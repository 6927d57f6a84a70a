// Written by the tool zorv_unitref from the engine's registry, with docs/units.md
// (cmake --build <build> --target units_reference): edit docs/reference/, not this file.
package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * The ports of units, by name, each with the port id of {@link Synth}, and the
 * kinds that have it: there its kind, signal type, default and meaning. A port
 * a kind lacks gives {@link Synth#ERR_NOT_FOUND}. Each {@link Kind} lists its
 * ports in full; the unit reference {@code units.md} (installed as
 * {@code share/doc/zorv/units.md}) holds the same tables.
 */
public enum Port {
    /**
     * Output: main output. {@code Synth.PORT_OUTPUT}.
     *
     * <ul>
     * <li>{@link Kind#WAVE_SINE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_SAWTOOTH}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_SQUARE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_TRIANGLE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_PULSE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_IMPULSE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_TABLE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#TABLE_LOOKUP}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#NOISE_WHITE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#NOISE_INTERPOLATED}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_BAND_SAWTOOTH}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_BAND_SQUARE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_BAND_PULSE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_BAND_IMPULSE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#WAVE_BAND_TRIANGLE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_ADD}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_ADD_UNSIGNED}: output, signal type 1 unsigned; main output</li>
     * <li>{@link Kind#MATH_SUBTRACT}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_MULTIPLY}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_MULTIPLY_UNSIGNED}: output, signal type 0 signed; main output</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD_UNSIGNED}: output, signal type 1 unsigned; main output</li>
     * <li>{@link Kind#MATH_DIVIDE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_MAXIMUM}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_MINIMUM}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_COMPARE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MATH_SELECT}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MIX_CROSS_FADE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MIX_CROSS_FADE_2D}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#MIX_PAN}: output, 2 parts, signal type 7 raw; part 0 left, part 1 right</li>
     * <li>{@link Kind#MIX_PAN_GAINS}: output, 2 parts, signal type 0 signed; part 0 the left gain (1 - a),
     * part 1 the right gain (a)</li>
     * <li>{@link Kind#BUS_READER}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#LINE_IN}: output, 2 parts, signal type 0 signed; part 0 left, part 1 right</li>
     * <li>{@link Kind#FILTER_BIQUAD}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#FILTER_ONE_POLE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#FILTER_ONE_POLE_ONE_ZERO}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#FILTER_ONE_ZERO}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#FILTER_TWO_POLE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: output, signal type 0 signed; Amplitude * Lowpass</li>
     * <li>{@link Kind#FILTER_SPRING_MASS}: output, signal type 7 raw; position of the mass</li>
     * <li>{@link Kind#LAG_EXPONENTIAL}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#LAG_LINEAR}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#FOLLOWER_PEAK}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#GATE_LATCH}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#GATE_SCHMITT}: output, signal type 7 raw, default 0 at every start; 0 or 1; also the
     * trigger's state, cleared at every start</li>
     * <li>{@link Kind#ENV_PARABOLIC}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#PLAYER_ENVELOPE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#PLAYER_SAMPLE_MONO}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#PLAYER_SAMPLE_STEREO}: output, 2 parts, signal type 7 raw; part 0 left, part 1
     * right</li>
     * <li>{@link Kind#PLAYER_SAMPLE_VAR_RATE}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#DELAY_FIXED}: output, signal type 7 raw; main output</li>
     * <li>{@link Kind#DELAY_VARIABLE}: output, signal type 7 raw; main output</li>
     * </ul>
     */
    OUTPUT(Synth.PORT_OUTPUT),
    /**
     * Input: main input. {@code Synth.PORT_INPUT}.
     *
     * <ul>
     * <li>{@link Kind#TABLE_LOOKUP}: input, signal type 0 signed; position in the table: -1 the first value,
     * +1 the last</li>
     * <li>{@link Kind#MIX_CROSS_FADE}: input, 2 parts, signal type 7 raw; part 0 at Fade -1, part 1 at Fade
     * +1</li>
     * <li>{@link Kind#MIX_CROSS_FADE_2D}: input, 4 parts, signal type 7 raw; corners in circular order: part
     * 0 at (Fade0 -1, Fade1 +1), 1 at (+1, +1), 2 at (+1, -1), 3 at (-1, -1)</li>
     * <li>{@link Kind#MIX_PAN}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#BUS_WRITER}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#LINE_OUT}: input, 2 parts, signal type 0 signed; part 0 left, part 1 right; not clipped
     * until the 16-bit conversion</li>
     * <li>{@link Kind#FILTER_BIQUAD}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#FILTER_ONE_POLE}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#FILTER_ONE_POLE_ONE_ZERO}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#FILTER_ONE_ZERO}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#FILTER_TWO_POLE}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: input, signal type 0 signed; main input</li>
     * <li>{@link Kind#FILTER_SPRING_MASS}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#LAG_EXPONENTIAL}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#LAG_LINEAR}: variable, signal type 7 raw; the target (a variable, read once a block);
     * setting the same value again does not restart the ramp</li>
     * <li>{@link Kind#FOLLOWER_PEAK}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#GATE_LATCH}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#GATE_SCHMITT}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#ENV_PARABOLIC}: input, signal type 0 signed; trigger: a frame &gt; 0 starts an arch
     * when none runs</li>
     * <li>{@link Kind#RECORDER_SAMPLE_MONO}: input, signal type 0 signed; main input</li>
     * <li>{@link Kind#RECORDER_SAMPLE_STEREO}: input, 2 parts, signal type 0 signed; part 0 left, part 1
     * right</li>
     * <li>{@link Kind#DELAY_FIXED}: input, signal type 7 raw; main input</li>
     * <li>{@link Kind#DELAY_VARIABLE}: input, signal type 7 raw; main input</li>
     * </ul>
     */
    INPUT(Synth.PORT_INPUT),
    /**
     * InputA: first operand. {@code Synth.PORT_INPUT_A}.
     *
     * <ul>
     * <li>{@link Kind#MATH_ADD}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_ADD_UNSIGNED}: input, signal type 1 unsigned; first operand</li>
     * <li>{@link Kind#MATH_SUBTRACT}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_MULTIPLY}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_MULTIPLY_UNSIGNED}: input, signal type 1 unsigned; first operand</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD_UNSIGNED}: input, signal type 0 signed; first operand</li>
     * <li>{@link Kind#MATH_DIVIDE}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_MAXIMUM}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_MINIMUM}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_COMPARE}: input, signal type 7 raw; first operand</li>
     * <li>{@link Kind#MATH_SELECT}: input, signal type 7 raw; first operand</li>
     * </ul>
     */
    INPUT_A(Synth.PORT_INPUT_A),
    /**
     * InputB: second operand. {@code Synth.PORT_INPUT_B}.
     *
     * <ul>
     * <li>{@link Kind#MATH_ADD}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_ADD_UNSIGNED}: input, signal type 1 unsigned; second operand</li>
     * <li>{@link Kind#MATH_SUBTRACT}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_MULTIPLY}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_MULTIPLY_UNSIGNED}: input, signal type 1 unsigned; second operand</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD_UNSIGNED}: input, signal type 0 signed; second operand</li>
     * <li>{@link Kind#MATH_DIVIDE}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_MAXIMUM}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_MINIMUM}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_COMPARE}: input, signal type 7 raw; second operand</li>
     * <li>{@link Kind#MATH_SELECT}: input, signal type 7 raw; second operand</li>
     * </ul>
     */
    INPUT_B(Synth.PORT_INPUT_B),
    /**
     * InputC: addend. {@code Synth.PORT_INPUT_C}.
     *
     * <ul>
     * <li>{@link Kind#MATH_MULTIPLY_ADD}: input, signal type 7 raw; addend</li>
     * <li>{@link Kind#MATH_MULTIPLY_ADD_UNSIGNED}: input, signal type 1 unsigned; addend</li>
     * </ul>
     */
    INPUT_C(Synth.PORT_INPUT_C),
    /**
     * Frequency: frequency in Hz. {@code Synth.PORT_FREQUENCY}.
     *
     * <ul>
     * <li>{@link Kind#WAVE_SINE}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#WAVE_SAWTOOTH}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#WAVE_SQUARE}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#WAVE_TRIANGLE}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#WAVE_PULSE}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#WAVE_IMPULSE}: input, signal type 7 raw, default 440 at creation; frequency in Hz
     * (declared raw, unlike the other oscillators)</li>
     * <li>{@link Kind#WAVE_TABLE}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#NOISE_INTERPOLATED}: input, signal type 2 frequency, default 440 at creation; frequency
     * in Hz</li>
     * <li>{@link Kind#WAVE_BAND_SAWTOOTH}: input, signal type 2 frequency, default 440 at creation; frequency
     * in Hz</li>
     * <li>{@link Kind#WAVE_BAND_SQUARE}: input, signal type 2 frequency, default 440 at creation; frequency
     * in Hz</li>
     * <li>{@link Kind#WAVE_BAND_PULSE}: input, signal type 2 frequency, default 440 at creation; frequency in
     * Hz</li>
     * <li>{@link Kind#WAVE_BAND_IMPULSE}: input, signal type 2 frequency, default 440 at creation; frequency
     * in Hz</li>
     * <li>{@link Kind#WAVE_BAND_TRIANGLE}: input, signal type 2 frequency, default 440 at creation; frequency
     * in Hz</li>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: input, signal type 6 filter frequency, default 440 at creation;
     * cutoff or centre in Hz when set; a connected signal is taken as the coefficient 2 sin(pi f / r)
     * itself</li>
     * <li>{@link Kind#ENV_PARABOLIC}: input, signal type 2 frequency, default 440 at creation; the arch lasts
     * half a period of this frequency in Hz</li>
     * </ul>
     */
    FREQUENCY(Synth.PORT_FREQUENCY),
    /**
     * Amplitude: scale of the output. {@code Synth.PORT_AMPLITUDE}.
     *
     * <ul>
     * <li>{@link Kind#WAVE_SINE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_SAWTOOTH}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_SQUARE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_TRIANGLE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_PULSE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_IMPULSE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_TABLE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#TABLE_LOOKUP}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#NOISE_WHITE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#NOISE_INTERPOLATED}: input, signal type 7 raw, default 0.999969 at creation; scale of
     * the output</li>
     * <li>{@link Kind#WAVE_BAND_SAWTOOTH}: input, signal type 7 raw, default 0.999969 at creation; scale of
     * the output</li>
     * <li>{@link Kind#WAVE_BAND_SQUARE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_BAND_PULSE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#WAVE_BAND_IMPULSE}: input, signal type 7 raw, default 0.999969 at creation; scale of
     * the output</li>
     * <li>{@link Kind#WAVE_BAND_TRIANGLE}: input, signal type 7 raw, default 0.999969 at creation; scale of
     * the output</li>
     * <li>{@link Kind#BUS_READER}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: input, signal type 0 signed, default 0.999969 at creation;
     * scale of the output</li>
     * <li>{@link Kind#FILTER_SPRING_MASS}: input, signal type 7 raw, default 0.999969 at creation; present
     * but not used: the output is the position alone</li>
     * <li>{@link Kind#ENV_PARABOLIC}: input, signal type 7 raw, default 0.999969 at creation; height of the
     * arch</li>
     * <li>{@link Kind#PLAYER_ENVELOPE}: input, signal type 7 raw, default 0.999969 at creation; scale of the
     * output</li>
     * <li>{@link Kind#PLAYER_SAMPLE_MONO}: input, signal type 7 raw, default 0.999969 at creation; scale of
     * the output</li>
     * <li>{@link Kind#PLAYER_SAMPLE_STEREO}: input, signal type 7 raw, default 0.999969 at creation; scale of
     * the output</li>
     * <li>{@link Kind#PLAYER_SAMPLE_VAR_RATE}: input, signal type 7 raw, default 0.999969 at creation; scale
     * of the output</li>
     * </ul>
     */
    AMPLITUDE(Synth.PORT_AMPLITUDE),
    /**
     * Phase: the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the
     * state. {@code Synth.PORT_PHASE}.
     *
     * <ul>
     * <li>{@link Kind#WAVE_SINE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_SAWTOOTH}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_SQUARE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_TRIANGLE}: variable, signal type 0 signed, default -0.5 at creation; the
     * oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_PULSE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_IMPULSE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_TABLE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#NOISE_INTERPOLATED}: variable, signal type 0 signed; position 0..1 between the previous
     * and the next random value</li>
     * <li>{@link Kind#WAVE_BAND_SAWTOOTH}: variable, signal type 0 signed; the oscillator's phase, -1..+1
     * over a period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_BAND_SQUARE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over
     * a period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_BAND_PULSE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over a
     * period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_BAND_IMPULSE}: variable, signal type 0 signed; the oscillator's phase, -1..+1 over
     * a period; the unit writes it back, so setting it sets the state</li>
     * <li>{@link Kind#WAVE_BAND_TRIANGLE}: variable, signal type 0 signed; the oscillator's phase, -1..+1
     * over a period; the unit writes it back, so setting it sets the state</li>
     * </ul>
     */
    PHASE(Synth.PORT_PHASE),
    /**
     * Width: pulse width as a phase threshold -1..+1 (0 is a square). {@code Synth.PORT_WIDTH}.
     *
     * <ul>
     * <li>{@link Kind#WAVE_PULSE}: input, signal type 0 signed; pulse width as a phase threshold -1..+1 (0 is
     * a square)</li>
     * <li>{@link Kind#WAVE_BAND_PULSE}: input, signal type 0 signed; pulse width as a phase threshold -1..+1
     * (0 is a square)</li>
     * </ul>
     */
    WIDTH(Synth.PORT_WIDTH),
    /**
     * Table: the attached table (Zorv_UseTable). {@code Synth.PORT_TABLE}.
     *
     * <ul>
     * <li>{@link Kind#WAVE_TABLE}: table; the attached table (Zorv_UseTable)</li>
     * <li>{@link Kind#TABLE_LOOKUP}: table; the attached table (Zorv_UseTable)</li>
     * </ul>
     */
    TABLE(Synth.PORT_TABLE),
    /**
     * Fade: crossfade position -1..+1. {@code Synth.PORT_FADE}.
     *
     * <ul>
     * <li>{@link Kind#MIX_CROSS_FADE}: input, signal type 0 signed; crossfade position -1..+1</li>
     * <li>{@link Kind#MIX_CROSS_FADE_2D}: input, 2 parts, signal type 0 signed; part 0 across, part 1 up and
     * down; a connected signal beyond -1..+1 extrapolates</li>
     * </ul>
     */
    FADE(Synth.PORT_FADE),
    /**
     * Pan: pan position -1..+1. {@code Synth.PORT_PAN}.
     *
     * <ul>
     * <li>{@link Kind#MIX_PAN}: input, signal type 0 signed; pan position -1..+1</li>
     * <li>{@link Kind#MIX_PAN_GAINS}: input, signal type 0 signed; pan position -1..+1</li>
     * </ul>
     */
    PAN(Synth.PORT_PAN),
    /**
     * Select: picks InputB where &gt; 0. {@code Synth.PORT_SELECT}.
     *
     * <ul>
     * <li>{@link Kind#MATH_SELECT}: input, signal type 0 signed; picks InputB where &gt; 0</li>
     * </ul>
     */
    SELECT(Synth.PORT_SELECT),
    /**
     * A0: coefficient of x[n]. {@code Synth.PORT_A0}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_BIQUAD}: variable, signal type 0 signed, default 0 at creation; half the
     * textbook coefficient of x[n] (the filter doubles it: -2..+2 in effect)</li>
     * <li>{@link Kind#FILTER_ONE_POLE}: input, signal type 7 raw, default 0.6 at creation; coefficient of
     * x[n]</li>
     * <li>{@link Kind#FILTER_ONE_POLE_ONE_ZERO}: variable, signal type 7 raw, default 0 at creation;
     * coefficient of x[n]</li>
     * <li>{@link Kind#FILTER_ONE_ZERO}: input, signal type 7 raw, default 0.5 at creation; coefficient of
     * x[n]</li>
     * <li>{@link Kind#FILTER_TWO_POLE}: variable, signal type 7 raw, default 0 at creation; coefficient of
     * x[n]</li>
     * </ul>
     */
    A0(Synth.PORT_A0),
    /**
     * A1: coefficient of x[n-1]. {@code Synth.PORT_A1}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_BIQUAD}: variable, signal type 0 signed, default 0 at creation; half the
     * textbook coefficient of x[n-1]</li>
     * <li>{@link Kind#FILTER_ONE_POLE_ONE_ZERO}: variable, signal type 7 raw, default 0 at creation;
     * coefficient of x[n-1]</li>
     * <li>{@link Kind#FILTER_ONE_ZERO}: input, signal type 7 raw, default 0.5 at creation; coefficient of
     * x[n-1]</li>
     * </ul>
     */
    A1(Synth.PORT_A1),
    /**
     * A2: coefficient of x[n-2]. {@code Synth.PORT_A2}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_BIQUAD}: variable, signal type 0 signed, default 0 at creation; half the
     * textbook coefficient of x[n-2]</li>
     * </ul>
     */
    A2(Synth.PORT_A2),
    /**
     * B1: coefficient of y[n-1], subtracted. {@code Synth.PORT_B1}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_BIQUAD}: variable, signal type 0 signed, default 0 at creation; half the
     * textbook coefficient of y[n-1], subtracted</li>
     * <li>{@link Kind#FILTER_ONE_POLE}: input, signal type 7 raw, default -0.3 at creation; coefficient of
     * y[n-1], subtracted</li>
     * <li>{@link Kind#FILTER_ONE_POLE_ONE_ZERO}: variable, signal type 7 raw, default 0 at creation;
     * coefficient of y[n-1], subtracted</li>
     * <li>{@link Kind#FILTER_TWO_POLE}: variable, signal type 7 raw, default 0 at creation; coefficient of
     * y[n-1], subtracted</li>
     * </ul>
     */
    B1(Synth.PORT_B1),
    /**
     * B2: coefficient of y[n-2], subtracted. {@code Synth.PORT_B2}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_BIQUAD}: variable, signal type 0 signed, default 0 at creation; half the
     * textbook coefficient of y[n-2], subtracted</li>
     * <li>{@link Kind#FILTER_TWO_POLE}: variable, signal type 7 raw, default 0 at creation; coefficient of
     * y[n-2], subtracted</li>
     * </ul>
     */
    B2(Synth.PORT_B2),
    /**
     * Damping: 1/Q. {@code Synth.PORT_DAMPING}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: input, signal type 0 signed, default 0.2 at creation; 1/Q; a
     * set value is clipped to -1..+1, so Q &gt;= 1</li>
     * </ul>
     */
    DAMPING(Synth.PORT_DAMPING),
    /**
     * Lowpass: lowpass output. {@code Synth.PORT_LOWPASS}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: output, signal type 0 signed; lowpass output, kept within
     * -1..+1</li>
     * </ul>
     */
    LOWPASS(Synth.PORT_LOWPASS),
    /**
     * Bandpass: bandpass output. {@code Synth.PORT_BANDPASS}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: output, signal type 0 signed; bandpass output (may leave
     * -1..+1)</li>
     * </ul>
     */
    BANDPASS(Synth.PORT_BANDPASS),
    /**
     * Highpass: highpass output. {@code Synth.PORT_HIGHPASS}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_STATE_VARIABLE}: output, signal type 0 signed; highpass output (may leave
     * -1..+1)</li>
     * </ul>
     */
    HIGHPASS(Synth.PORT_HIGHPASS),
    /**
     * Stiffness: spring constant k. {@code Synth.PORT_STIFFNESS}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_SPRING_MASS}: input, signal type 7 raw; spring constant k</li>
     * </ul>
     */
    STIFFNESS(Synth.PORT_STIFFNESS),
    /**
     * Friction: velocity lost each frame, as a fraction. {@code Synth.PORT_FRICTION}.
     *
     * <ul>
     * <li>{@link Kind#FILTER_SPRING_MASS}: input, signal type 7 raw; velocity lost each frame, as a
     * fraction</li>
     * </ul>
     */
    FRICTION(Synth.PORT_FRICTION),
    /**
     * HalfLife: half-life in seconds. {@code Synth.PORT_HALF_LIFE}.
     *
     * <ul>
     * <li>{@link Kind#LAG_EXPONENTIAL}: variable, signal type 4 half-life, default 0.1 at creation; half-life
     * in seconds</li>
     * <li>{@link Kind#FOLLOWER_PEAK}: variable, signal type 4 half-life, default 0.1 at creation; half-life
     * of the decay in seconds</li>
     * </ul>
     */
    HALF_LIFE(Synth.PORT_HALF_LIFE),
    /**
     * CurrentValue: the current output; the unit writes it back, so setting it makes the output jump. {@code
     * Synth.PORT_CURRENT_VALUE}.
     *
     * <ul>
     * <li>{@link Kind#LAG_EXPONENTIAL}: variable, signal type 7 raw; the current output; the unit writes it
     * back, so setting it makes the output jump</li>
     * <li>{@link Kind#FOLLOWER_PEAK}: variable, signal type 7 raw; the current output; the unit writes it
     * back, so setting it makes the output jump</li>
     * </ul>
     */
    CURRENT_VALUE(Synth.PORT_CURRENT_VALUE),
    /**
     * RampTime: duration of a ramp in seconds. {@code Synth.PORT_RAMP_TIME}.
     *
     * <ul>
     * <li>{@link Kind#LAG_LINEAR}: variable, signal type 5 ramp time; duration of a ramp in seconds</li>
     * </ul>
     */
    RAMP_TIME(Synth.PORT_RAMP_TIME),
    /**
     * Gate: follow while &gt; 0, hold otherwise. {@code Synth.PORT_GATE}.
     *
     * <ul>
     * <li>{@link Kind#GATE_LATCH}: input, signal type 0 signed; follow while &gt; 0, hold otherwise</li>
     * </ul>
     */
    GATE(Synth.PORT_GATE),
    /**
     * SetLevel: upper threshold. {@code Synth.PORT_SET_LEVEL}.
     *
     * <ul>
     * <li>{@link Kind#GATE_SCHMITT}: input, signal type 7 raw; upper threshold</li>
     * </ul>
     */
    SET_LEVEL(Synth.PORT_SET_LEVEL),
    /**
     * ResetLevel: lower threshold. {@code Synth.PORT_RESET_LEVEL}.
     *
     * <ul>
     * <li>{@link Kind#GATE_SCHMITT}: input, signal type 7 raw; lower threshold</li>
     * </ul>
     */
    RESET_LEVEL(Synth.PORT_RESET_LEVEL),
    /**
     * Triggered: 1 for one frame when Output goes high. {@code Synth.PORT_TRIGGERED}.
     *
     * <ul>
     * <li>{@link Kind#GATE_SCHMITT}: output, signal type 0 signed; 1 for one frame when Output goes high</li>
     * </ul>
     */
    TRIGGERED(Synth.PORT_TRIGGERED),
    /**
     * TriggerAccepted: 1 for one frame when a trigger starts an arch. {@code Synth.PORT_TRIGGER_ACCEPTED}.
     *
     * <ul>
     * <li>{@link Kind#ENV_PARABOLIC}: output, signal type 0 signed; 1 for one frame when a trigger starts an
     * arch</li>
     * </ul>
     */
    TRIGGER_ACCEPTED(Synth.PORT_TRIGGER_ACCEPTED),
    /**
     * TriggerIgnored: the raw Input of every frame while an arch runs. {@code Synth.PORT_TRIGGER_IGNORED}.
     *
     * <ul>
     * <li>{@link Kind#ENV_PARABOLIC}: output, signal type 0 signed; the raw Input of every frame while an
     * arch runs</li>
     * </ul>
     */
    TRIGGER_IGNORED(Synth.PORT_TRIGGER_IGNORED),
    /**
     * DataQueue: queued data (Zorv_QueueData). {@code Synth.PORT_DATA_QUEUE}.
     *
     * <ul>
     * <li>{@link Kind#PLAYER_ENVELOPE}: data queue, signal type 7 raw, 1 channel a frame; envelope frames:
     * pairs of doubles (duration in seconds, value); the value is converted by this port's signal type</li>
     * <li>{@link Kind#PLAYER_SAMPLE_MONO}: data queue, signal type 0 signed, 1 channel a frame; mono
     * samples</li>
     * <li>{@link Kind#PLAYER_SAMPLE_STEREO}: data queue, signal type 0 signed, 2 channels a frame; stereo
     * samples</li>
     * <li>{@link Kind#PLAYER_SAMPLE_VAR_RATE}: data queue, signal type 0 signed, 1 channel a frame; mono
     * samples</li>
     * <li>{@link Kind#RECORDER_SAMPLE_MONO}: data queue, signal type 0 signed, 1 channel a frame; mono
     * samples to write into</li>
     * <li>{@link Kind#RECORDER_SAMPLE_STEREO}: data queue, signal type 0 signed, 2 channels a frame; stereo
     * samples to write into</li>
     * </ul>
     */
    DATA_QUEUE(Synth.PORT_DATA_QUEUE),
    /**
     * Rate: playback rate. {@code Synth.PORT_RATE}.
     *
     * <ul>
     * <li>{@link Kind#PLAYER_ENVELOPE}: input, signal type 1 unsigned, default 1 at creation; speed factor: 1
     * normal, 2 twice as fast, 0 freezes</li>
     * <li>{@link Kind#PLAYER_SAMPLE_VAR_RATE}: input, signal type 3 sample rate, default 44100 at creation;
     * sample frames a second, read at 0..2 sample frames an engine frame</li>
     * </ul>
     */
    RATE(Synth.PORT_RATE),
    /**
     * DelayTime: delay in seconds. {@code Synth.PORT_DELAY_TIME}.
     *
     * <ul>
     * <li>{@link Kind#DELAY_VARIABLE}: input, signal type 7 raw; delay in seconds, held within 1..n-1
     * frames</li>
     * </ul>
     */
    DELAY_TIME(Synth.PORT_DELAY_TIME),
    /**
     * BusIn: the sum the connected bus writers add into. {@code Synth.PORT_BUS_IN}.
     *
     * <ul>
     * <li>{@link Kind#BUS_READER}: bus input; the sum the connected bus writers add into</li>
     * </ul>
     */
    BUS_IN(Synth.PORT_BUS_IN),
    /**
     * BusOut: connects to one BusIn. {@code Synth.PORT_BUS_OUT}.
     *
     * <ul>
     * <li>{@link Kind#BUS_WRITER}: bus output; connects to one BusIn</li>
     * </ul>
     */
    BUS_OUT(Synth.PORT_BUS_OUT);

    private final int id;

    Port(int id) {
        this.id = id;
    }

    /**
     * The engine's id of this port.
     *
     * @return the port id the {@link Synth} calls take
     */
    public int id() {
        return id;
    }

    /**
     * The port of a port id.
     *
     * @param id a port id, such as {@link Synth#PORT_FREQUENCY}
     * @return the port with that id
     * @throws IllegalArgumentException when no port has the id
     */
    public static Port of(int id) {
        for (Port port : values()) {
            if (port.id == id) return port;
        }
        throw new IllegalArgumentException(String.format("no port has the id 0x%08x", id));
    }
}
