package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;
import java.nio.charset.StandardCharsets;

/**
 * An engine call that returned an error code, with what was called: the
 * engine's call, the kind of the unit it was made on and the port it named,
 * where there were such.
 *
 * <p>The message reads, for example, {@code SetPort(WAVE_SINE.FREQUENCY[0])
 * failed: -87 Named thing not found.} Where the code means that the real-time
 * audio stream stopped, the message goes on to say what happened and what to
 * do about it (see {@link #advice}).
 */
public final class ZorvException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    /** Room for the longest status text. */
    private static final int TEXT_CAPACITY = 128;

    /** The error code. */
    private final int code;
    /** What was called. */
    private final String call;
    /** The kind of the unit called, or null. */
    private final Kind kind;
    /** The port named, or null. */
    private final Port port;

    /**
     * An exception for an error code.
     *
     * @param code the negative status the engine returned
     * @param call what was called, the engine call and its subject, such as
     *     {@code "SetPort(WAVE_SINE.FREQUENCY[0])"}
     * @param kind the kind of the unit the call was made on, or null
     * @param port the port the call named, or null
     */
    public ZorvException(int code, String call, Kind kind, Port port) {
        this(code, call, kind, port, null);
    }

    /**
     * An exception for an error code, with advice on what to do about it.
     *
     * @param code the negative status the engine returned
     * @param call what was called
     * @param kind the kind of the unit the call was made on, or null
     * @param port the port the call named, or null
     * @param advice a sentence added to the message, such as what to start, or null
     */
    public ZorvException(int code, String call, Kind kind, Port port, String advice) {
        super(call + " failed: " + code + " " + text(code) + (advice == null ? "" : " " + advice) + advice(code));
        this.code = code;
        this.call = call;
        this.kind = kind;
        this.port = port;
    }

    /**
     * The engine's text of a status code.
     *
     * @param code a status code
     * @return its text, such as {@code "Invalid token."}
     */
    public static String text(int code) {
        byte[] buffer = new byte[TEXT_CAPACITY];
        int length = Synth.ErrorCodeToText(code, buffer, buffer.length);
        return new String(buffer, 0, Math.max(length, 0), StandardCharsets.US_ASCII);
    }

    /**
     * What a program meets behind a code, and what it can do, for the codes
     * through which the engine reports that its real-time audio stream
     * stopped; empty for every other code.
     *
     * @param code a status code
     * @return the advice, starting with a blank, or an empty string
     */
    public static String advice(int code) {
        switch (code) {
            case Synth.ERR_STREAM_STOPPED:
                return " The audio stream computed nothing for a second or more: its audio server (or device)"
                     + " went away or is frozen. A stream that resumes goes on where it stopped; otherwise close"
                     + " the engine and start it again once the audio server runs.";
            case Synth.ERR_HOST_MUTEX:
                return " (In real time: the queue of commands was full and the audio stream computed no tick"
                     + " for a second or more, so nothing was posted; see Synth.ERR_STREAM_STOPPED. Otherwise"
                     + " the calling thread was already inside the engine.)";
            default:
                return "";
        }
    }

    /**
     * Passes a status through unless it is an error code.
     *
     * @param status what an engine call returned
     * @param call what was called, for the message
     * @param kind the kind of the unit the call was made on, or null
     * @param port the port the call named, or null
     * @return status, when it is 0 or more
     * @throws ZorvException when status is negative
     */
    public static int check(int status, String call, Kind kind, Port port) {
        if (status < 0) throw new ZorvException(status, call, kind, port);
        return status;
    }

    /**
     * Passes a status through unless it is an error code, for calls that name
     * no unit and no port.
     *
     * @param status what an engine call returned
     * @param call what was called, for the message
     * @return status, when it is 0 or more
     * @throws ZorvException when status is negative
     */
    public static int check(int status, String call) {
        return check(status, call, null, null);
    }

    /**
     * The error code the engine returned.
     *
     * @return a negative status, one of the {@code ERR_} constants of {@link Synth}
     */
    public int code() {
        return code;
    }

    /**
     * The engine's text for the code.
     *
     * @return the text, such as {@code "Invalid token."}
     */
    public String engineText() {
        return text(code);
    }

    /**
     * What was called.
     *
     * @return the engine call and its subject, such as {@code "ConnectUnits(WAVE_SINE.OUTPUT[0] to MIX_PAN.PAN[0])"}
     */
    public String call() {
        return call;
    }

    /**
     * The kind of the unit the call was made on.
     *
     * @return the kind, or null when the call was made on no unit (or on a circuit)
     */
    public Kind kind() {
        return kind;
    }

    /**
     * The port the call named.
     *
     * @return the port, or null when the call named none
     */
    public Port port() {
        return port;
    }
}
