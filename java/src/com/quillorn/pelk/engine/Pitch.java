package com.quillorn.pelk.engine;

/**
 * Note numbers of the equal-tempered scale: 69 is the A above middle C at
 * 440 Hz, 60 is middle C, one step is a semitone.
 */
public final class Pitch {
    /** The frequency ratios of the 12 semitones of an octave, 2^(k/12), each the double nearest to it. */
    private static final double[] SEMITONES = {
        1.0, 1.0594630943592953, 1.122462048309373, 1.189207115002721,
        1.2599210498948732, 1.3348398541700344, 1.4142135623730951, 1.4983070768766815,
        1.5874010519681996, 1.681792830507429, 1.7817974362806785, 1.887748625363387,
    };

    private Pitch() {}

    /**
     * The frequency of a note, computed the same way everywhere (a table
     * ratio times 440, scaled by a power of two), so that a program in C
     * doing the same gets the same bits.
     *
     * @param note a note number 0..127 (MIDI's range: 8.18 Hz to 12544 Hz), 69 for 440 Hz
     * @return the frequency in Hz
     * @throws IllegalArgumentException for a note outside 0..127
     */
    public static double hz(int note) {
        Checks.note("Pitch.hz", "note", note);
        int fromA = note - 69;
        return Math.scalb(440.0 * SEMITONES[Math.floorMod(fromA, 12)], Math.floorDiv(fromA, 12));
    }
}
