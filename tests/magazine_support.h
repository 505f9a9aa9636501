// Helpers for the tests of the magazine's screens: whole headless runs with timed keys
// and checks at given moments, and comparisons of what the screen shows with what the
// drawing operations would draw there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/backdrop.h"
#include "display/palette.h"
#include "display/widgets.h"
#include "input/mouse.h"
#include "input/settings.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "resources/resources.h"
#include "shell/menu.h"
#include "shell/release_lists.h"
#include "test_support.h"
#include "text/text.h"

// A script of timed input that keeps the virtual time of its end, so that checks can be
// placed between its steps.
struct Session {
    std::string script;
    double t = 0;
    std::vector<std::pair<double, std::function<void()>>> probes;

    void Wait(double seconds) {
        script += "wait " + std::to_string(seconds) + "\n";
        t += seconds;
    }
    void Line(const std::string& line, double after) {
        script += line + "\n";
        Wait(after);
    }
    void Key(const std::string& name, double after = 0.3) { Line("key " + name, after); }
    void Click(int x, int y, double after = 0.5) {
        Line("click " + std::to_string(x) + " " + std::to_string(y), after);
    }
    // A check at the end of the last wait, just before the next line's input.
    void Check(std::function<void()> probe) { probes.emplace_back(t - 0.005, std::move(probe)); }
    // From power-on to the main menu: the input prompt answered, the start-up screen left.
    void ToMainMenu(bool mouse) {
        Wait(1);
        if (mouse)
            Key("m", 4);
        else
            Wait(4);
        Key("Space", 20);
    }
};

// The whole program headless over the session's script; the exit status, or nullopt.
inline std::optional<int> RunMagazine(const Session& s, HeadlessOptions options = {}) {
    ResetMagazine();
    HeadlessReset(options);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_TRUE(ParseScript(s.script, events, error)) << error;
    HeadlessSetScript(std::move(events));
    for (const auto& [at, probe] : s.probes) HeadlessProbe(at, probe);
    return HeadlessRun([] {
        InitialiseProgram();
        Main();
    });
}

inline HeadlessOptions KeyboardOnly() {
    HeadlessOptions o;
    o.mouse = false;
    return o;
}

// The magazine's start-up work without the start-up screen: data files, fonts, menus,
// lists, mode 13h with the menu colours. For tests of single screens.
inline void PrepareScreens(HeadlessOptions options = KeyboardOnly()) {
    ResetMagazine();
    HeadlessReset(options);
    mouseEnabled = false;
    InitialiseProgram();
    BuildReleaseLists(settings.sortType);
    SetVideoMode(0x13);
    CopyMenuBackdrop();
    SetUpUiPalette();
}

inline uint8_t Pixel(int x, int y) { return pc::VideoMemory()[y * pc::kScreenWidth + x]; }

// Whether the screen rectangle x0..x1, y0..y1 shows exactly what `draw` puts there over
// the screen as it is. The screen is left as it was.
inline bool RegionShows(int x0, int y0, int x1, int y1, const std::function<void()>& draw) {
    std::vector<uint8_t> saved(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
    const uint8_t colour = textState.textColour, mode = textState.styledTextMode;
    draw();
    bool same = true;
    for (int y = y0; y <= y1 && same; ++y)
        for (int x = x0; x <= x1; ++x)
            if (pc::VideoMemory()[y * pc::kScreenWidth + x] != saved[static_cast<size_t>(y * pc::kScreenWidth + x)]) {
                same = false;
                break;
            }
    std::memcpy(pc::VideoMemory(), saved.data(), saved.size());
    textState.textColour = colour;
    textState.styledTextMode = mode;
    return same;
}

// Whether the button with that label stands at (x, y).
inline bool ShowsButton(int x, int y, const std::string& label) {
    const int right = x + 2 + 6 * static_cast<int>(label.size());
    return RegionShows(x - 2, y - 1, right, y + 7,
                       [&] { DrawButton(static_cast<int16_t>(x), static_cast<int16_t>(y), label); });
}

// Whether the text stands at (x, y) on a background of one colour: the glyph pixels of
// exactly that text, and the background everywhere else in its cells.
inline bool ShowsText(int x, int y, const std::string& text, uint8_t background) {
    int width = 0, cell = fontWidth[1] + 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == kFontCode && i + 1 < text.size()) cell = text[i + 1] == '2' ? fontWidth[2] + 1 : fontWidth[1] + 1;
        if (b == kColourCode || b == kFontCode)
            ++i;
        else
            width += cell;
    }
    const int x1 = std::min(319, x + width);
    return RegionShows(x, y, x1, y + 6, [&] {
        for (int row = y; row <= y + 6; ++row)
            for (int col = x; col <= x1; ++col) pc::VideoMemory()[row * pc::kScreenWidth + col] = background;
        DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
    });
}

// Runs one part of the magazine (a screen) over the session's script, the script's times
// counted from now; the exit status, or nullopt when the part returned.
inline std::optional<int> RunScreen(const Session& s, const std::function<void()>& part) {
    const double start = HeadlessSeconds();
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_TRUE(ParseScript(s.script, events, error)) << error;
    for (ScriptEvent& e : events) e.at += static_cast<int64_t>(start * 1193180.0);
    HeadlessSetScript(std::move(events));
    for (const auto& [at, probe] : s.probes) HeadlessProbe(start + at, probe);
    return HeadlessRun(part);
}
