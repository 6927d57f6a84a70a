package com.quillorn.pelk.engine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import com.quillorn.pelk.Synth;
import java.lang.reflect.Field;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** Typed handles: names for ids, deletion on close, seconds, beats and notes. */
public class HandlesTest {
    private Engine engine;
    private Unit helper;

    @Before
    public void start() {
        engine = Engine.startNonRealTime(44100.0);
        helper = engine.unit(Kind.WAVE_SINE);
    }

    @After
    public void stop() {
        engine.close();
        assertEquals("allocations left live", 0, engine.leakedAllocations());
    }

    /**
     * The count of things once the engine has let go of the deleted ones: a
     * post and a tick hand them back, the next call frees them.
     */
    private int settledObjectCount() {
        Synth.SetPort(helper.token(), Synth.PORT_FREQUENCY, 0, 100.0);
        engine.render(1);
        Synth.CheckEngineErrors();
        return Synth.getObjectCount() - 1;  // not counting the helper
    }

    @Test
    public void everyKindAndPortOfSynthHasItsName() throws ReflectiveOperationException {
        int units = 0;
        int ports = 0;
        for (Field field : Synth.class.getFields()) {
            if (field.getName().startsWith("UNIT_")) {
                Kind kind = Kind.valueOf(field.getName().substring(5));
                assertEquals(field.getName(), field.getInt(null), kind.typeId());
                assertSame(kind, Kind.of(kind.typeId()));
                units++;
            } else if (field.getName().startsWith("PORT_")) {
                Port port = Port.valueOf(field.getName().substring(5));
                assertEquals(field.getName(), field.getInt(null), port.id());
                assertSame(port, Port.of(port.id()));
                ports++;
            }
        }
        assertEquals(Kind.values().length, units);
        assertEquals(Port.values().length, ports);
        // Every kind is one the engine makes.
        for (Kind kind : Kind.values()) {
            try (Unit unit = engine.unit(kind, kind == Kind.DELAY_FIXED || kind == Kind.DELAY_VARIABLE ? 64 : 0)) {
                assertSame(kind, unit.kind());
            }
        }
        assertEquals(0, settledObjectCount());
    }

    @Test(expected = IllegalArgumentException.class)
    public void anUnknownIdIsNoKind() {
        Kind.of(12345);
    }

    @Test
    public void tryWithResourcesDeletesWhatItMade() {
        int before = settledObjectCount();
        int token;
        try (Unit saw = engine.unit(Kind.WAVE_BAND_SAWTOOTH);
             Sample sample = engine.sample(new short[] {1, 2, 3, 4}, 2);
             Envelope envelope = engine.envelope(0.1, 1.0, 0.2, 0.0)) {
            token = saw.token();
            assertEquals(before + 3, settledObjectCount());
            assertEquals(2, sample.frames());
            assertEquals(2, envelope.frames());
            assertArrayEquals(new short[] {3, 4}, sample.read(1, 1));
        }
        assertEquals(before, settledObjectCount());
        assertEquals("the token is gone", Synth.ERR_INVALID_TOKEN, Synth.StartUnit(token));

        try (Table table = engine.table(0.0, 0.5, -0.5, 1.0); Unit wave = engine.unit(Kind.WAVE_TABLE)) {
            wave.useTable(table);
            assertEquals(4, table.size());
            assertEquals(before + 2, settledObjectCount());
        }
        assertEquals(before, settledObjectCount());

        Unit a = engine.unit(Kind.WAVE_SINE);
        Unit b = engine.unit(Kind.MIX_PAN);
        try (Circuit circuit = engine.circuit(a, b)) {
            circuit.setPriority(2);
            assertEquals(2, circuit.priority());
        }
        a.close();
        b.close();
        a.close();  // a second close does nothing
        assertEquals(before, settledObjectCount());
    }

    @Test
    public void closingTheEngineLeavesHandlesHarmless() {
        Unit unit = engine.unit(Kind.WAVE_SINE);
        engine.close();
        assertFalse(engine.isOpen());
        unit.close();  // the engine's stop deleted it already
        engine = Engine.startNonRealTime(44100.0);
        assertTrue(engine.isOpen());
        assertEquals(0, Synth.getObjectCount());
    }

    @Test
    public void portsTakeValuesInTheirOwnTerms() {
        try (Unit filter = engine.unit(Kind.FILTER_STATE_VARIABLE)) {
            filter.set(Port.FREQUENCY, 1800.0).set(Port.DAMPING, 1.5);
            engine.render(1);
            assertEquals("Hz become the coefficient 2 sin(pi f / r)", 2.0 * Math.sin(Math.PI * 1800.0 / 44100.0),
                         filter.get(Port.FREQUENCY), 1e-7);
            assertEquals("a signed level is clipped", 1.0, filter.get(Port.DAMPING), 0.0);
        }
    }

    @Test
    public void secondsBeatsAndNotes() {
        assertEquals(440.0, Pitch.hz(69), 0.0);
        assertEquals(880.0, Pitch.hz(81), 0.0);
        assertEquals(55.0, Pitch.hz(33), 0.0);
        for (int note = 0; note < 128; note++) {
            assertEquals("note " + note, 440.0 * Math.pow(2.0, (note - 69) / 12.0), Pitch.hz(note),
                         1e-15 * Pitch.hz(note));
        }
        Tempo tempo = new Tempo(120.0);
        assertEquals(1.75, tempo.seconds(3.5), 0.0);
        assertEquals(689, engine.tickAt(1.0));
        assertEquals(345, engine.tickAt(0.5));  // 344.53 ticks, rounded
        assertEquals(1.0, engine.seconds(689), 1.0 / 689);
        assertEquals(689.0625, engine.tickRate(), 0.0);
    }
}
