#include "randomsource.h"

#include <bit>
#include <cstdint>
#include <random>

namespace platform {
namespace {

std::mt19937& generator() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

}  // namespace

void seedRandom(float seed) {
    generator().seed(std::bit_cast<std::uint32_t>(seed));
}

float nextRandom() {
    // 24 random bits scaled by 2^-24 are exact in single precision and stay below 1,
    // which a float uniform distribution does not promise.
    constexpr float kScale = 1.0f / 16777216.0f;
    return static_cast<float>(generator()() >> 8) * kScale;
}

}  // namespace platform
