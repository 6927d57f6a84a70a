package com.quillorn.pelk.engine;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import javax.sound.midi.InvalidMidiDataException;
import javax.sound.midi.MetaMessage;
import javax.sound.midi.MidiEvent;
import javax.sound.midi.MidiMessage;
import javax.sound.midi.MidiSystem;
import javax.sound.midi.Receiver;
import javax.sound.midi.Sequence;
import javax.sound.midi.ShortMessage;
import javax.sound.midi.Track;

/**
 * MIDI through instruments, with {@code javax.sound.midi}: a Standard MIDI
 * File scheduled on the engine's ticks ({@link #play(Path, int)}), and live
 * input from any {@link javax.sound.midi.Transmitter} ({@link #receiver}).
 *
 * <p>Each of the 16 channels plays on an instrument: the one given with
 * {@link #channel}, or the one a program change chooses among those given
 * with {@link #program}. A channel without an instrument is silent. Note on
 * and off (a note on of velocity 0 is a note off), program changes, and the
 * controllers 7 (volume: the instrument's {@link Instrument#VOLUME} is set to
 * (value / 127)<sup>2</sup>), 10 (pan: {@link Instrument#PAN} is set to
 * (value - 64) / 63, at most -1 left) and 64 (sustain: down from 64 on) are
 * played; other messages are ignored. Controllers act on the channel's
 * instrument, so two channels sharing an instrument share its volume and pan.
 *
 * <p>A file's ticks follow its tempo map (the tempo changes of all its
 * tracks; 120 beats a minute until the first), so an event at second s of
 * the file plays at engine tick {@code start + round(s * frameRate / 64)}.
 */
public final class Midi {
    /** Default tempo of a file until its first tempo change: 500000 microseconds a quarter note. */
    private static final int DEFAULT_TEMPO = 500000;

    private final Engine engine;
    private final Instrument[] channels = new Instrument[16];
    private final Map<Integer, Instrument> programs = new HashMap<>();
    /** The instrument each sounding note started on, by channel * 128 + pitch, for its note-off. */
    private final Map<Integer, Instrument> sounding = new HashMap<>();

    /**
     * MIDI on an engine; no channel has an instrument yet.
     *
     * @param engine the engine the instruments play on
     */
    public Midi(Engine engine) {
        this.engine = engine;
    }

    private static int checkedChannel(String call, int channel) {
        if (channel < 0 || channel > 15) throw new IllegalArgumentException(call + ": channel " + channel
                                                                           + " is outside 0..15");
        return channel;
    }

    /**
     * Plays a channel on an instrument until a program change chooses another.
     *
     * @param channel 0..15 (MIDI's channels 1..16)
     * @param instrument the instrument, or null for silence
     * @return this
     * @throws IllegalArgumentException for a channel outside 0..15
     */
    public synchronized Midi channel(int channel, Instrument instrument) {
        channels[checkedChannel("Midi.channel", channel)] = instrument;
        return this;
    }

    /**
     * Has a program change to a program choose an instrument for its channel.
     *
     * @param program 0..127 (General MIDI's programs 1..128)
     * @param instrument the instrument
     * @return this
     * @throws IllegalArgumentException for a program outside 0..127
     */
    public synchronized Midi program(int program, Instrument instrument) {
        programs.put(Checks.note("Midi.program", "program", program), instrument);
        return this;
    }

    /** Plays one message at a tick; returns whether it was one this class plays. */
    synchronized boolean play(int tick, MidiMessage message) {
        if (!(message instanceof ShortMessage)) return false;
        ShortMessage m = (ShortMessage) message;
        int channel = m.getChannel();
        int command = m.getCommand();
        int key = channel * 128 + m.getData1();
        Instrument current = channels[channel];
        switch (command) {
            case ShortMessage.NOTE_ON:
                if (m.getData2() == 0) return noteOff(tick, key, m.getData1());  // velocity 0: a note off
                if (current == null) return true;
                Instrument before = sounding.put(key, current);
                if (before != null && before != current) before.noteOff(tick, m.getData1());
                current.noteOn(tick, m.getData1(), m.getData2());
                return true;
            case ShortMessage.NOTE_OFF:
                return noteOff(tick, key, m.getData1());
            case ShortMessage.PROGRAM_CHANGE:
                if (programs.containsKey(m.getData1())) channels[channel] = programs.get(m.getData1());
                return true;
            case ShortMessage.CONTROL_CHANGE:
                if (current == null) return true;
                int value = m.getData2();
                if (m.getData1() == 7) {
                    current.set(tick, Instrument.VOLUME, (value / 127.0) * (value / 127.0));
                } else if (m.getData1() == 10) {
                    current.set(tick, Instrument.PAN, Math.max(-1.0, (value - 64) / 63.0));
                } else if (m.getData1() == 64) {
                    current.sustain(tick, value >= 64);
                } else {
                    return false;
                }
                return true;
            default:
                return false;
        }
    }

    private boolean noteOff(int tick, int key, int pitch) {
        Instrument on = sounding.remove(key);
        if (on != null) on.noteOff(tick, pitch);
        return true;
    }

