package com.quillorn.pelk.engine;

import java.util.PriorityQueue;

/**
 * The notes and control changes of an engine's instruments, held on the
 * Java side until their tick comes near and posted to the engine then, in
 * tick order (and in the order given within a tick). So voices are chosen
 * in the order the notes sound, however they were given, and the engine
 * never holds more than a few hundred of them at once: a piece of any
 * length can be scheduled before it is rendered.
 */
final class Schedule {
    /** What an event does when it is posted; returns the engine calls it made. */
    interface Action {
        int post(int tick);
    }

    private static final class Event {
        final int tick;
        final long order;
        final Action action;

        Event(int tick, long order, Action action) {
            this.tick = tick;
            this.order = order;
            this.action = action;
        }
    }

    /** Timed calls posted between two renders, at most (the events of one tick are posted together). */
    static final int CALLS_PER_POST = 400;

    private final PriorityQueue<Event> events = new PriorityQueue<>(
        (a, b) -> a.tick != b.tick ? Integer.compare(a.tick, b.tick) : Long.compare(a.order, b.order));
    private long given;

    synchronized void add(int tick, Action action) {
        events.add(new Event(tick, given++, action));
    }

    synchronized boolean isEmpty() {
        return events.isEmpty();
    }

    synchronized void clear() {
        events.clear();
    }

    /**
     * Posts the events due before {@code end}, a tick at a time, until
     * {@link #CALLS_PER_POST} calls are made. Events whose tick has passed
     * are posted at {@code now}.
     *
     * @return the tick before which every event is posted: above {@code now} and at most {@code end},
     *     or {@code end} when nothing is left before it
     */
    synchronized int post(int now, int end) {
        int calls = 0;
        while (!events.isEmpty()) {
            int tick = Math.max(events.peek().tick, now);
            if (tick >= end) return end;
            if (calls >= CALLS_PER_POST) return tick;
            while (!events.isEmpty() && Math.max(events.peek().tick, now) == tick) {
                calls += events.poll().action.post(tick);
            }
        }
        return end;
    }
}
