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
    // An index below count, each as likely as its weight.
    int Weighted(const int* weights, int count) {
        int total = 0;
        for (int i = 0; i < count; ++i) total += weights[i];
        int pick = Below(total);
        for (int i = 0; i < count; ++i) {
            if (pick < weights[i]) return i;
            pick -= weights[i];
        }
        return 0;
    }
};
