#pragma once

// The process's pseudo-random generator: a seed operation and a uniform draw.
// Single-threaded use only (the window thread).
namespace platform {

// Restarts the generator from a seed; equal seeds give equal sequences.
void seedRandom(float seed);

// The next number of the sequence, uniform in [0, 1): 0 can occur, 1 never does.
float nextRandom();

}  // namespace platform
