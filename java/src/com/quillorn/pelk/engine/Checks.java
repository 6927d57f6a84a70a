package com.quillorn.pelk.engine;

/**
 * The checks of values where a program gives them: each refusal is an
 * {@link IllegalArgumentException} whose message names the call, the value
 * and the range it must be in. The engine itself takes such values quietly
 * (a NaN frequency sounds as silence), so they are caught here.
 */
final class Checks {
    private Checks() {}

    static IllegalArgumentException refused(String call, String what, double value, String range) {
        return new IllegalArgumentException(call + ": " + what + " " + text(value) + " is outside " + range);
    }

    /** A double as a program would write it: 2.0, NaN, -Infinity. */
    static String text(double value) {
        return Double.toString(value);
    }

    static double finite(String call, String what, double value) {
        if (!Double.isFinite(value)) {
            throw new IllegalArgumentException(call + ": " + what + " " + text(value) + " is not a finite number");
        }
        return value;
    }

    static double atLeastZero(String call, String what, double value) {
        if (!(value >= 0.0) || value == Double.POSITIVE_INFINITY) {
            throw new IllegalArgumentException(call + ": " + what + " " + text(value)
                                               + " is not a finite number of 0 or more");
        }
        return value;
    }

    static double within(String call, String what, double value, double low, double high) {
        if (!(value >= low && value <= high)) {
            throw refused(call, what, value, text(low) + ".." + text(high));
        }
        return value;
    }

    static int note(String call, String what, int value) {
        if (value < 0 || value > 127) {
            throw new IllegalArgumentException(call + ": " + what + " " + value + " is outside 0..127");
        }
        return value;
    }

    static int tick(String call, int tick) {
        if (tick < 0) throw new IllegalArgumentException(call + ": tick " + tick + " is outside 0.." + Integer.MAX_VALUE);
        return tick;
    }
}
