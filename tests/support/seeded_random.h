// A small generator of our own (xorshift), so that a seed gives the same
// run on every machine and in both builds.
#pragma once
#include <stdint.h>

struct Random {
    uint64_t State;
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return (uint32_t)(State >> 16);
    }
    int Below(int n) { return n > 0 ? (int)(Next() % (uint32_t)n) : 0; }
    bool OneIn(int n) { return Below(n) == 0; }
};
