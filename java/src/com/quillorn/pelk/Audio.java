package com.quillorn.pelk;

/**
 * What the machine offers for real-time output, asked without opening a
 * stream: a program can then say in its own words that there is no sound
 * card, instead of letting a start fail.
 */
public final class Audio {
    static {
        Synth.getVersion();  // the natives live in the library Synth loads
    }

    private Audio() {}

    /**
     * Tells whether a real-time start with these flags would find the default
     * devices it needs, on the host API it would use (the one the environment
     * variable {@code ZORV_HOST_API} names, a running JACK server's, or the
     * audio library's default). Prints nothing. Any thread.
     *
     * @param flags the start flags the program would pass to {@link Synth#Start}
     * @return 1 when the devices are there, 0 when not, 1 for
     *     {@link Synth#START_NON_REAL_TIME}, or {@link Synth#ERR_NOT_INITIALIZED}
     *     before {@link Synth#Initialize}
     */
    public static native int HasAudioDevices(int flags);
}
