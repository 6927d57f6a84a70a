package com.quillorn.pelk.engine;

/**
 * Values in -1..+1 for a wave-table oscillator or a table lookup to read,
 * attached to a unit with {@link Unit#useTable}. Made by {@link Engine#table}.
 */
public final class Table extends Thing {
    private final int size;

    Table(Engine engine, int token, int size) {
        super(engine, token);
        this.size = size;
    }

    /**
     * The number of values.
     *
     * @return the values the table was made with
     */
    public int size() {
        return size;
    }

    @Override
    String describe() {
        return "table";
    }
}
