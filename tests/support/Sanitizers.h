#pragma once

// AddressSanitizer brings its own malloc, free and operator new, set up before
// any of this program's code runs. The tests' counting interposers would hand
// it memory from glibc's allocator (and run before it is initialised), so an
// ASan build leaves them out and the tests that need their counts skip.
#if defined(__SANITIZE_ADDRESS__)
    #define BRINDLEX_ASAN 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define BRINDLEX_ASAN 1
    #endif
#endif
#ifndef BRINDLEX_ASAN
    #define BRINDLEX_ASAN 0
#endif

#define BRINDLEX_ALLOCATION_COUNTS_OFF_REASON \
    "allocation and call counting is left out under AddressSanitizer, which owns malloc and operator new"

// For a test body whose verdict rests on the interposers' counts.
#define BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS() \
    do \
    { \
        if (BRINDLEX_ASAN) \
            GTEST_SKIP() << BRINDLEX_ALLOCATION_COUNTS_OFF_REASON; \
    } while (false)
