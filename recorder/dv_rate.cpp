#include "recorder/dv_rate.h"

int32_t DvMinutesInBytes(uint64_t bytes) {
    uint64_t minutes = bytes / DvBytesPerMinute;
    return minutes > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)minutes;
}

uint64_t DvBytesForSeconds(uint64_t seconds) {
    // A recording's seconds are below 2^23 (65535 minutes and a lead), so
    // the product stays far inside 64 bits; larger counts saturate.
    if (seconds > (UINT64_MAX - 59) / DvBytesPerMinute) return UINT64_MAX;
    return (seconds * DvBytesPerMinute + 59) / 60;
}
