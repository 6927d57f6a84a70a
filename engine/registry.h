// The class registry's making. Front only.
#pragma once

// Links every kind of the catalogue into zvf_Classes (ZVU_FindClass reads
// it), and chooses the vector path of the hot computes. At a fresh
// initialisation.
void ZVU_LinkClasses();