    /**
     * Reads a Standard MIDI File and schedules all its notes and controllers.
     *
     * @param file a MIDI file of type 0 or 1
     * @param startTick the engine tick at which the file's time 0 plays, 0 or more
     * @return the engine tick of the file's last event
     * @throws IOException when the file cannot be read
     * @throws InvalidMidiDataException when it is no MIDI file
     */
    public int play(Path file, int startTick) throws IOException, InvalidMidiDataException {
        return play(MidiSystem.getSequence(file.toFile()), startTick);
    }

    /**
     * Schedules all notes and controllers of a sequence, by its tempo map.
     *
     * @param sequence the sequence, as {@link MidiSystem#getSequence(java.io.File)} reads it
     * @param startTick the engine tick at which the sequence's time 0 plays, 0 or more
     * @return the engine tick of the sequence's last event
     * @throws IllegalArgumentException for a negative start tick
     */
    public int play(Sequence sequence, int startTick) {
        Checks.tick("Midi.play", startTick);
        List<MidiEvent> events = new ArrayList<>();
        for (Track track : sequence.getTracks()) {
            for (int i = 0; i < track.size(); i++) events.add(track.get(i));
        }
        events.sort((a, b) -> Long.compare(a.getTick(), b.getTick()));  // stable: tracks in order within a tick
        TempoMap tempo = new TempoMap(sequence, events);
        int last = startTick;
        for (MidiEvent event : events) {
            int tick = Math.addExact(startTick, engine.tickAt(tempo.seconds(event.getTick())));
            play(tick, event.getMessage());
            last = Math.max(last, tick);
        }
        return last;
    }

    /** Seconds of a sequence's ticks: tempo changes for pulses per quarter note, fixed for SMPTE time. */
    static final class TempoMap {
        private final long[] ticks;
        private final double[] seconds;   // at each change
        private final double[] perTick;   // seconds a tick from each change on

        TempoMap(Sequence sequence, List<MidiEvent> sorted) {
            List<long[]> changes = new ArrayList<>();  // {tick, microseconds a quarter}
            changes.add(new long[] {0, DEFAULT_TEMPO});
            if (sequence.getDivisionType() == Sequence.PPQ) {
                for (MidiEvent event : sorted) {
                    MidiMessage m = event.getMessage();
                    if (m instanceof MetaMessage && ((MetaMessage) m).getType() == 0x51) {
                        byte[] d = ((MetaMessage) m).getData();
                        if (d.length < 3) continue;
                        long micros = ((d[0] & 0xFF) << 16) | ((d[1] & 0xFF) << 8) | (d[2] & 0xFF);
                        if (event.getTick() == changes.get(changes.size() - 1)[0]) changes.remove(changes.size() - 1);
                        changes.add(new long[] {event.getTick(), micros});
                    }
                }
            }
            int n = changes.size();
            ticks = new long[n];
            seconds = new double[n];
            perTick = new double[n];
            for (int i = 0; i < n; i++) {
                ticks[i] = changes.get(i)[0];
                perTick[i] = sequence.getDivisionType() == Sequence.PPQ
                    ? changes.get(i)[1] / 1e6 / sequence.getResolution()
                    : 1.0 / (sequence.getDivisionType() * sequence.getResolution());
                seconds[i] = i == 0 ? 0.0 : seconds[i - 1] + (ticks[i] - ticks[i - 1]) * perTick[i - 1];
            }
        }

        double seconds(long tick) {
            int i = ticks.length - 1;
            while (i > 0 && ticks[i] > tick) i--;
            return seconds[i] + (tick - ticks[i]) * perTick[i];
        }
    }

    /**
     * A receiver that plays the messages it is sent, as they arrive: connect
     * it to a keyboard's or a {@link javax.sound.midi.Sequencer}'s
     * transmitter. On a real-time engine a message plays at the engine's
     * current tick plus {@code latencyTicks}: the sound follows within that
     * and the audio stream's own latency. On a non-real-time engine the
     * receiver's clock is the wall clock from the receiver's creation, so a
     * performance is recorded onto the ticks and heard when they are rendered.
     *
     * @param latencyTicks ticks after the current one at which a message plays, 1 or more;
     *     fewer ticks are later than the audio callback's next period can take
     * @return the receiver
     * @throws IllegalArgumentException for fewer than 1 tick
     */
    public Receiver receiver(int latencyTicks) {
        if (latencyTicks < 1) throw new IllegalArgumentException("Midi.receiver: latency " + latencyTicks
                                                                 + " ticks is outside 1.." + Integer.MAX_VALUE);
        long origin = System.nanoTime();
        int originTick = engine.tickCount();
        return new Receiver() {
            @Override
            public void send(MidiMessage message, long timeStamp) {
                if (!engine.isOpen()) return;
                int now = engine.isNonRealTime()
                    ? originTick + engine.tickAt((System.nanoTime() - origin) / 1e9)
                    : engine.tickCount();
                play(now + latencyTicks, message);
            }

            @Override
            public void close() {}
        };
    }
}
