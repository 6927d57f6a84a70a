package com.quillorn.pelk.engine;

/**
 * Frames a unit can play or record through its data queue port: a sample or
 * an envelope (see {@link Unit#queueAt}).
 */
public abstract class Data extends Thing {
    private final int frames;

    Data(Engine engine, int token, int frames) {
        super(engine, token);
        this.frames = frames;
    }

    /**
     * The number of frames.
     *
     * @return the frames the data was made with
     */
    public final int frames() {
        return frames;
    }
}
