/* A plain C client of the public header: starts the engine in non-real-time
 * mode, computes ticks and checks what the calls report. */
#include <stdio.h>
#include <string.h>

#include "zorv.h"

static int failures = 0;

/* A failed check is printed and counted but doesn't end the program, so one run reports every
   mismatch and main still reaches the calls that shut the engine down. */
static void expect(int condition, const char* what) {
    if (!condition) {
        printf("FAILED: %s\n", what);
        failures += 1;
    }
}

int main(void) {
    expect(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 0.0) == ZORV_OK, "start");
    expect(Zorv_GetFrameRate() == 44100.0, "default frame rate");
    expect(Zorv_SleepForTicks(10) == ZORV_OK, "sleep");
    expect(Zorv_GetTickCount() == 12, "tick count after sleeping 10 ticks");
    /* No object has been created yet, so token 1 can't name one. */
    expect(Zorv_Delete(1) == ZORV_ERR_INVALID_TOKEN, "bad token");
    int32_t pan = Zorv_CreateUnit(ZORV_UNIT_MIX_PAN, 0, 0);
    expect(Zorv_GetObjectCount() == 1, "one object");
    expect(Zorv_GetNumParts(pan, ZORV_PORT_OUTPUT) == 2, "a stereo output");
    expect(Zorv_GetPortFrames(pan, ZORV_PORT_OUTPUT, 0) == ZORV_ERR_INVALID_PORT_TYPE, "no data-queue port");
    expect(Zorv_SetPortSignalType(pan, ZORV_PORT_PAN, 0, ZORV_SIGNAL_RAW) == ZORV_OK, "a signal type constant");
    /* Must come before the stop, which is expected to report 0 live allocations. */
    expect(Zorv_Delete(pan) == ZORV_OK, "delete");
    expect(strcmp(Zorv_ErrorCodeToText(ZORV_ERR_INVALID_TOKEN), "Invalid token.") == 0, "error text");
    expect(Zorv_StopEngine() == 0, "no allocation left live");
    /* Needs the stop above: the same call on a stopped engine reports that it isn't initialized. */
    expect(Zorv_CheckEngineErrors() == ZORV_ERR_NOT_INITIALIZED, "terminated");
    return failures == 0 ? 0 : 1;
}
