// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input), a scratch folder of the process's own, and
// the code page 932 character boundaries of a text.
#pragma once
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "reservations/reservation.h"

#define FUZZ_CHECK(condition)                                                             \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                      \
        }                                                                                 \
    } while (0)

// A fresh folder for this process, created on first use and kept for the
// run (the targets empty what they put in it). Windows form ("\dev\shm\..."),
// which the native file calls read as the host path; with a trailing "\".
const std::string& ScratchFolder();
// The same folder as the host spells it, with a trailing "/".
const std::string& ScratchHostFolder();

// Whether offset at of text[0..length) starts a character: the scan from the
// start steps over a lead byte and the byte after it (as the core does).
bool IsCharacterBoundary(const char* text, size_t length, size_t at);

// The load's rule for repeated Ids, on records in file order: the first record
// with an Id keeps it; each later one gets the next value above every Id of
// the records, and once those run out the lowest free value other than 0.
void ReplaceRepeatedIds(std::vector<Reservation>* records);
