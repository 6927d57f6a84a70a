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

    /**
     * Names the engine's client on a JACK server, as its ports are listed
     * ({@code name:out_0} and {@code name:out_1}): {@code "zorv"} until a
     * program names it, usually after itself. The server renames a client whose name another client
     * holds already. The name is asked for when a real-time start
     * opens the audio library, so it is set before {@link Synth#Start}.
     * No engine needed. Any thread.
     *
     * @param name the name, or null for {@code "zorv"}
     * @return 0, or {@link Synth#ERR_OUT_OF_RANGE} for an empty name, one of
     *     64 bytes or more in UTF-8, or one with a {@code ':'}
     */
    public static native int SetClientName(String name);
}
