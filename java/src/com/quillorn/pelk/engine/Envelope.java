package com.quillorn.pelk.engine;

/**
 * Segments of an envelope, each a duration in seconds and the value reached
 * at its end, for an envelope player to play. Made by {@link Engine#envelope}.
 */
public final class Envelope extends Data {
    Envelope(Engine engine, int token, int frames) {
        super(engine, token, frames);
    }

    @Override
    String describe() {
        return "envelope";
    }
}
