package com.quillorn.pelk;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

/** Units created, connected, set, started and grouped through the native methods. */
public class UnitsTest extends EngineCase {
    private static final float FULL_SCALE = 32767f / 32768f;

    @Test
    public void creationAndDefaults() {
        int sine = unit(Synth.UNIT_WAVE_SINE);
        assertEquals(440.0, Synth.GetPort(sine, Synth.PORT_FREQUENCY, 0), 0.0);
        assertEquals(FULL_SCALE, Synth.GetPort(sine, Synth.PORT_AMPLITUDE, 0), 0.0);
        assertEquals(-0.5, Synth.GetPort(unit(Synth.UNIT_WAVE_TRIANGLE), Synth.PORT_PHASE, 0), 0.0);
        assertEquals(Synth.ERR_INVALID_UNIT_TYPE, Synth.CreateUnit(0x12345, 0, 0));
        assertEquals(Synth.ERR_INVALID_RATE, Synth.CreateUnit(Synth.UNIT_WAVE_SINE, 1, 0));
        assertTrue("a delay line of 100 frames", Synth.CreateUnit(Synth.UNIT_DELAY_FIXED, 0, 100) > 0);
        assertEquals("a bad token reads as its code minus 1000000",
                     -1000098.0, Synth.GetPort(0x12345, Synth.PORT_FREQUENCY, 0), 0.0);
        assertEquals(-1000087.0, Synth.GetPort(sine, Synth.PORT_PAN, 0), 0.0);
        assertEquals(-1000096.0, Synth.GetPort(sine, Synth.PORT_FREQUENCY, 1), 0.0);
    }

