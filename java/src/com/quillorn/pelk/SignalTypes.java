package com.quillorn.pelk;

/**
 * The signal types of ports: how a value set on a port is converted before the
 * engine stores it, and so what {@link Synth#GetPort} reads back. They are the
 * numbers {@link Synth#SetPortSignalType} takes and
 * {@link Synth#GetPortSignalType} returns; a part's type may change only within
 * its family (signed: SIGNED, FREQUENCY, FILTER_FREQUENCY, RAW; unsigned:
 * UNSIGNED, SAMPLE_RATE, HALF_LIFE, RAMP_TIME). r is the frame rate. The
 * table of every port's type is in docs/units.md.
 */
public final class SignalTypes {
    private SignalTypes() {}

    /** A level, clipped to -1..+1 when set. */
    public static final int SIGNED = 0;
    /** A level, clipped to 0..2 when set. */
    public static final int UNSIGNED = 1;
    /** A frequency in Hz, stored as set. */
    public static final int FREQUENCY = 2;
    /** Frames a second, stored as set. */
    public static final int SAMPLE_RATE = 3;
    /** A half-life t in seconds, stored as the per-frame coefficient 1 - 0.5^(1/(t r)). */
    public static final int HALF_LIFE = 4;
    /** A ramp time t in seconds, stored as the per-frame increment 1/(t r). */
    public static final int RAMP_TIME = 5;
    /** A frequency f in Hz, stored as the filter coefficient 2 sin(pi f / r). */
    public static final int FILTER_FREQUENCY = 6;
    /** Any value, stored as set. */
    public static final int RAW = 7;
}
