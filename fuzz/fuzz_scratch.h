// The folder a fuzz target works in: made fresh inside the current one (the fuzz run's
// build folder, never /tmp) and removed with everything in it when the fuzzer ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path& FuzzScratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

// Enters a new folder STEM-XXXXXX; false when none can be made.
inline bool EnterFuzzScratchFolder(const char* stem) {
    std::string pattern = std::filesystem::absolute(std::string(stem) + "-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) return false;
    FuzzScratchFolder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path(FuzzScratchFolder().parent_path(), ignored);
        std::filesystem::remove_all(FuzzScratchFolder(), ignored);
    });
    return true;
}

// Empties the scratch folder between inputs.
inline void ClearFuzzScratchFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzScratchFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// A seed file for the corpus: when FUZZ_WRITE_SEEDS names a folder, a target writes its
// seeds there and ends instead of fuzzing.
inline const char* FuzzSeedFolder() { return std::getenv("FUZZ_WRITE_SEEDS"); }
