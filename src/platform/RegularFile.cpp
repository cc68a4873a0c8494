/*
 * Asks stat about the path without opening it, so a FIFO cannot block the check.
 */
#include "platform/RegularFile.h"

#include <sys/stat.h>

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
