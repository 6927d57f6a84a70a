package com.quillorn.pelk.demo;

/** An engine call that returned an error code. */
public final class ZorvException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    private final int status;

    public ZorvException(int status, String message) {
        super(message);
        this.status = status;
    }

    /** The error code the engine returned. */
    public int status() {
        return status;
    }
}
