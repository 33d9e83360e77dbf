/*
 * Draws repeatable pseudo-random numbers, directions and rotations from one static state that
 * every draw advances through Next. No lock guards that state, so calls from several threads must
 * be serialised. Changing how many draws a method makes shifts all later results for the same
 * seed.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <cmath>
#include <random>

#include "engine/core/Entropy.h"
#include "engine/core/Mathf.h"

namespace engine {

void Random::InitState(uint32_t seed) {
    // Spread the seed over the four words the way a linear congruential step would.
    state_.s0 = seed;
    state_.s1 = state_.s0 * 1812433253u + 1u;
    state_.s2 = state_.s1 * 1812433253u + 1u;
    state_.s3 = state_.s2 * 1812433253u + 1u;
    // An all-zero state would make Next return 0 forever.
    if ((state_.s0 | state_.s1 | state_.s2 | state_.s3) == 0) state_.s3 = 1;
}

uint32_t Random::EntropySeed() {
    uint32_t seed = 0;
    if (ReadEntropy(&seed, sizeof seed)) return seed;
    // No entropy pool yet (very early boot): the library's source, mixed with the clock.
    std::random_device device;
    auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return device() ^ static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(ticks >> 32);
}

uint32_t Random::Next() {
    // Mixes the oldest word with the newest; the other words move down one place.
    uint32_t t = state_.s0 ^ (state_.s0 << 11);
    state_.s0 = state_.s1;
    state_.s1 = state_.s2;
    state_.s2 = state_.s3;
    state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
    return state_.s3;
}

float Random::Value() {
    // 23 bits fit a float exactly, and dividing by the largest of them makes 1 reachable.
    return static_cast<float>(Next() & 0x7FFFFFu) / 8388607.0f;
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits because max - min can overflow an int. Range(-2, 3) has span 5 and gives
    // -2 to 2.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Next() % span));
}

Vector2 Random::InsideUnitCircle() {
    float a = Value() * 2.0f * Mathf::PI;
    // Area grows with the radius squared; without the root, points would crowd the centre.
    float r = std::sqrt(Value());
    return {r * std::cos(a), r * std::sin(a)};
}

Vector3 Random::OnUnitSphere() {
    // Slices of equal height have equal area on a sphere, so a uniform z spreads points evenly.
    float z = Range(-1.0f, 1.0f);
    float a = Value() * 2.0f * Mathf::PI;
    float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

Vector3 Random::InsideUnitSphere() {
    // Volume grows with the radius cubed, hence the cube root.
    return OnUnitSphere() * std::cbrt(Value());
}

Quaternion Random::Rotation() {
    // Uniform rotation (Shoemake).
    float u1 = Value(), u2 = Value() * 2.0f * Mathf::PI, u3 = Value() * 2.0f * Mathf::PI;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).Normalized();
}

}  // namespace engine
