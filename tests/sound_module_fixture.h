// Small tracker modules built in memory: a header, patterns and samples, written out as
// the file the player loads. Shared by the player's tests and the fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ModuleFixture {
    std::vector<uint8_t> head = std::vector<uint8_t>(1084, 0);  // title .. tag
    std::vector<std::array<uint8_t, 1024>> patterns;
    std::array<std::vector<int8_t>, 32> sampleData{};  // 1..31

    explicit ModuleFixture(int patternCount = 1, const char* tag = "M.K.") {
        patterns.resize(static_cast<size_t>(patternCount));
        for (auto& p : patterns) p.fill(0);
        for (int i = 0; i < 4; ++i) head[1080 + i] = static_cast<uint8_t>(tag[i]);
        head[950] = 1;
    }
    void Word(size_t at, uint32_t value) {
        head[at] = static_cast<uint8_t>(value >> 8);
        head[at + 1] = static_cast<uint8_t>(value);
    }
    void SongLength(uint8_t n) { head[950] = n; }
    void Order(int index, uint8_t pattern) { head[952 + index] = pattern; }
    // A sample of `words` words filled with `level` (or a ramp when level is 0).
    void Sample(int s, uint32_t words, uint8_t volume, uint32_t loopStartWords = 0, uint32_t loopWords = 0,
                int8_t level = 0) {
        size_t h = 20 + 30 * static_cast<size_t>(s - 1);
        Word(h + 22, words);
        head[h + 25] = volume;
        Word(h + 26, loopStartWords);
        Word(h + 28, loopWords);
        sampleData[s].resize(words > 2 ? 2 * words : 0);
        for (size_t i = 0; i < sampleData[s].size(); ++i) sampleData[s][i] = level ? level : static_cast<int8_t>(i * 7);
    }
    void Note(int pattern, int row, int channel, uint16_t period, uint8_t sample, uint8_t effect = 0,
              uint8_t parameter = 0) {
        uint8_t* n = &patterns[static_cast<size_t>(pattern)][16 * row + 4 * (channel - 1)];
        n[0] = static_cast<uint8_t>((sample & 0x10) | (period >> 8 & 0x0F));
        n[1] = static_cast<uint8_t>(period);
        n[2] = static_cast<uint8_t>((sample & 0x0F) << 4 | (effect & 0x0F));
        n[3] = parameter;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = head;
        for (const auto& p : patterns) out.insert(out.end(), p.begin(), p.end());
        for (const auto& d : sampleData)
            for (int8_t v : d) out.push_back(static_cast<uint8_t>(v));
        return out;
    }
    // Writes the module, cut to `keep` bytes when given.
    bool Write(const std::string& path, size_t keep = SIZE_MAX) const {
        std::vector<uint8_t> bytes = Bytes();
        if (keep < bytes.size()) bytes.resize(keep);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }
};
