// The libraries below SDL (ALSA and PulseAudio for the audio, Wayland's client for the
// video) print their own complaints on standard error when they find no device or no
// display; the desktop says what it found in one line of its own instead.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Runs `call` with standard error sent to /dev/null, and returns what it returns.
template <typename Call>
auto WithoutLibraryChatter(Call call) {
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    auto result = call();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}
