// Written by the tool zorv_unitref from the engine's registry, with docs/units.md
// (cmake --build <build> --target units_reference): edit docs/reference/, not this file.
package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * The kinds of unit the engine can create, by name, each with the type id of
 * {@link Synth} that {@link Engine#unit} passes to the engine, what it computes
 * and its ports: their kind, parts, signal type (how a value set is converted),
 * default and meaning, with the value {@link Unit#get} reads right after
 * creation at 44100 frames a second. A value set on an input is converted by its
 * signal type; a connected signal is taken as it is.
 *
 * <p>These are the tables of the unit reference, {@code units.md} (in the
 * sources {@code docs/units.md}, installed as {@code share/doc/zorv/units.md}),
 * written from the engine's own registry together with this file.
 *
 * <p>Behaviours users meet, measured on the engine:
 * <ul>
 * <li><b>A stopped unit holds its last output.</b> Stopping a unit stops its computation, not its
 * outputs: a unit still running that reads it sees a constant (a <code>WaveSine</code> stopped mid-period
 * left its reader at 0.658989, its own last output 0.658989, a second later). To end in silence, stop the
 * unit where its output is 0, fade it with an envelope first, or stop the reader too.</li>
 * <li><b>Filters do not guard their coefficients.</b> <code>FilterBiquad</code> computes 2 * (A0 x[n] +
 * ... - B2 y[n-2]) with each coefficient clipped to -1..+1 when set, so set half the textbook values; it
 * is stable while |B2| &lt; 0.5 and |B1| &lt; 0.5 + B2 (set values). <code>FilterTwoPole</code> (y = A0 x
 * - B1 y1 - B2 y2) is stable while |B2| &lt; 1 and |B1| &lt; 1 + B2; <code>FilterOnePole</code> and
 * <code>FilterOnePoleOneZero</code> while |B1| &lt; 1. Outside these ranges the output grows until it
 * overflows. A filter or lag whose state becomes infinite or not a number resets that state to 0 after
 * the block, so it recovers as soon as its settings are stable again. A <code>FilterBiquad</code> or
 * <code>FilterStateVariable</code> reset under unstable settings (poles outside the unit circle: for the
 * biquad |2 B2| &gt; 1 or |2 B1| &gt; 1 + 2 B2; for the state-variable filter, in any frame of the block,
 * F D outside 0..2 or F^2 + 2 F D above 4) stays silent, every output 0 and its state at rest, until its
 * settings are stable, and runs from rest from that block on: no bursts of full scale while it is left
 * unstable.</li>
 * <li><b>One voice's fault stays its own.</b> <code>LineOut</code> and <code>BusWriter</code> add a frame
 * that is not finite (infinite or not a number) as 0, so a voice gone wrong is silent instead of
 * silencing every voice on the same mix or bus. A <code>PlayerEnvelope</code> whose progress or level
 * stops being finite (a <code>Rate</code> or a value that is not a number) goes back to rest after the
 * block: level, start and target 0, progress 0 within its segment, which goes on once the rate is a
 * number again; a segment whose duration is not a number is a jump.</li>
 * <li><b>Values that are not a number carry no sign or payload.</b> Which not-a-number a unit outputs
 * (its sign bit and payload) is not part of the output: it may differ between dispatch paths and builds,
 * and <code>Zorv_GetPort</code> may return either sign. Every other value, zeros' signs included, is the
 * same on every path and build. In 16 bits every such frame is 0.</li>
 * <li><b>Subnormal values are zero.</b> Ticks compute with values below the smallest normal float (about
 * 1.2e-38) flushed to zero, and every value entering the engine is flushed by the same rule, keeping its
 * sign: a value set on a port (1e-40 reads back as 0, -1e-40 as -0), an envelope's value or duration, a
 * table's value, a frame given to <code>Zorv_RenderTicksFloat</code>, and the result of a signal type's
 * conversion (a ramp time of 1e35 s is an increment of 0).</li>
 * <li><b>The state-variable filter has a stable range, and Q of at least 1 from a set value.</b> After an
 * impulse it rings on instead of decaying from about 9360 Hz at damping 1, 12580 Hz at 0.5 and 15890 Hz
 * at 0.2 (with F the stored frequency coefficient and D the damping, it is stable while F D &lt; 2 and
 * F^2 + 2 F D &lt; 4). <code>Damping</code> is 1/Q and a set value is clipped to -1..+1, so a set value
 * cannot give Q &lt; 1 (a connected signal can).</li>
 * <li><b>Band-limited square and pulse peak above full scale at high frequencies.</b> Peak of a
 * full-scale <code>WaveBandSquare</code>: 0.951 at 440 Hz, 1.039 at 2 kHz, 1.196 at 5 kHz.
 * <code>WaveBandPulse</code> peaks higher: 1.140 at 2 kHz and 1.334 at 5 kHz with Width 0, 1.263 at 2 kHz
 * with Width 0.5. Leave headroom (Amplitude 0.75 or less) when they play high notes into
 * <code>LineOut</code>.</li>
 * <li><b>Band-limited kinds blend toward the plain waveform at low frequencies.</b> Below r / 512 (86.13
 * Hz) the band-limited sawtooth, and everything built on it, is mixed from the 128-harmonic table and the
 * exact sawtooth in proportion to the frequency: at 43 Hz half of each, at 0 Hz the exact waveform.</li>
 * <li><b>Slow exponential lags stop short of their target.</b> <code>LagExponential</code> keeps its
 * value in single precision between blocks; once a block's progress rounds away, it stays put. Toward 1
 * it came to rest 2.37e-05 below at a half-life of 0.1 s, 0.000237 at 1 s and 0.00237 at 10 s: about
 * 0.00024 of the target per second of half-life. Set <code>CurrentValue</code> to the target to finish
 * exactly.</li>
 * <li><b>Very long envelope segments drift.</b> <code>PlayerEnvelope</code> steps through a segment in
 * single precision; a segment from 0 to 1 lasted 1.0014 times its duration at 10 s, 1.0239 at 60 s and
 * 1.0985 at 300 s. Split segments longer than a minute into shorter ones where their timing matters.</li>
 * <li><b>A queued envelope starts at a block boundary,</b> and a player whose data ends with auto-stop is
 * stopped at the end of the tick in which it ran out.</li>
 * </ul>
 */
public enum Kind {
    /**
     * A sine wave, sin(pi * phase) * Amplitude, from a phase that runs from -1 to +1 once a period.
     *
     * <p>WaveSine, type id 0x01f28b71.
     *
     * <table class="striped">
     * <caption>The ports of WaveSine</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_SINE(Synth.UNIT_WAVE_SINE),
    /**
     * A rising sawtooth, phase * Amplitude, without band limiting (it aliases).
     *
     * <p>WaveSawtooth, type id 0x022199ff.
     *
     * <table class="striped">
     * <caption>The ports of WaveSawtooth</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_SAWTOOTH(Synth.UNIT_WAVE_SAWTOOTH),
    /**
     * A square wave, -Amplitude while the phase is below 0 and +Amplitude from 0 on, without band limiting.
     *
     * <p>WaveSquare, type id 0x0212c509.
     *
     * <table class="striped">
     * <caption>The ports of WaveSquare</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_SQUARE(Synth.UNIT_WAVE_SQUARE),
    /**
     * A triangle wave that starts at 0 and rises (it is created at phase -0.5), without band limiting.
     *
     * <p>WaveTriangle, type id 0x01f1a5c9.
     *
     * <table class="striped">
     * <caption>The ports of WaveTriangle</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>-0.5 at creation</td><td>-0.5</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_TRIANGLE(Synth.UNIT_WAVE_TRIANGLE),
    /**
     * A pulse wave, -Amplitude while the phase is below Width and +Amplitude from there to the end of the
     * period, without band limiting.
     *
     * <p>WavePulse, type id 0x01f061dd.
     *
     * <table class="striped">
     * <caption>The ports of WavePulse</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#WIDTH}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>pulse width as a phase threshold -1..+1 (0 is a square)</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_PULSE(Synth.UNIT_WAVE_PULSE),
    /**
     * One frame of Amplitude each time the phase wraps, 0 in every other frame.
     *
     * <p>WaveImpulse, type id 0x01fdbfd1.
     *
     * <table class="striped">
     * <caption>The ports of WaveImpulse</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz (declared raw, unlike the other oscillators)</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_IMPULSE(Synth.UNIT_WAVE_IMPULSE),
    /**
     * Reads the attached table once a period, interpolating linearly, times Amplitude; without a table it
     * holds its phase and output.
     *
     * <p>WaveTable, type id 0x01bea1cf.
     *
     * <table class="striped">
     * <caption>The ports of WaveTable</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#TABLE}</th><td>table</td><td>1</td><td>-</td>
     * <td>none</td><td>-</td><td>the attached table (Zorv_UseTable)</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_TABLE(Synth.UNIT_WAVE_TABLE),
    /**
     * Maps Input -1..+1 onto the attached table (first value to last), interpolating linearly, times
     * Amplitude; without a table it holds its output.
     *
     * <p>TableLookup, type id 0x0176d52a.
     *
     * <table class="striped">
     * <caption>The ports of TableLookup</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>position in the table: -1 the first value, +1 the last</td></tr>
     * <tr><th scope="row">{@link Port#TABLE}</th><td>table</td><td>1</td><td>-</td>
     * <td>none</td><td>-</td><td>the attached table (Zorv_UseTable)</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    TABLE_LOOKUP(Synth.UNIT_TABLE_LOOKUP),
    /**
     * White noise in -1..+1 times Amplitude, one value of the engine's shared random sequence a frame.
     *
     * <p>NoiseWhite, type id 0x0194a966.
     *
     * <table class="striped">
     * <caption>The ports of NoiseWhite</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    NOISE_WHITE(Synth.UNIT_NOISE_WHITE),
    /**
     * A new random value once a period of Frequency, with straight lines from one value to the next, times
     * Amplitude.
     *
     * <p>NoiseInterpolated, type id 0x017edb10.
     *
     * <table class="striped">
     * <caption>The ports of NoiseInterpolated</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>position 0..1 between the previous and the next random value</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    NOISE_INTERPOLATED(Synth.UNIT_NOISE_INTERPOLATED),
    /**
     * A band-limited rising sawtooth read from the engine's sawtooth wavetables, with the harmonics below
     * half the frame rate.
     *
     * <p>WaveBandSawtooth, type id 0x04c399ff.
     *
     * <table class="striped">
     * <caption>The ports of WaveBandSawtooth</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_BAND_SAWTOOTH(Synth.UNIT_WAVE_BAND_SAWTOOTH),
    /**
     * A band-limited square wave: two band-limited sawtooths half a period apart, subtracted.
     *
     * <p>WaveBandSquare, type id 0x021d4d09.
     *
     * <table class="striped">
     * <caption>The ports of WaveBandSquare</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_BAND_SQUARE(Synth.UNIT_WAVE_BAND_SQUARE),
    /**
     * A band-limited pulse wave: the square's second sawtooth moved by Width, with the offset taken off.
     *
     * <p>WaveBandPulse, type id 0x01f1b2dd.
     *
     * <table class="striped">
     * <caption>The ports of WaveBandPulse</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#WIDTH}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>pulse width as a phase threshold -1..+1 (0 is a square)</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_BAND_PULSE(Synth.UNIT_WAVE_BAND_PULSE),
    /**
     * A band-limited impulse train: the negative first difference of the band-limited sawtooth, half scaled.
     *
     * <p>WaveBandImpulse, type id 0x0251ffd1.
     *
     * <table class="striped">
     * <caption>The ports of WaveBandImpulse</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_BAND_IMPULSE(Synth.UNIT_WAVE_BAND_IMPULSE),
    /**
     * A band-limited triangle read from its own tables of odd harmonics: rounded corners, full peak to about
     * 11 kHz, phase-continuous when the frequency changes.
     *
     * <p>WaveBandTriangle, type id 0x0493a5c9.
     *
     * <table class="striped">
     * <caption>The ports of WaveBandTriangle</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>frequency in Hz</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#PHASE}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the oscillator's phase, -1..+1 over a period; the unit writes it back, so setting it sets the state</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    WAVE_BAND_TRIANGLE(Synth.UNIT_WAVE_BAND_TRIANGLE),
    /**
     * InputA + InputB.
     *
     * <p>MathAdd, type id 0x01b7611d.
     *
     * <table class="striped">
     * <caption>The ports of MathAdd</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_ADD(Synth.UNIT_MATH_ADD),
    /**
     * InputA + InputB, clipped to 0..2.
     *
     * <p>MathAddUnsigned, type id 0x059d9781.
     *
     * <table class="striped">
     * <caption>The ports of MathAddUnsigned</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_ADD_UNSIGNED(Synth.UNIT_MATH_ADD_UNSIGNED),
    /**
     * InputA - InputB.
     *
     * <p>MathSubtract, type id 0x02868559.
     *
     * <table class="striped">
     * <caption>The ports of MathSubtract</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_SUBTRACT(Synth.UNIT_MATH_SUBTRACT),
    /**
     * InputA * InputB.
     *
     * <p>MathMultiply, type id 0x0289dced.
     *
     * <table class="striped">
     * <caption>The ports of MathMultiply</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_MULTIPLY(Synth.UNIT_MATH_MULTIPLY),
    /**
     * InputA * InputB, clipped to 0..2.
     *
     * <p>MathMultiplyUnsigned, type id 0x061b0e69.
     *
     * <table class="striped">
     * <caption>The ports of MathMultiplyUnsigned</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_MULTIPLY_UNSIGNED(Synth.UNIT_MATH_MULTIPLY_UNSIGNED),
    /**
     * InputA * InputB + InputC.
     *
     * <p>MathMultiplyAdd, type id 0x0491eafd.
     *
     * <table class="striped">
     * <caption>The ports of MathMultiplyAdd</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_C}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>addend</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_MULTIPLY_ADD(Synth.UNIT_MATH_MULTIPLY_ADD),
    /**
     * InputA * InputB + InputC, clipped to 0..2.
     *
     * <p>MathMultiplyAddUnsigned, type id 0x05855514.
     *
     * <table class="striped">
     * <caption>The ports of MathMultiplyAddUnsigned</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_C}</th><td>input</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>addend</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>1 unsigned</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_MULTIPLY_ADD_UNSIGNED(Synth.UNIT_MATH_MULTIPLY_ADD_UNSIGNED),
    /**
     * InputA / InputB, with a divisor of 0 (either sign) or not a number replaced by 1e-7.
     *
     * <p>MathDivide, type id 0x01ceadd1.
     *
     * <table class="striped">
     * <caption>The ports of MathDivide</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_DIVIDE(Synth.UNIT_MATH_DIVIDE),
    /**
     * The larger of InputA and InputB (InputB when they are equal).
     *
     * <p>MathMaximum, type id 0x01c11255.
     *
     * <table class="striped">
     * <caption>The ports of MathMaximum</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_MAXIMUM(Synth.UNIT_MATH_MAXIMUM),
    /**
     * The smaller of InputA and InputB (InputB when they are equal).
     *
     * <p>MathMinimum, type id 0x01e11241.
     *
     * <table class="striped">
     * <caption>The ports of MathMinimum</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_MINIMUM(Synth.UNIT_MATH_MINIMUM),
    /**
     * 1 where InputA &gt; InputB, else 0.
     *
     * <p>MathCompare, type id 0x01b7a332.
     *
     * <table class="striped">
     * <caption>The ports of MathCompare</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_COMPARE(Synth.UNIT_MATH_COMPARE),
    /**
     * InputB where Select &gt; 0, else InputA.
     *
     * <p>MathSelect, type id 0x0192e58e.
     *
     * <table class="striped">
     * <caption>The ports of MathSelect</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT_A}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>first operand</td></tr>
     * <tr><th scope="row">{@link Port#INPUT_B}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>second operand</td></tr>
     * <tr><th scope="row">{@link Port#SELECT}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>picks InputB where &gt; 0</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MATH_SELECT(Synth.UNIT_MATH_SELECT),
    /**
     * Crossfades linearly between the two parts of Input: Fade -1 gives part 0, +1 part 1.
     *
     * <p>MixCrossFade, type id 0x0589d9e3.
     *
     * <table class="striped">
     * <caption>The ports of MixCrossFade</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>2</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>part 0 at Fade -1, part 1 at Fade +1</td></tr>
     * <tr><th scope="row">{@link Port#FADE}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>crossfade position -1..+1</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MIX_CROSS_FADE(Synth.UNIT_MIX_CROSS_FADE),
    /**
     * Crossfades between four inputs at the corners of a square, placed by the two parts of Fade.
     *
     * <p>MixCrossFade2D, type id 0x0544c60f.
     *
     * <table class="striped">
     * <caption>The ports of MixCrossFade2D</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>4</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>corners in circular order: part 0 at (Fade0 -1, Fade1 +1), 1 at (+1, +1), 2 at (+1, -1), 3 at (-1, -1)</td></tr>
     * <tr><th scope="row">{@link Port#FADE}</th><td>input</td><td>2</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>part 0 across, part 1 up and down; a connected signal beyond -1..+1 extrapolates</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    MIX_CROSS_FADE_2D(Synth.UNIT_MIX_CROSS_FADE_2D),
    /**
     * Pans Input onto the two parts of Output with a linear law: Pan -1 all left (part 0), 0 half on each, +1
     * all right.
     *
     * <p>MixPan, type id 0x01b2e131.
     *
     * <table class="striped">
     * <caption>The ports of MixPan</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#PAN}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>pan position -1..+1</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>2</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>part 0 left, part 1 right</td></tr>
     * </tbody>
     * </table>
     */
    MIX_PAN(Synth.UNIT_MIX_PAN),
    /**
     * The two linear pan gains of Pan (1 - a and a, a = (Pan + 1) / 2), for panning elsewhere in a patch.
     *
     * <p>MixPanGains, type id 0x05ad5691.
     *
     * <table class="striped">
     * <caption>The ports of MixPanGains</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#PAN}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>pan position -1..+1</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>2</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>part 0 the left gain (1 - a), part 1 the right gain (a)</td></tr>
     * </tbody>
     * </table>
     */
    MIX_PAN_GAINS(Synth.UNIT_MIX_PAN_GAINS),
    /**
     * Outputs the sum of the bus writers connected to its BusIn, times Amplitude, and clears the sum.
     *
     * <p>BusReader, type id 0x01bc7f72.
     *
     * <table class="striped">
     * <caption>The ports of BusReader</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#BUS_IN}</th><td>bus input</td><td>1</td><td>-</td>
     * <td>none</td><td>-</td><td>the sum the connected bus writers add into</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    BUS_READER(Synth.UNIT_BUS_READER),
    /**
     * Adds Input into the bus reader its BusOut is connected to (into nothing while unconnected).
     *
     * <p>BusWriter, type id 0x01e355e2.
     *
     * <table class="striped">
     * <caption>The ports of BusWriter</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#BUS_OUT}</th><td>bus output</td><td>1</td><td>-</td>
     * <td>none</td><td>-</td><td>connects to one BusIn</td></tr>
     * </tbody>
     * </table>
     */
    BUS_WRITER(Synth.UNIT_BUS_WRITER),
    /**
     * The sound card's stereo input (silence without an input stream).
     *
     * <p>LineIn, type id 0x01e35914.
     *
     * <table class="striped">
     * <caption>The ports of LineIn</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>2</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>part 0 left, part 1 right</td></tr>
     * </tbody>
     * </table>
     */
    LINE_IN(Synth.UNIT_LINE_IN),
    /**
     * Adds its two Input parts into the stereo mix that goes to the sound card.
     *
     * <p>LineOut, type id 0x020259fc.
     *
     * <table class="striped">
     * <caption>The ports of LineOut</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>2</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>part 0 left, part 1 right; not clipped until the 16-bit conversion</td></tr>
     * </tbody>
     * </table>
     */
    LINE_OUT(Synth.UNIT_LINE_OUT),
    /**
     * A biquad, y = 2 * (A0 x[n] + A1 x[n-1] + A2 x[n-2] - B1 y[n-1] - B2 y[n-2]): set half of each textbook
     * coefficient.
     *
     * <p>FilterBiquad, type id 0x023e76e2.
     *
     * <table class="striped">
     * <caption>The ports of FilterBiquad</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#A0}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>0 at creation</td><td>0</td><td>half the textbook coefficient of x[n] (the filter doubles it: -2..+2 in effect)</td></tr>
     * <tr><th scope="row">{@link Port#A1}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>0 at creation</td><td>0</td><td>half the textbook coefficient of x[n-1]</td></tr>
     * <tr><th scope="row">{@link Port#A2}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>0 at creation</td><td>0</td><td>half the textbook coefficient of x[n-2]</td></tr>
     * <tr><th scope="row">{@link Port#B1}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>0 at creation</td><td>0</td><td>half the textbook coefficient of y[n-1], subtracted</td></tr>
     * <tr><th scope="row">{@link Port#B2}</th><td>variable</td><td>1</td><td>0 signed</td>
     * <td>0 at creation</td><td>0</td><td>half the textbook coefficient of y[n-2], subtracted</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_BIQUAD(Synth.UNIT_FILTER_BIQUAD),
    /**
     * A one-pole filter, y = A0 x[n] - B1 y[n-1], with coefficients that may change every frame.
     *
     * <p>FilterOnePole, type id 0x01be3660.
     *
     * <table class="striped">
     * <caption>The ports of FilterOnePole</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#A0}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.6 at creation</td><td>0.6</td><td>coefficient of x[n]</td></tr>
     * <tr><th scope="row">{@link Port#B1}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>-0.3 at creation</td><td>-0.3</td><td>coefficient of y[n-1], subtracted</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_ONE_POLE(Synth.UNIT_FILTER_ONE_POLE),
    /**
     * A one-pole one-zero filter, y = A0 x[n] + A1 x[n-1] - B1 y[n-1].
     *
     * <p>FilterOnePoleOneZero, type id 0x023e5660.
     *
     * <table class="striped">
     * <caption>The ports of FilterOnePoleOneZero</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#A0}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>0 at creation</td><td>0</td><td>coefficient of x[n]</td></tr>
     * <tr><th scope="row">{@link Port#A1}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>0 at creation</td><td>0</td><td>coefficient of x[n-1]</td></tr>
     * <tr><th scope="row">{@link Port#B1}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>0 at creation</td><td>0</td><td>coefficient of y[n-1], subtracted</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_ONE_POLE_ONE_ZERO(Synth.UNIT_FILTER_ONE_POLE_ONE_ZERO),
    /**
     * A one-zero filter, y = A0 x[n] + A1 x[n-1], with coefficients that may change every frame.
     *
     * <p>FilterOneZero, type id 0x01be5e60.
     *
     * <table class="striped">
     * <caption>The ports of FilterOneZero</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#A0}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.5 at creation</td><td>0.5</td><td>coefficient of x[n]</td></tr>
     * <tr><th scope="row">{@link Port#A1}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.5 at creation</td><td>0.5</td><td>coefficient of x[n-1]</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_ONE_ZERO(Synth.UNIT_FILTER_ONE_ZERO),
    /**
     * A two-pole filter, y = A0 x[n] - B1 y[n-1] - B2 y[n-2].
     *
     * <p>FilterTwoPole, type id 0x01be36e2.
     *
     * <table class="striped">
     * <caption>The ports of FilterTwoPole</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#A0}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>0 at creation</td><td>0</td><td>coefficient of x[n]</td></tr>
     * <tr><th scope="row">{@link Port#B1}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>0 at creation</td><td>0</td><td>coefficient of y[n-1], subtracted</td></tr>
     * <tr><th scope="row">{@link Port#B2}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>0 at creation</td><td>0</td><td>coefficient of y[n-2], subtracted</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_TWO_POLE(Synth.UNIT_FILTER_TWO_POLE),
    /**
     * A state-variable filter with lowpass, bandpass and highpass outputs, tuned by Frequency and Damping
     * (the inverse of the resonance Q).
     *
     * <p>FilterStateVariable, type id 0x06117edc.
     *
     * <table class="striped">
     * <caption>The ports of FilterStateVariable</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>6 filter frequency</td>
     * <td>440 at creation</td><td>0.0626791</td><td>cutoff or centre in Hz when set; a connected signal is taken as the coefficient 2 sin(pi f / r) itself</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#DAMPING}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>0.2 at creation</td><td>0.2</td><td>1/Q; a set value is clipped to -1..+1, so Q &gt;= 1</td></tr>
     * <tr><th scope="row">{@link Port#LOWPASS}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>lowpass output, kept within -1..+1</td></tr>
     * <tr><th scope="row">{@link Port#BANDPASS}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>bandpass output (may leave -1..+1)</td></tr>
     * <tr><th scope="row">{@link Port#HIGHPASS}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>highpass output (may leave -1..+1)</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>Amplitude * Lowpass</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_STATE_VARIABLE(Synth.UNIT_FILTER_STATE_VARIABLE),
    /**
     * A mass on a damped spring driven by Input as a force; it rings at about sqrt(Stiffness) radians a
     * frame.
     *
     * <p>FilterSpringMass, type id 0x02067147.
     *
     * <table class="striped">
     * <caption>The ports of FilterSpringMass</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#STIFFNESS}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>spring constant k</td></tr>
     * <tr><th scope="row">{@link Port#FRICTION}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>velocity lost each frame, as a fraction</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>present but not used: the output is the position alone</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>position of the mass</td></tr>
     * </tbody>
     * </table>
     */
    FILTER_SPRING_MASS(Synth.UNIT_FILTER_SPRING_MASS),
    /**
     * Approaches Input exponentially, halving the distance every HalfLife seconds.
     *
     * <p>LagExponential, type id 0x05829f02.
     *
     * <table class="striped">
     * <caption>The ports of LagExponential</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#HALF_LIFE}</th><td>variable</td><td>1</td><td>4 half-life</td>
     * <td>0.1 at creation</td><td>0.000157164</td><td>half-life in seconds</td></tr>
     * <tr><th scope="row">{@link Port#CURRENT_VALUE}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>the current output; the unit writes it back, so setting it makes the output jump</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    LAG_EXPONENTIAL(Synth.UNIT_LAG_EXPONENTIAL),
    /**
     * Ramps in a straight line to each new value of its Input variable in RampTime seconds.
     *
     * <p>LagLinear, type id 0x01f25aee.
     *
     * <table class="striped">
     * <caption>The ports of LagLinear</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#RAMP_TIME}</th><td>variable</td><td>1</td><td>5 ramp time</td>
     * <td>none</td><td>0</td><td>duration of a ramp in seconds</td></tr>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>the target (a variable, read once a block); setting the same value again does not restart the ramp</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    LAG_LINEAR(Synth.UNIT_LAG_LINEAR),
    /**
     * Follows the peak magnitude of Input: jumps up to every larger |Input| and decays exponentially with
     * HalfLife.
     *
     * <p>FollowerPeak, type id 0x05f2d79e.
     *
     * <table class="striped">
     * <caption>The ports of FollowerPeak</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#HALF_LIFE}</th><td>variable</td><td>1</td><td>4 half-life</td>
     * <td>0.1 at creation</td><td>0.000157164</td><td>half-life of the decay in seconds</td></tr>
     * <tr><th scope="row">{@link Port#CURRENT_VALUE}</th><td>variable</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>the current output; the unit writes it back, so setting it makes the output jump</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    FOLLOWER_PEAK(Synth.UNIT_FOLLOWER_PEAK),
    /**
     * Follows Input while Gate &gt; 0 and holds the last value taken while it is not.
     *
     * <p>GateLatch, type id 0x01687906.
     *
     * <table class="striped">
     * <caption>The ports of GateLatch</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#GATE}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>follow while &gt; 0, hold otherwise</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    GATE_LATCH(Synth.UNIT_GATE_LATCH),
    /**
     * A trigger with hysteresis: Output goes to 1 when Input rises above SetLevel (with a one-frame pulse on
     * Triggered) and back to 0 at or below ResetLevel.
     *
     * <p>GateSchmitt, type id 0x05a5ef32.
     *
     * <table class="striped">
     * <caption>The ports of GateSchmitt</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#SET_LEVEL}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>upper threshold</td></tr>
     * <tr><th scope="row">{@link Port#RESET_LEVEL}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>lower threshold</td></tr>
     * <tr><th scope="row">{@link Port#TRIGGERED}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>1 for one frame when Output goes high</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>0 at every start</td><td>0</td><td>0 or 1; also the trigger's state, cleared at every start</td></tr>
     * </tbody>
     * </table>
     */
    GATE_SCHMITT(Synth.UNIT_GATE_SCHMITT),
    /**
     * A parabolic arch of height Amplitude lasting half a period of Frequency, started by each Input &gt; 0
     * that arrives while no arch runs.
     *
     * <p>EnvParabolic, type id 0x0583ae2b.
     *
     * <table class="striped">
     * <caption>The ports of EnvParabolic</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * <tr><th scope="row">{@link Port#TRIGGER_ACCEPTED}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>1 for one frame when a trigger starts an arch</td></tr>
     * <tr><th scope="row">{@link Port#TRIGGER_IGNORED}</th><td>output</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>the raw Input of every frame while an arch runs</td></tr>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>trigger: a frame &gt; 0 starts an arch when none runs</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>height of the arch</td></tr>
     * <tr><th scope="row">{@link Port#FREQUENCY}</th><td>input</td><td>1</td><td>2 frequency</td>
     * <td>440 at creation</td><td>440</td><td>the arch lasts half a period of this frequency in Hz</td></tr>
     * </tbody>
     * </table>
     */
    ENV_PARABOLIC(Synth.UNIT_ENV_PARABOLIC),
    /**
     * Plays queued envelope frames (duration in seconds, value) as straight segments from the level reached
     * so far, times Amplitude.
     *
     * <p>PlayerEnvelope, type id 0x057bbdb7.
     *
     * <table class="striped">
     * <caption>The ports of PlayerEnvelope</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#DATA_QUEUE}</th><td>data queue</td><td>1</td><td>7 raw</td>
     * <td>1 channel a frame</td><td>-</td><td>envelope frames: pairs of doubles (duration in seconds, value); the value is converted by this port's signal type</td></tr>
     * <tr><th scope="row">{@link Port#RATE}</th><td>input</td><td>1</td><td>1 unsigned</td>
     * <td>1 at creation</td><td>1</td><td>speed factor: 1 normal, 2 twice as fast, 0 freezes</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    PLAYER_ENVELOPE(Synth.UNIT_PLAYER_ENVELOPE),
    /**
     * Plays a queued mono sample, one sample frame an engine frame, times Amplitude.
     *
     * <p>PlayerSampleMono, type id 0x042426d3.
     *
     * <table class="striped">
     * <caption>The ports of PlayerSampleMono</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#DATA_QUEUE}</th><td>data queue</td><td>1</td><td>0 signed</td>
     * <td>1 channel a frame</td><td>-</td><td>mono samples</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    PLAYER_SAMPLE_MONO(Synth.UNIT_PLAYER_SAMPLE_MONO),
    /**
     * Plays a queued stereo sample onto the two parts of Output, one sample frame an engine frame, times
     * Amplitude.
     *
     * <p>PlayerSampleStereo, type id 0x042426d7.
     *
     * <table class="striped">
     * <caption>The ports of PlayerSampleStereo</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#DATA_QUEUE}</th><td>data queue</td><td>1</td><td>0 signed</td>
     * <td>2 channels a frame</td><td>-</td><td>stereo samples</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>2</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>part 0 left, part 1 right</td></tr>
     * </tbody>
     * </table>
     */
    PLAYER_SAMPLE_STEREO(Synth.UNIT_PLAYER_SAMPLE_STEREO),
    /**
     * Plays a queued mono sample at Rate sample frames a second, interpolating linearly, times Amplitude.
     *
     * <p>PlayerSampleVarRate, type id 0x04a426d3.
     *
     * <table class="striped">
     * <caption>The ports of PlayerSampleVarRate</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#DATA_QUEUE}</th><td>data queue</td><td>1</td><td>0 signed</td>
     * <td>1 channel a frame</td><td>-</td><td>mono samples</td></tr>
     * <tr><th scope="row">{@link Port#RATE}</th><td>input</td><td>1</td><td>3 sample rate</td>
     * <td>44100 at creation</td><td>44100</td><td>sample frames a second, read at 0..2 sample frames an engine frame</td></tr>
     * <tr><th scope="row">{@link Port#AMPLITUDE}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>0.999969 at creation</td><td>0.999969</td><td>scale of the output</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    PLAYER_SAMPLE_VAR_RATE(Synth.UNIT_PLAYER_SAMPLE_VAR_RATE),
    /**
     * Records Input as 16-bit frames into the sample queued on its DataQueue.
     *
     * <p>RecorderSampleMono, type id 0x03a5f221.
     *
     * <table class="striped">
     * <caption>The ports of RecorderSampleMono</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#DATA_QUEUE}</th><td>data queue</td><td>1</td><td>0 signed</td>
     * <td>1 channel a frame</td><td>-</td><td>mono samples to write into</td></tr>
     * </tbody>
     * </table>
     */
    RECORDER_SAMPLE_MONO(Synth.UNIT_RECORDER_SAMPLE_MONO),
    /**
     * Records the two parts of Input as 16-bit stereo frames into the sample queued on its DataQueue.
     *
     * <p>RecorderSampleStereo, type id 0x03a5f241.
     *
     * <table class="striped">
     * <caption>The ports of RecorderSampleStereo</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>2</td><td>0 signed</td>
     * <td>none</td><td>0</td><td>part 0 left, part 1 right</td></tr>
     * <tr><th scope="row">{@link Port#DATA_QUEUE}</th><td>data queue</td><td>1</td><td>0 signed</td>
     * <td>2 channels a frame</td><td>-</td><td>stereo samples to write into</td></tr>
     * </tbody>
     * </table>
     */
    RECORDER_SAMPLE_STEREO(Synth.UNIT_RECORDER_SAMPLE_STEREO),
    /**
     * Delays Input by exactly n frames, n being the third argument of Zorv_CreateUnit.
     *
     * <p>DelayFixed, type id 0x0141b8de. Its creation argument is the length of the delay line in frames, 1
     * or more.
     *
     * <table class="striped">
     * <caption>The ports of DelayFixed</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
    DELAY_FIXED(Synth.UNIT_DELAY_FIXED),
    /**
     * Delays Input by DelayTime seconds (1 to n - 1 frames, n the third argument of Zorv_CreateUnit),
     * interpolating linearly between frames.
     *
     * <p>DelayVariable, type id 0x053e880c. Its creation argument is the length of the delay line in frames,
     * 1 or more.
     *
     * <table class="striped">
     * <caption>The ports of DelayVariable</caption>
     * <thead><tr><th scope="col">Port</th><th scope="col">Kind</th><th scope="col">Parts</th><th scope="col">Signal type</th>
     * <th scope="col">Default</th><th scope="col">Reads after creation</th><th scope="col">Meaning</th></tr></thead>
     * <tbody>
     * <tr><th scope="row">{@link Port#INPUT}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main input</td></tr>
     * <tr><th scope="row">{@link Port#DELAY_TIME}</th><td>input</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>delay in seconds, held within 1..n-1 frames</td></tr>
     * <tr><th scope="row">{@link Port#OUTPUT}</th><td>output</td><td>1</td><td>7 raw</td>
     * <td>none</td><td>0</td><td>main output</td></tr>
     * </tbody>
     * </table>
     */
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
