// Helpers shared by the tests.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell/shell.h"

// A fresh temporary directory made current for the life of the object.
struct TempDirectory {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    TempDirectory() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "corvanta-test-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        std::filesystem::current_path(path);
    }
    ~TempDirectory() {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
};

// A test that needs a SmallDisk it could not have: skipped with the reason, or failed
// when every test must run (CORVANTA_REQUIRE_ALL_TESTS, as CI builds them).
#define CORVANTA_NEED_SMALL_DISK(disk)                                                    \
    do {                                                                                  \
        if (!(disk).mounted) {                                                            \
            if (CORVANTA_REQUIRE_ALL_TESTS) FAIL() << "no small disk: " << (disk).reason; \
            GTEST_SKIP() << (disk).reason;                                                \
        }                                                                                 \
    } while (false)

// A small tmpfs mounted on a fresh folder for the life of the object, when the tests
// run as root; `reason` says why not otherwise.
struct SmallDisk {
    std::filesystem::path path;
    bool mounted = false;
    std::string reason;
    explicit SmallDisk(const char* size) {
        if (geteuid() != 0) {
            reason = "needs root to mount a small tmpfs";
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "corvanta-disk-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        const std::string options = std::string("size=") + size;
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted) reason = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
    }
    ~SmallDisk() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Takes every free byte but `leave` with one file, "filler".
    void Fill(uintmax_t leave = 0) const {
        const auto filler = path / "filler";
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        std::string chunk(4096, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
        if (leave > 0) {
            const uintmax_t size = std::filesystem::file_size(filler);
            std::filesystem::resize_file(filler, size > leave ? size - leave : 0);
        }
    }
};
