/*
 * Has JUCE generate the program's entry point, which runs BrindlexApplication.
 */
#include "application/BrindlexApplication.h"

START_JUCE_APPLICATION (BrindlexApplication)
