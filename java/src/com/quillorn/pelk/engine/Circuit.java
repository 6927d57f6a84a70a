package com.quillorn.pelk.engine;

/**
 * Units grouped to compute together, in the order they were given, started
 * and stopped as one. Made by {@link Engine#circuit}.
 */
public final class Circuit extends Startable {
    Circuit(Engine engine, int token) {
        super(engine, token);
    }

    @Override
    String describe() {
        return "circuit";
    }
}
