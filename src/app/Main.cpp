/*
 * Expands to the program's entry point, which creates and runs a BrindlexApplication.
 */
#include "app/BrindlexApplication.h"

START_JUCE_APPLICATION (BrindlexApplication)
