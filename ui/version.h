// The program's version: the About box shows it, the version resource
// carries it, and the release is named after it (scripts/dist.sh reads the
// two numbers from here). Kept to plain defines so that the resource script
// can take it too.
#pragma once

#define TARVOLIN_VERSION_MAJOR 1
#define TARVOLIN_VERSION_MINOR 4
// The two as the About box writes them, "%d.%02d".
#define TARVOLIN_VERSION_TEXT "1.04"