    @Test
    public void portValuesTakeEffectAtTheirTick() {
        int sine = unit(Synth.UNIT_WAVE_SINE);
        assertEquals(0, Synth.SetPort(sine, Synth.PORT_FREQUENCY, 0, 660.0));
        assertEquals("applied by the next tick", 440.0, Synth.GetPort(sine, Synth.PORT_FREQUENCY, 0), 0.0);
        int now = runTicks(1);
        assertEquals(660.0, Synth.GetPort(sine, Synth.PORT_FREQUENCY, 0), 0.0);

        assertEquals(0, Synth.SetPortAt(now + 20, sine, Synth.PORT_FREQUENCY, 0, 220.5));
        assertEquals(0, Synth.SleepUntilTick(now + 10));
        assertEquals(660.0, Synth.GetPort(sine, Synth.PORT_FREQUENCY, 0), 0.0);
        assertEquals(0, Synth.SleepUntilTick(now + 20));
        assertEquals(220.5, Synth.GetPort(sine, Synth.PORT_FREQUENCY, 0), 0.0);

        assertEquals("clipped by the signed signal type", 0, Synth.SetPort(sine, Synth.PORT_PHASE, 0, 3.0));
        runTicks(1);
        assertEquals(1.0, Synth.GetPort(sine, Synth.PORT_PHASE, 0), 0.0);
        assertEquals(Synth.ERR_INVALID_PORT_TYPE, Synth.SetPort(sine, Synth.PORT_OUTPUT, 0, 0.5));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.SetPortAt(now, 0x12345, Synth.PORT_FREQUENCY, 0, 1.0));
    }

    @Test
    public void signalTypesAndParts() {
        int sine = unit(Synth.UNIT_WAVE_SINE);
        int impulse = unit(Synth.UNIT_WAVE_IMPULSE);
        int lineOut = unit(Synth.UNIT_LINE_OUT);
        assertEquals(2, Synth.GetPortSignalType(sine, Synth.PORT_FREQUENCY, 0));
        assertEquals(7, Synth.GetPortSignalType(impulse, Synth.PORT_FREQUENCY, 0));
        assertEquals(0, Synth.SetPortSignalType(sine, Synth.PORT_FREQUENCY, 0, 7));
        assertEquals(7, Synth.GetPortSignalType(sine, Synth.PORT_FREQUENCY, 0));
        assertEquals(Synth.ERR_SIGNED_UNSIGNED_SWITCH, Synth.SetPortSignalType(sine, Synth.PORT_FREQUENCY, 0, 1));
        assertEquals(Synth.ERR_INVALID_SIGNAL_TYPE, Synth.SetPortSignalType(sine, Synth.PORT_FREQUENCY, 0, 8));

        assertEquals(2, Synth.GetNumParts(lineOut, Synth.PORT_INPUT));
        assertEquals(1, Synth.GetNumParts(sine, Synth.PORT_OUTPUT));
        assertEquals(2, Synth.GetNumParts(unit(Synth.UNIT_MIX_PAN), Synth.PORT_OUTPUT));
        assertEquals(Synth.ERR_NOT_FOUND, Synth.GetNumParts(sine, Synth.PORT_PAN));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.GetNumParts(0x12345, Synth.PORT_OUTPUT));
    }

    @Test
    public void connectionsAndDisconnections() {
        int first = unit(Synth.UNIT_WAVE_SINE);
        int second = unit(Synth.UNIT_WAVE_SAWTOOTH);
        int lineOut = unit(Synth.UNIT_LINE_OUT);
        assertEquals(0, Synth.ConnectUnits(first, Synth.PORT_OUTPUT, 0, lineOut, Synth.PORT_INPUT, 1));
        assertEquals("replaces the connection", Synth.WARN_PORT_ALREADY_CONNECTED,
                     Synth.ConnectUnits(second, Synth.PORT_OUTPUT, 0, lineOut, Synth.PORT_INPUT, 1));
        assertEquals("a value set on a connected input", Synth.WARN_PORT_ALREADY_CONNECTED,
                     Synth.SetPort(lineOut, Synth.PORT_INPUT, 1, 0.5));
        assertEquals(0, Synth.SetPort(lineOut, Synth.PORT_INPUT, 0, 0.5));
        assertEquals(Synth.ERR_INVALID_PARTNUM,
                     Synth.ConnectUnits(first, Synth.PORT_OUTPUT, 0, lineOut, Synth.PORT_INPUT, 2));
        assertEquals(Synth.ERR_INVALID_PORT_TYPE,
                     Synth.ConnectUnits(first, Synth.PORT_FREQUENCY, 0, lineOut, Synth.PORT_INPUT, 0));
        assertEquals(0, Synth.DisconnectUnits(lineOut, Synth.PORT_INPUT, 1));
        assertEquals("no longer connected", 0, Synth.SetPort(lineOut, Synth.PORT_INPUT, 1, 0.5));
    }

    @Test
    public void unitsRunBetweenStartAndStop() {
        int sine = unit(Synth.UNIT_WAVE_SINE);
        runTicks(2);
        assertEquals("not started: the phase stays", 0.0, Synth.GetPort(sine, Synth.PORT_PHASE, 0), 0.0);
        assertEquals(0, Synth.StartUnit(sine));
        runTicks(2);
        double running = Synth.GetPort(sine, Synth.PORT_PHASE, 0);
        assertNotEquals(0.0, running, 0.0);
        assertNotEquals(0.0, Synth.GetPort(sine, Synth.PORT_OUTPUT, 0), 0.0);
        assertEquals(0, Synth.StopUnit(sine));
        runTicks(1);
        double stopped = Synth.GetPort(sine, Synth.PORT_PHASE, 0);
        runTicks(2);
        assertEquals("stopped: the phase stays", stopped, Synth.GetPort(sine, Synth.PORT_PHASE, 0), 0.0);

        int now = Synth.getTickCount();
        assertEquals(0, Synth.StartUnitAt(now + 10, sine));
        assertEquals(0, Synth.StopUnitAt(now + 20, sine));
        assertEquals(0, Synth.SleepUntilTick(now + 8));
        assertEquals("not yet started", stopped, Synth.GetPort(sine, Synth.PORT_PHASE, 0), 0.0);
        assertEquals(0, Synth.SleepUntilTick(now + 14));
        double later = Synth.GetPort(sine, Synth.PORT_PHASE, 0);
        assertNotEquals("started at its tick", stopped, later, 0.0);
        assertEquals(0, Synth.SleepUntilTick(now + 20));
        double last = Synth.GetPort(sine, Synth.PORT_PHASE, 0);
        runTicks(2);
        assertEquals("stopped at its tick", last, Synth.GetPort(sine, Synth.PORT_PHASE, 0), 0.0);
        assertEquals(0.0, Synth.getUsage(), 0.0);
    }

    @Test
    public void priorities() {
        int sine = unit(Synth.UNIT_WAVE_SINE);
        assertEquals("priority 1 at creation", 1, Synth.GetPriority(sine));
        assertEquals(0, Synth.SetPriority(sine, 2));
        assertEquals(2, Synth.GetPriority(sine));
        assertEquals(Synth.ERR_INVALID_PRIORITY, Synth.SetPriority(sine, 3));
        assertEquals(Synth.ERR_INVALID_PRIORITY, Synth.SetPriority(sine, -1));
        assertEquals(0, Synth.SetPriority(sine, 0));
        assertEquals(0, Synth.GetPriority(sine));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.GetPriority(0x12345));
    }

    @Test
    public void circuitsTakeTheFirstCountUnits() {
        int a = unit(Synth.UNIT_WAVE_SINE);
        int b = unit(Synth.UNIT_WAVE_SQUARE);
        int c = unit(Synth.UNIT_WAVE_SAWTOOTH);
        int[] units = {a, b};
        assertEquals(Synth.ERR_EMPTY_CIRCUIT, Synth.CreateCircuit(units, 0, 0));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Synth.CreateCircuit(units, -1, 0));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Synth.CreateCircuit(units, 3, 0));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Synth.CreateCircuit(null, 0, 0));
        assertEquals("the flags reach the engine", Synth.ERR_INVALID_FLAG, Synth.CreateCircuit(units, 2, 1));
        assertTrue("a refused circuit grouped nothing", Synth.CreateCircuit(new int[] {a}, 1, 0) > 0);

        int[] withJunk = {b, c, 0x12345};
        int circuit = Synth.CreateCircuit(withJunk, 2, 0);
        assertTrue("circuit " + circuit, circuit > 0);
        assertEquals("the array is unchanged", 0x12345, withJunk[2]);
        assertEquals("b is in a circuit now", Synth.ERR_NOT_INDEPENDENT,
                     Synth.CreateCircuit(new int[] {b}, 1, 0));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.CreateCircuit(new int[] {0x12345}, 1, 0));

        assertEquals(0, Synth.StartUnit(circuit));
        runTicks(2);
        assertNotEquals("members compute", 0.0, Synth.GetPort(b, Synth.PORT_PHASE, 0), 0.0);
        assertNotEquals(0.0, Synth.GetPort(c, Synth.PORT_PHASE, 0), 0.0);
        assertEquals(Synth.ERR_NOT_FOUND, Synth.GetNumParts(circuit, Synth.PORT_OUTPUT));
    }

    @Test
    public void tablesAreReadThroughTheirPort() {
        int lookup = unit(Synth.UNIT_TABLE_LOOKUP);
        int table = Synth.CreateTable(3);
        assertTrue(table > 0);
        assertEquals(0, Synth.WriteTable(table, 0, 3, new short[] {-16384, 8192, 16384}, 0, 3));
        assertEquals(0, Synth.UseTable(lookup, Synth.PORT_TABLE, 0, table));
        assertEquals(Synth.ERR_NOT_FOUND, Synth.UseTable(unit(Synth.UNIT_WAVE_SINE), Synth.PORT_TABLE, 0, table));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.UseTable(lookup, Synth.PORT_TABLE, 0, 0x12345));
        assertEquals(0, Synth.SetPort(lookup, Synth.PORT_AMPLITUDE, 0, 1.0));
        assertEquals(0, Synth.StartUnit(lookup));
        double[][] inputToOutput = {{-1.0, -0.5}, {0.0, 0.25}, {1.0, 0.5}, {0.5, 0.375}};
        for (double[] pair : inputToOutput) {
            assertEquals(0, Synth.SetPort(lookup, Synth.PORT_INPUT, 0, pair[0]));
            runTicks(2);
            assertEquals("input " + pair[0], pair[1], Synth.GetPort(lookup, Synth.PORT_OUTPUT, 0), 0.0);
        }
        assertEquals(0, Synth.WriteTableDoubles(table, 1, 2, new double[] {9.0, -0.75, 0.125}, 1, 3));
        assertEquals(0, Synth.SetPort(lookup, Synth.PORT_INPUT, 0, 0.0));
        runTicks(2);
        assertEquals(-0.75, Synth.GetPort(lookup, Synth.PORT_OUTPUT, 0), 0.0);
        assertEquals(0, Synth.SetPort(lookup, Synth.PORT_INPUT, 0, 1.0));
        runTicks(2);
        assertEquals(0.125, Synth.GetPort(lookup, Synth.PORT_OUTPUT, 0), 0.0);
        assertEquals("detached", 0, Synth.UseTable(lookup, Synth.PORT_TABLE, 0, 0));
    }

    @Test
    public void dataQueuesCountTheFramesTheyRead() {
        int player = unit(Synth.UNIT_PLAYER_SAMPLE_MONO);
        int sample = Synth.CreateSample(10000, 1);
        assertTrue(sample > 0);
        assertEquals(0, Synth.GetPortFrames(player, Synth.PORT_DATA_QUEUE, 0));
        assertEquals(0, Synth.QueueData(player, Synth.PORT_DATA_QUEUE, sample, 0, 10000, 0));
        assertEquals(0, Synth.StartUnit(player));
        int started = Synth.getTickCount();
        int reached = runTicks(4);
        assertEquals("every step but the one that began the segment", 64 * (reached - started) - 1,
                     Synth.GetPortFrames(player, Synth.PORT_DATA_QUEUE, 0));

        assertEquals(0, Synth.ClearDataQueue(player, Synth.PORT_DATA_QUEUE));
        runTicks(1);
        int cleared = Synth.GetPortFrames(player, Synth.PORT_DATA_QUEUE, 0);
        runTicks(2);
        assertEquals("an empty queue reads nothing", cleared, Synth.GetPortFrames(player, Synth.PORT_DATA_QUEUE, 0));

        int now = Synth.getTickCount();
        assertEquals(0, Synth.QueueDataAt(now + 10, player, Synth.PORT_DATA_QUEUE, sample, 0, 10000,
                                          Synth.QUEUE_LOOP));
        assertEquals(0, Synth.ClearDataQueueAt(now + 20, player, Synth.PORT_DATA_QUEUE));
        assertEquals(0, Synth.SleepUntilTick(now + 8));
        assertEquals("not yet queued", cleared, Synth.GetPortFrames(player, Synth.PORT_DATA_QUEUE, 0));
        assertEquals(0, Synth.SleepUntilTick(now + 30));
        assertEquals("read from tick +10 to tick +20", cleared + 64 * 10 - 1,
                     Synth.GetPortFrames(player, Synth.PORT_DATA_QUEUE, 0));

        assertEquals(-1, Synth.GetPortFrames(player, Synth.PORT_AMPLITUDE, 0));
        assertEquals(-1, Synth.GetPortFrames(0x12345, Synth.PORT_DATA_QUEUE, 0));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.QueueData(player, Synth.PORT_DATA_QUEUE, 0x12345, 0, 10, 0));
    }
}
