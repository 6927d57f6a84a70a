package com.quillorn.pelk.demo;

import com.quillorn.pelk.Synth;
import java.nio.charset.StandardCharsets;

/**
 * A little convenience over {@link Synth} for programs that would rather see
 * an exception than test every status: {@link #check} passes a success
 * through and turns an error code into a {@link ZorvException} that carries
 * the engine's text for it.
 */
public final class Engine {
    /** Room for the longest status text. */
    private static final int TEXT_CAPACITY = 128;

    private Engine() {}

    /** The engine's text for a status code. */
    public static String text(int code) {
        byte[] buffer = new byte[TEXT_CAPACITY];
        int length = Synth.ErrorCodeToText(code, buffer, buffer.length);
        return new String(buffer, 0, Math.max(length, 0), StandardCharsets.US_ASCII);
    }

    /** Returns status when it is not an error; else throws, naming what failed. */
    public static int check(int status, String what) {
        if (status < 0) {
            throw new ZorvException(status, what + " failed: " + status + " " + text(status));
        }
        return status;
    }
}
