/*
 * Holds the one shared settings object; a reset assigns a default-constructed Settings.
 */
#include "input/settings.h"

Settings settings;

void ResetSettings() { settings = Settings{}; }
