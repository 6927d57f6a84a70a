package com.quillorn.pelk;

/**
 * Pull-mode rendering: the engine computes a number of ticks in the calling
 * thread and writes their frames into the caller's arrays, for a program that
 * feeds its own audio line, file or host.
 *
 * <p>Only for an engine started with {@link Synth#START_NON_REAL_TIME}. The
 * ticks are computed under the engine's lock, with the commands due at each
 * tick executed first, exactly as {@link Synth#SleepUntilTick} computes them;
 * the frames are the ones the audio callback would hand to a sound card for
 * the same calls. A tick is {@link #FRAMES_PER_TICK} stereo frames, stored
 * interleaved, left first: {@link #SAMPLES_PER_TICK} array elements.
 *
 * <p>Both methods return the number of ticks computed, or an error code:
 * {@link Synth#ERR_NOT_INITIALIZED}, {@link Synth#ERR_NOT_STARTED},
 * {@link Synth#ERR_NOT_SUPPORTED} in real-time mode, and
 * {@link Synth#ERR_OUT_OF_RANGE} for a negative count, a null output with
 * ticks above 0, or an array shorter than the ticks need (then neither array
 * is touched).
 */
public final class Render {
    /** Stereo frames in one tick. */
    public static final int FRAMES_PER_TICK = 64;
    /** Array elements in one tick: two per frame. */
    public static final int SAMPLES_PER_TICK = 2 * FRAMES_PER_TICK;

    static {
        Synth.getVersion();  // the natives live in the library Synth loads
    }

    private Render() {}

    /**
     * Computes ticks into 16-bit frames, as the sound card would get them.
     *
     * @param ticks the number of ticks to compute, 0 or more
     * @param input line input for {@code LineIn} units, {@code ticks * SAMPLES_PER_TICK}
     *     samples or more, or null for silence
     * @param output receives {@code ticks * SAMPLES_PER_TICK} samples
     * @return the ticks computed, or a negative error code
     */
    public static native int RenderTicks(int ticks, short[] input, short[] output);

    /**
     * Computes ticks into single-precision frames: the stereo mix before its
     * conversion to 16 bits, not clipped.
     *
     * @param ticks the number of ticks to compute, 0 or more
     * @param input line input in -1..+1 for {@code LineIn} units, taken as it
     *     is, {@code ticks * SAMPLES_PER_TICK} values or more, or null for silence
     * @param output receives {@code ticks * SAMPLES_PER_TICK} values
     * @return the ticks computed, or a negative error code
     */
    public static native int RenderTicksFloat(int ticks, float[] input, float[] output);
}
