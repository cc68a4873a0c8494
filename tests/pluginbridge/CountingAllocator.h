#pragma once

// Allocations made through operator new by this test program so far, the
// loaded plug-ins' included.
long allocationCount();
