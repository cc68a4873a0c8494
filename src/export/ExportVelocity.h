#pragma once

#include "model/SampleModel.h"

// The velocity that Tonverk records give a sample: 110 for round robins that
// are not velocity-layered, else the velocity in its names, else the ordinal
// velocity ((ordinal mod 127) + 1). Callers clamp it to 0..127.
int exportVelocityForSample (const SampleModel& sample, int exportOrdinal);

// (ordinal mod 127) + 1: 1, 2, ... 127, then 1 again.
int ordinalVelocity (int exportOrdinal) noexcept;
