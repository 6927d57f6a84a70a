package com.quillorn.pelk.engine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.fail;

import com.quillorn.pelk.Synth;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** A refused call names the engine's code and text, the call, the kind and the port. */
public class ExceptionsTest {
    private Engine engine;

    @Before
    public void start() {
        engine = Engine.startNonRealTime(44100.0);
    }

    @After
    public void stop() {
        engine.close();
        assertEquals("allocations left live", 0, engine.leakedAllocations());
    }

    private static ZorvException thrown(Runnable call) {
        try {
            call.run();
        } catch (ZorvException e) {
            return e;
        }
        throw new AssertionError("no exception");
    }

    @Test
    public void aRefusedCallNamesWhatWasCalled() {
        Unit sine = engine.unit(Kind.WAVE_SINE);
        Unit pan = engine.unit(Kind.MIX_PAN);
        ZorvException e = thrown(() -> sine.set(Port.DAMPING, 0.5));
        assertEquals(Synth.ERR_NOT_FOUND, e.code());
        assertEquals("Named thing not found.", e.engineText());
        assertEquals("SetPort(WAVE_SINE.DAMPING[0])", e.call());
        assertSame(Kind.WAVE_SINE, e.kind());
        assertSame(Port.DAMPING, e.port());
        assertEquals("SetPort(WAVE_SINE.DAMPING[0]) failed: -87 Named thing not found.", e.getMessage());

        e = thrown(() -> pan.get(Port.OUTPUT, 2));
        assertEquals(Synth.ERR_INVALID_PARTNUM, e.code());
        assertEquals("GetPort(MIX_PAN.OUTPUT[2])", e.call());
        assertSame(Port.OUTPUT, e.port());

        e = thrown(() -> sine.connect(Port.OUTPUT, 0, pan, Port.OUTPUT, 0));
        assertEquals(Synth.ERR_INVALID_PORT_TYPE, e.code());
        assertEquals("ConnectUnits(WAVE_SINE.OUTPUT[0] to MIX_PAN.OUTPUT[0])", e.call());
        assertSame(Kind.WAVE_SINE, e.kind());

        e = thrown(() -> engine.unit(Kind.DELAY_FIXED, 0));
        assertEquals(Synth.ERR_OUT_OF_RANGE, e.code());
        assertEquals("CreateUnit(DELAY_FIXED)", e.call());
        assertSame(Kind.DELAY_FIXED, e.kind());
        assertNull(e.port());

        e = thrown(() -> engine.sample(-1, 2));
        assertEquals("CreateSample", e.call());
        assertNull(e.kind());
    }

    @Test
    public void checkPassesSuccessesThroughAndTextsAreTheEngines() {
        assertEquals(7, ZorvException.check(7, "a count"));
        assertEquals(0, ZorvException.check(0, "nothing"));
        assertEquals("Invalid token.", ZorvException.text(Synth.ERR_INVALID_TOKEN));
        assertEquals("Internal error #1. Please notify the Zorv project maintainers.",
                     ZorvException.text(Synth.ERR_INTERNAL));
        ZorvException e = thrown(() -> ZorvException.check(Synth.Delete(0x12345), "Delete"));
        assertEquals("Delete failed: -98 Invalid token.", e.getMessage());
    }

    /** A value no call can mean, and the message it is refused with: the call, the value, the range. */
    private void refuses(String message, Runnable call) {
        try {
            call.run();
        } catch (IllegalArgumentException e) {
            assertEquals(message, e.getMessage());
            return;
        }
        throw new AssertionError("accepted: " + message);
    }

