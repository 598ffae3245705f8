// The recorder's clock over the system's own: local time, Sleep and the
// millisecond tick count.
#pragma once
#include "recorder/ports.h"

ClockPort RealClockPort(void);
