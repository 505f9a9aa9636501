/*
 * Holds the shared settings and resets them by assigning a fresh value.
 */
#include "shell/settings.h"

Settings settings;

void ResetSettings() { settings = Settings{}; }
