package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * Something the engine holds behind a token: a unit, a circuit, a sample, an
 * envelope or a table. Closing it deletes it from the engine, so a
 * try-with-resources block frees what it made; the engine's own stop frees
 * whatever is left.
 */
public abstract class Thing implements AutoCloseable {
    final Engine engine;
    private final int token;
    private boolean deleted;

    Thing(Engine engine, int token) {
        this.engine = engine;
        this.token = token;
    }

    /**
     * The engine's token for this thing, for calls of {@link Synth}.
     *
     * @return the token, a positive number
     */
    public final int token() {
        return token;
    }

    /** How calls name this thing in the messages of their exceptions. */
    abstract String describe();

    /** The kind of unit this is, or null for other things. */
    Kind kindOrNull() {
        return null;
    }

    /**
     * Deletes the thing from the engine. Its token is invalid afterwards; the
     * engine lets go of the thing once nothing plays it. A second close, or a
     * close after the engine was stopped, does nothing.
     *
     * @throws ZorvException when the engine refuses
     */
    @Override
    public void close() {
        if (deleted) return;
        deleted = true;
        if (!engine.isOpen()) return;
        ZorvException.check(Synth.Delete(token), "Delete(" + describe() + ")", kindOrNull(), null);
    }

    @Override
    public String toString() {
        return describe() + "#" + token;
    }
}
