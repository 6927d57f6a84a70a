#include "ugens/sawmulti.h"

ZorvSawMulti gZorvSawMulti;

int32_t SawMulti_Build(ZorvSawMulti* set, int32_t /*count*/, int32_t /*n*/) {
    *set = ZorvSawMulti{};
    return 0;
}

void SawMulti_Free(ZorvSawMulti* set) { *set = ZorvSawMulti{}; }
