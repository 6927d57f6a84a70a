// The state-variable filter's record, shared by its one-unit compute
// (ugens/filters.cpp) and its lanes (ugens/filters_vector.cpp), and the copy
// of a block's inputs and outputs both make.
#pragma once

#include <cstring>

#include "ugens/kind.h"
#include "units/unit.h"

struct FilterStateVariableUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart frequency;
    ZorvInputPart amplitude;
    ZorvInputPart damping;
    ZorvOutputPart lowpass;
    ZorvOutputPart bandpass;
    ZorvOutputPart highpass;
    ZorvOutputPart output;
    float low;   // carried, kept within -1..+1
    float band;  // rounded every frame
};

struct ZVU_StateVariableBlock {
    float input[ZORV_BLOCK], frequency[ZORV_BLOCK], amplitude[ZORV_BLOCK], damping[ZORV_BLOCK];
    float lowpass[ZORV_BLOCK], bandpass[ZORV_BLOCK], highpass[ZORV_BLOCK], output[ZORV_BLOCK];
};

inline void ZVU_ReadStateVariableInputs(const FilterStateVariableUnit* self, ZVU_StateVariableBlock& block) {
    std::memcpy(block.input, ZVU_Block(self->input), sizeof block.input);
    std::memcpy(block.frequency, ZVU_Block(self->frequency), sizeof block.frequency);
    std::memcpy(block.amplitude, ZVU_Block(self->amplitude), sizeof block.amplitude);
    std::memcpy(block.damping, ZVU_Block(self->damping), sizeof block.damping);
}

inline void ZVU_WriteStateVariableOutputs(FilterStateVariableUnit* self, const ZVU_StateVariableBlock& block) {
    std::memcpy(self->lowpass.zvo_Values, block.lowpass, sizeof block.lowpass);
    std::memcpy(self->bandpass.zvo_Values, block.bandpass, sizeof block.bandpass);
    std::memcpy(self->highpass.zvo_Values, block.highpass, sizeof block.highpass);
    std::memcpy(self->output.zvo_Values, block.output, sizeof block.output);
}
