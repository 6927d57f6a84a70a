package com.quillorn.pelk.engine;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A polyphonic instrument: a voice described once, by a {@link Design},
 * built as a circuit per voice, and notes played on it by pitch. Made by
 * {@link Engine#instrument}.
 *
 * <pre>{@code
 * Adsr shape = new Adsr(0.01, 0.2, 0.6, 0.3);
 * Instrument lead = engine.instrument(4, voice -> {
 *     Unit saw = voice.unit(Kind.WAVE_BAND_SAWTOOTH);
 *     Unit filter = voice.unit(Kind.FILTER_STATE_VARIABLE);
 *     voice.pitch(saw, Port.FREQUENCY).control("cutoff", filter, Port.FREQUENCY);
 *     voice.envelope(shape).connect(saw, Port.AMPLITUDE);
 *     saw.connect(filter, Port.INPUT);
 *     return filter;
 * });
 * lead.note(0, engine.tickAt(0.5), 69, 100);
 * lead.set(0, "cutoff", 1200.0);
 * }</pre>
 *
 * <p><b>Notes.</b> {@link #noteOn} sets the pitch and velocity ports of a
 * voice and restarts its envelopes at the note's tick: each envelope's queue
 * is cleared and the attack queued at that same tick, so the new note rises
 * from the level the voice had then, whatever the voice was playing before.
 * {@link #noteOff} clears the queue and queues the release in the same way.
 *
 * <p><b>Voices.</b> A note goes to the voice already holding its pitch
 * (the note is retriggered there), else to a free voice (its release has
 * ended; the one free longest), else a voice is stolen, <i>oldest first</i>:
 * the voice whose release began earliest, and when none is releasing, the
 * voice whose note began earliest. Voices are chosen when the notes are
 * posted to the engine, in the order they sound, so notes may be given in
 * any order.
 *
 * <p><b>Scheduling.</b> Notes and {@link #set} changes are kept by the
 * layer and posted to the engine shortly before their tick: by
 * {@link Engine#render} and {@link Engine#sleepUntilTick} as they reach
 * it, and in real time also by the call itself when its tick is less than
 * {@link Engine#LOOKAHEAD_SECONDS} away. There is no limit to how many
 * notes a piece schedules ahead. Calls on the instrument's units made
 * directly ({@link Unit#setAt}) go to the engine at once.
 *
 * <p>Every method may be called from any thread.
 */
public final class Instrument implements AutoCloseable {
    /** The control that sets every voice's gain, 1 at first. */
    public static final String VOLUME = "volume";
    /** The control that sets every voice's pan, -1 left to +1 right, 0 at first. */
    public static final String PAN = "pan";

    /**
     * Builds one voice: makes its units through the voice, connects them,
     * says which ports a note sets, and returns the unit whose output is the
     * voice's sound.
     */
    @FunctionalInterface
    public interface Design {
        /**
         * Builds one voice.
         *
         * @param voice the voice to build, whose {@link Voice#unit} makes its units
         * @return the unit of the voice whose {@link Port#OUTPUT} is its sound
         */
        Unit build(Voice voice);
    }

    /**
     * The simplest design: an oscillator of a kind at the note's pitch
     * ({@link Port#FREQUENCY}), its {@link Port#AMPLITUDE} following an
     * envelope of a shape scaled by the note's velocity; the oscillator is
     * the voice's sound.
     *
     * @param kind an oscillator's kind, with a frequency and an amplitude port,
     *     such as {@link Kind#WAVE_BAND_SAWTOOTH}
     * @param shape the envelope's shape
     * @return the design, to give to {@link Engine#instrument}
     */
    public static Design oscillator(Kind kind, Adsr shape) {
        return voice -> {
            Unit oscillator = voice.unit(kind);
            voice.pitch(oscillator, Port.FREQUENCY).envelope(shape).connect(oscillator, Port.AMPLITUDE);
            return oscillator;
        };
    }

    private final Engine engine;
    private final Voice[] voices;
    private final Map<Adsr, Envelope[]> envelopes = new HashMap<>();
    private boolean pedal;
    private long notes;
    private boolean closed;

    Instrument(Engine engine, int voiceCount, Bus bus, Design design) {
        this.engine = engine;
        this.voices = new Voice[voiceCount];
        for (int i = 0; i < voiceCount; i++) {
            Voice voice = new Voice(engine, i);
            voice.finish(design.build(voice), bus);
            for (Voice.Shape shape : voice.shapes) envelopesOf(shape.adsr);
            voices[i] = voice;
        }
    }

    /** The attack and the release of a shape, made once for all voices. */
    private Envelope[] envelopesOf(Adsr adsr) {
        return envelopes.computeIfAbsent(adsr, a -> new Envelope[] {
            engine.envelope(a.attack(), 1.0, a.decay(), a.sustain()), engine.envelope(a.release(), 0.0)});
    }

    /**
     * The number of voices.
     *
     * @return how many notes can sound at once
     */
    public int voices() {
        return voices.length;
    }

    /**
     * The names of the controls {@link #set} takes.
     *
     * @return {@link #VOLUME}, {@link #PAN} and those the design named
     */
    public List<String> controls() {
        return new ArrayList<>(voices[0].controls.keySet());
    }

    /** Schedules an action on the voices; an instrument closed by then does nothing. */
    private void post(int tick, Schedule.Action action) {
        engine.schedule(tick, t -> closed ? 0 : action.post(t));
    }

    private void checkOpen(String call) {
        if (closed || !engine.isOpen()) throw new IllegalStateException(call + ": the instrument is closed");
    }

    /**
     * Starts a note.
     *
     * @param tick when it starts, 0 or more (see {@link Engine#tickAt})
     * @param pitch its note number, 0..127 (69 is 440 Hz)
     * @param velocity how hard it is struck, 1..127
     * @throws IllegalArgumentException for a value outside its range
     */
    public void noteOn(int tick, int pitch, int velocity) {
        Checks.tick("Instrument.noteOn", tick);
        Checks.note("Instrument.noteOn", "pitch", pitch);
        if (velocity < 1 || velocity > 127) {
            throw new IllegalArgumentException("Instrument.noteOn: velocity " + velocity + " is outside 1..127");
        }
        checkOpen("Instrument.noteOn");
        post(tick, t -> start(t, pitch, velocity));
    }

    /**
     * Ends a note: its envelopes are released (unless the sustain pedal is
     * down, then at the pedal's release). A note-off for a pitch not sounding
     * does nothing.
     *
     * @param tick when it ends, 0 or more
     * @param pitch its note number, 0..127
     * @throws IllegalArgumentException for a value outside its range
     */
    public void noteOff(int tick, int pitch) {
        Checks.tick("Instrument.noteOff", tick);
        Checks.note("Instrument.noteOff", "pitch", pitch);
        checkOpen("Instrument.noteOff");
        post(tick, t -> end(t, pitch));
    }

    /**
     * Plays a note: {@link #noteOn} at a tick, {@link #noteOff} a number of ticks later.
     *
     * @param tick when it starts, 0 or more
     * @param ticks how long it is held, 1 or more
     * @param pitch its note number, 0..127
     * @param velocity how hard it is struck, 1..127
     * @throws IllegalArgumentException for a value outside its range
     */
    public void note(int tick, int ticks, int pitch, int velocity) {
        if (ticks < 1) throw new IllegalArgumentException("Instrument.note: length " + ticks + " ticks is outside 1.."
                                                          + Integer.MAX_VALUE);
        noteOn(tick, pitch, velocity);
        noteOff(Math.addExact(tick, ticks), pitch);
    }

    /**
     * Presses or releases the sustain pedal: while it is down, note-offs
     * wait, and releasing it releases every note whose key is up.
     *
     * @param tick when, 0 or more
     * @param down true to press it
     * @throws IllegalArgumentException for a negative tick
     */
    public void sustain(int tick, boolean down) {
        Checks.tick("Instrument.sustain", tick);
        checkOpen("Instrument.sustain");
        post(tick, t -> pedal(t, down));
    }

    /**
     * Sets a control on every voice at a tick: {@link #VOLUME}, {@link #PAN},
     * or a port the design named with {@link Voice#control}.
     *
     * @param tick when, 0 or more
     * @param control the control's name
     * @param value the value, in the port's terms (a gain, a pan position, Hz)
     * @throws IllegalArgumentException for an unknown control, NaN or an infinite value
     */
    public void set(int tick, String control, double value) {
        Checks.tick("Instrument.set", tick);
        if (!voices[0].controls.containsKey(control)) {
            throw new IllegalArgumentException("Instrument.set: no control \"" + control + "\"; the controls are "
                                               + controls());
        }
        Checks.finite("Instrument.set(" + control + ")", "value", value);
        checkOpen("Instrument.set");
        post(tick, t -> {
            int calls = 0;
            for (Voice voice : voices) {
                for (Voice.Target target : voice.controls.get(control)) {
                    target.unit.setAt(t, target.port, value);
                    calls++;
                }
            }
            return calls;
        });
    }

    /**
     * Releases every note at a tick, the sustain pedal's too.
     *
     * @param tick when, 0 or more
     * @throws IllegalArgumentException for a negative tick
     */
    public void allNotesOff(int tick) {
        Checks.tick("Instrument.allNotesOff", tick);
        checkOpen("Instrument.allNotesOff");
        post(tick, t -> {
            pedal = false;
            int calls = 0;
            for (Voice voice : voices) {
                if (voice.keyDown || voice.sustained) calls += release(t, voice);
            }
            return calls;
        });
    }

    /**
     * Which voice sounds a pitch, as far as notes are posted to the engine
     * (up to the tick rendered, plus the lookahead in real time).
     *
     * @param pitch a note number
     * @return the index of the voice holding it (key or pedal down), or -1
     */
    public int voiceHolding(int pitch) {
        synchronized (engine.scheduleLock()) {
            Voice voice = holding(pitch);
            return voice == null ? -1 : voice.index();
        }
    }

    private Voice holding(int pitch) {
        for (Voice voice : voices) {
            if (voice.pitch == pitch && (voice.keyDown || voice.sustained)) return voice;
        }
        return null;
    }

    /** The voice a note at a tick takes: see the class comment. */
    private Voice choose(int tick, int pitch) {
        Voice same = holding(pitch);
        if (same != null) return same;
        Voice best = null;
        for (Voice voice : voices) {  // free: the one free longest
            boolean free = !voice.keyDown && !voice.sustained && voice.freeFrom <= tick;
            if (free && (best == null || voice.freeFrom < best.freeFrom)) best = voice;
        }
        if (best != null) return best;
        for (Voice voice : voices) {  // releasing: the one released first
            boolean releasing = !voice.keyDown && !voice.sustained;
            if (releasing && (best == null || voice.offTick < best.offTick)) best = voice;
        }
        if (best != null) return best;
        for (Voice voice : voices) {  // held: the oldest note
            if (best == null || voice.onOrder < best.onOrder) best = voice;
        }
        return best;
    }

    private int start(int tick, int pitch, int velocity) {
        Voice voice = choose(tick, pitch);
        voice.pitch = pitch;
        voice.keyDown = true;
        voice.sustained = false;
        voice.onTick = tick;
        voice.onOrder = notes++;
        double hz = Pitch.hz(pitch);
        int calls = 0;
        for (Voice.Target target : voice.pitches) {
            target.unit.setAt(tick, target.port, hz);
            calls++;
        }
        for (Voice.Target target : voice.velocities) {
            target.unit.setAt(tick, target.port, velocity / 127.0);
            calls++;
        }
        for (Voice.Shape shape : voice.shapes) {
            shape.player.clearQueueAt(tick);
            shape.player.queueAt(tick, envelopesOf(shape.adsr)[0], 0);
            calls += 2;
        }
        return calls;
    }

    private int end(int tick, int pitch) {
        Voice voice = null;
        for (Voice v : voices) {
            if (v.pitch == pitch && v.keyDown) voice = v;
        }
        if (voice == null) return 0;
        voice.keyDown = false;
        if (pedal) {
            voice.sustained = true;
            return 0;
        }
        return release(tick, voice);
    }

    private int pedal(int tick, boolean down) {
        pedal = down;
        if (down) return 0;
        int calls = 0;
        for (Voice voice : voices) {
            if (voice.sustained) calls += release(tick, voice);
        }
        return calls;
    }

    private int release(int tick, Voice voice) {
        voice.keyDown = false;
        voice.sustained = false;
        voice.offTick = tick;
        double longest = 0.0;
        for (Voice.Shape shape : voice.shapes) {
            shape.player.clearQueueAt(tick);
            shape.player.queueAt(tick, envelopesOf(shape.adsr)[1], 0);
            longest = Math.max(longest, shape.adsr.release());
        }
        // A queued segment starts at the block boundary of its tick; one tick more covers the last frames.
        voice.freeFrom = tick + (int) Math.ceil(longest * engine.tickRate()) + 1;
        return 2 * voice.shapes.size();
    }

    /**
     * Deletes the voices and their envelopes. Notes not yet posted are dropped.
     */
    @Override
    public void close() {
        if (closed) return;
        closed = true;
        if (!engine.isOpen()) return;
        synchronized (engine.scheduleLock()) {
            for (Voice voice : voices) voice.close();
            for (Envelope[] pair : envelopes.values()) {
                for (Envelope envelope : pair) envelope.close();
            }
        }
    }
}
