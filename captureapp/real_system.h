// The recorder's system port over Windows: the execution state of
// RecorderThread (so that sleep settings cannot end a recording), the free
// space of a disk, and the output's folders.
#pragma once
#include "recorder/ports.h"

SystemPort RealSystemPort(void);
