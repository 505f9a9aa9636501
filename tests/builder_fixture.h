// A stand-in issue written by program: every source the issue builder reads, of the
// exact sizes and valid for every check, with texts marked as stand-in. Tests start
// from it and break one thing at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Writes the whole stand-in issue into `dir` (created if needed).
void WriteStandInIssue(const std::filesystem::path& dir);

// File helpers for changing a fixture.
nlohmann::json ReadJsonFile(const std::filesystem::path& path);
void WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& value);
std::string ReadTextFile(const std::filesystem::path& path);
void WriteTextFile(const std::filesystem::path& path, const std::string& text);

// An 8-bit indexed PNG; `palette` holds 8-bit red, green, blue triples.
void WriteIndexedPng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& pixels,
                     const std::vector<uint8_t>& palette);
// The 8-bit PNG palette value that stands for the 6-bit DAC value v.
inline uint8_t PngLevel(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// The path of review `n` (0-based record number) of the stand-in issue, relative to it.
std::string StandInReviewPath(int n);
// The stand-in's picture pixels and palettes (6-bit), as its PNG files hold them.
std::vector<uint8_t> StandInPicturePixels(const std::string& name);
std::vector<uint8_t> StandInPalette(const std::string& name);