    @Test
    public void valuesThatCannotBeMeantAreRefusedWhereTheyAreGiven() {
        Unit sine = engine.unit(Kind.WAVE_SINE);
        Instrument keys = engine.instrument(1, voice -> voice.envelope(new Adsr(0.0, 0.0, 1.0, 0.0)));
        refuses("Pitch.hz: note 200 is outside 0..127", () -> Pitch.hz(200));
        refuses("Pitch.hz: note -1 is outside 0..127", () -> Pitch.hz(-1));
        refuses("SetPort(WAVE_SINE.FREQUENCY[0]): value NaN is not a finite number",
                () -> sine.set(Port.FREQUENCY, Double.NaN));
        refuses("SetPortAt(WAVE_SINE.AMPLITUDE[0]): value Infinity is not a finite number",
                () -> sine.setAt(3, Port.AMPLITUDE, Double.POSITIVE_INFINITY));
        refuses("Engine.envelope: duration of segment 1 -0.5 is not a finite number of 0 or more",
                () -> engine.envelope(0.1, 1.0, -0.5, 0.0));
        refuses("Engine.envelope: value of segment 0 NaN is not a finite number",
                () -> engine.envelope(0.1, Double.NaN));
        refuses("Engine.envelope: 3 values; they come in pairs of a duration and a value",
                () -> engine.envelope(0.1, 1.0, 0.2));
        refuses("Engine.table: value 1 2.0 is outside -1.0..1.0", () -> engine.table(0.5, 2.0));
        refuses("new Adsr: release -1.0 is not a finite number of 0 or more", () -> new Adsr(0.1, 0.1, 0.5, -1.0));
        refuses("new Adsr: sustain 1.5 is outside 0.0..1.0", () -> new Adsr(0.1, 0.1, 1.5, 0.1));
        refuses("Instrument.noteOn: pitch 128 is outside 0..127", () -> keys.noteOn(0, 128, 100));
        refuses("Instrument.noteOn: velocity 0 is outside 1..127", () -> keys.noteOn(0, 60, 0));
        refuses("Instrument.noteOff: tick -5 is outside 0..2147483647", () -> keys.noteOff(-5, 60));
        refuses("Instrument.set(volume): value NaN is not a finite number",
                () -> keys.set(0, Instrument.VOLUME, Double.NaN));
        assertEquals("nothing refused reached the engine", 0.0, engine.render(10)[640], 0.0);
        assertEquals(440.0, sine.get(Port.FREQUENCY), 0.0);
    }

    @Test
    public void anExceptionCarriesAdvice() {
        ZorvException e = new ZorvException(Synth.ERR_HOST_INIT, "StartEngine", null, null, Engine.NO_DEVICE_ADVICE);
        assertEquals(Synth.ERR_HOST_INIT, e.code());
        assertEquals("StartEngine failed: -83 " + ZorvException.text(Synth.ERR_HOST_INIT)
                     + " No audio device could be opened: start JACK or PulseAudio/PipeWire, or use "
                     + "Engine.startNonRealTime.", e.getMessage());
    }

    // A stopped stream's exception says what happened and what to do; a post
    // given up in a stall names the stopped stream too. Other codes add nothing.
    @Test
    public void aStoppedStreamSaysWhatHappenedAndWhatToDo() {
        assertEquals("Audio stream stopped.", ZorvException.text(Synth.ERR_STREAM_STOPPED));
        ZorvException e = thrown(() -> ZorvException.check(Synth.ERR_STREAM_STOPPED, "SleepUntilTick"));
        String message = e.getMessage();
        assertEquals(true, message.startsWith("SleepUntilTick failed: -63 Audio stream stopped. "));
        assertEquals(message, true, message.contains("went away or is frozen"));
        assertEquals(message, true, message.contains("start it again once the audio server runs"));
        String mutex = new ZorvException(Synth.ERR_HOST_MUTEX, "SetPortAt", null, null).getMessage();
        assertEquals(mutex, true, mutex.startsWith("SetPortAt failed: -80 Host mutex failed. (In real time: "));
        assertEquals(mutex, true, mutex.contains("Synth.ERR_STREAM_STOPPED"));
        assertEquals("", ZorvException.advice(Synth.ERR_INVALID_TOKEN));
    }

    @Test
    public void onlyOneEngineIsOpenAtATime() {
        try {
            Engine.startNonRealTime(44100.0);
            fail("a second engine started");
        } catch (IllegalStateException expected) {
            // the library holds one engine
        }
        assertEquals(0, Synth.getTickCount());
    }
}
