// Links into the issue: a page named on the command line opens through the menus' own
// entries (the same screen as the reader's keys reach, and Escape goes back the same way),
// a link to nothing opens the main menu and says why, every page's link opens it again,
// and each screen is told in words: a review exactly as its saved file holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "content/issue_files.h"
#include "content/page_links.h"
#include "content/page_viewer.h"
#include "magazine_support.h"
#include "platform/core/backend_services.h"
#include "shell/open_page.h"
#include "sound/sound_driver.h"

namespace {

// One snapshot of a screen, taken twice per link case: once after the keys and once after the
// link. The pixels and the palette are kept apart because two frames can hold equal colour numbers
// and still look different.
struct Shown {
    std::vector<uint8_t> frame;
    std::array<uint8_t, 768> dac{};
    std::string link, text;
};

// Called from a check while the program runs. Everything is copied, since later drawing overwrites
// video memory before the test compares the snapshots.
Shown ScreenNow() {
    Shown s;
    s.frame.assign(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes);
    // The 256 colours lie as triples, so colour i fills dac[i * 3] to dac[i * 3 + 2]; colour 255
    // ends at index 767, the last of the 768 bytes.
    for (int i = 0; i < 256; ++i)
        HeadlessDac(static_cast<uint8_t>(i), s.dac[i * 3], s.dac[i * 3 + 1], s.dac[i * 3 + 2]);
    s.link = HeadlessScreenLink();
    s.text = HeadlessScreenText();
    return s;
}

HeadlessOptions Opening(const std::string& link) {
    HeadlessOptions o = KeyboardOnly();
    o.commandLine = "/M " + link;  // without a mouse driver the answer goes unasked
    return o;
}

// Binary mode keeps each CR LF as the program wrote it. A file that cannot be opened gives an
// empty string, so the caller has to check for that before comparing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LinkCase {
    const char* link;
    std::vector<const char*> keys;  // from the main menu to the same screen
    bool page;                      // a page (its pixels stand still; a menu's balls move)
    const char* shownLink;          // the link the screen then tells
    int escapes;                    // Escapes from it to the main menu
};

}  // namespace

// Each case is run twice from power-on, first with keys from the main menu and then with the link
// on the command line, and the two snapshots are compared afterwards. The link run also checks
// that the same number of Escapes leads back to the main menu.
TEST(OpenPage, EachLinkShowsWhatTheReadersKeysReachAndEscapeGoesBackTheSameWay) {
    // The second case spells the name in other letter cases and still expects "review=Dragonmo":
    // the match ignores case, and the link told afterwards has the issue's own spelling.
    const std::vector<LinkCase> cases = {
        {"review=Dragonmo", {"Enter", "Enter", "Enter"}, true, "review=Dragonmo", 3},
        {"review=dRAGONMO", {"Enter", "Enter", "Enter"}, true, "review=Dragonmo", 3},
        {"article=1", {"Down", "Down", "Enter", "Enter"}, true, "article=1", 2},
        {"article=3", {"Down", "Down", "Down", "Enter", "Enter"}, true, "article=3", 2},
        {"rankings", {"Down", "Down", "Down", "Enter", "Down", "Down", "Enter"}, true, "rankings", 2},
        {"rankings-cumulative=size",
         {"Down", "Down", "Down", "Enter", "Down", "Enter", "PageDown"},
         true,
         "rankings-cumulative=size",
         2},
        {"menu=groups", {"Enter"}, false, "menu=groups", 1},
        {"menu=scoring", {"Down", "Down", "Down", "Enter"}, false, "menu=scoring", 1},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.link);
        TempDirectory dir;
        Shown byKeys, byLink;
        Session keys;
        keys.ToMainMenu(false);
        for (const char* k : c.keys) keys.Key(k, 2);
        // The lambda writes to a local by reference. That works because the checks run inside
        // RunMagazine, while byKeys is still in scope.
        keys.Check([&] { byKeys = ScreenNow(); });
        // These Escapes return to the main menu; the one after them leaves the program, with a
        // longer wait for the closing fade. Without that last Escape the run would not end with
        // status 0.
        for (int i = 0; i < c.escapes; ++i) keys.Key("Escape", 2);
        keys.Key("Escape", 10);
        EXPECT_EQ(RunMagazine(keys, KeyboardOnly()), 0);

        Session link;
        link.Wait(4);  // the prompt answered, the start-up screen passed
        link.Check([&] { byLink = ScreenNow(); });
        for (int i = 0; i < c.escapes; ++i) link.Key("Escape", 2);
        // Reaching the main menu is not enough: depth 0 shows that no menu is left on the way
        // back, so the next Escape quits.
        link.Check([&] {
            EXPECT_EQ(menus.currentMenu, kMainMenu);
            EXPECT_EQ(menus.depth, 0);
            EXPECT_EQ(HeadlessScreenLink(), "menu=main");
        });
        link.Key("Escape", 10);
        EXPECT_EQ(RunMagazine(link, Opening(c.link)), 0);
        EXPECT_TRUE(HeadlessErrorLines().empty());

        EXPECT_EQ(byLink.link, c.shownLink);
        EXPECT_EQ(byKeys.link, c.shownLink);
        // Link and text are compared for menus too; only the pixel and colour comparisons below
        // are limited to pages.
        EXPECT_EQ(byLink.text, byKeys.text);
        if (c.page) {
            EXPECT_TRUE(byLink.frame == byKeys.frame) << "the page's pixels differ";
            EXPECT_TRUE(byLink.dac == byKeys.dac) << "the page's colours differ";
        }
    }
}

// Covers links that are badly formed and links that are well formed but name something the issue
// lacks. Both kinds must leave the program running normally, with one line that gives the reason.
TEST(OpenPage, ALinkToNothingOpensTheMainMenuAndSaysWhy) {
    // The second string of each pair is only a fragment of the expected reason, looked for
    // anywhere in the error line.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"review=Nothing", "the issue has no review of that name"},
        {"review=Notes_fr", "the issue has no review of that name"},  // an article's entry is no review
        {"article=9", "the articles are 1 to 5"},
        {"rankings=best", "rankings is followed by nothing, =score or =size"},
        {"menu=types", "the menus are main"},
        {"reviews", "a page is review=NAME"},
        {"review=Dragonmo article=3", "a link opens one page"},
    };
    for (const auto& [link, why] : cases) {
        SCOPED_TRACE(link);
        TempDirectory dir;
        Session s;
        s.Wait(4);
        s.Check([] {
            EXPECT_EQ(menus.currentMenu, kMainMenu);
            EXPECT_EQ(menus.depth, 0);
            EXPECT_EQ(HeadlessScreenLink(), "menu=main");
        });
        s.Key("Escape", 10);
        EXPECT_EQ(RunMagazine(s, Opening(link)), 0);
        // An ASSERT, because the next line reads element 0 and must not be reached when there is
        // no error line.
        ASSERT_EQ(HeadlessErrorLines().size(), 1u);
        const std::string& line = HeadlessErrorLines()[0];
        // rfind with position 0 can match only at the start of the string, so a result of 0 means
        // the line begins with this prefix.
        EXPECT_EQ(line.rfind("cannot open \"" + std::string(link) + "\": ", 0), 0u) << line;
        EXPECT_NE(line.find(why), std::string::npos) << line;
        EXPECT_NE(line.find("the main menu is open instead"), std::string::npos) << line;
    }
}

// The mouse stays available in both runs, unlike with KeyboardOnly, so mouseEnabled depends on the
// answer alone.
TEST(OpenPage, ThePromptTakesTheCommandLinesAnswer) {
    for (const char answer : {'M', 'N'}) {
        TempDirectory dir;
        Session s;
        s.Wait(4);
        s.Check([answer] {
            EXPECT_EQ(mouseEnabled, answer == 'M');
            EXPECT_EQ(HeadlessScreenLink(), "article=1");
        });
        // Two Escapes lead from the article to the main menu, and the third leaves the program.
        s.Key("Escape", 2);
        s.Key("Escape", 2);
        s.Key("Escape", 10);
        HeadlessOptions o;
        o.commandLine = std::string("/") + answer + " article=1";
        EXPECT_EQ(RunMagazine(s, o), 0);
        // The prompt is still printed when the command line has already answered it.
        EXPECT_NE(HeadlessConsoleOutput().find("Use:  [M]ouse [N]one"), std::string::npos);
    }
}

// Checks the form alone, with no issue loaded: "review=a" passes whether or not such a review
// exists. A review name has one to eight characters, so "12345678" passes and "123456789" does
// not.
TEST(PageLinks, WellFormedLinksAndTheReasonsOthersAreNot) {
    for (const char* good :
         {"review=Dragonmo", "review=a", "review=Super_Ga", "review=12345678", "article=1", "article=5", "rankings",
          "rankings=score", "rankings=size", "rankings-cumulative", "rankings-cumulative=size", "menu=main",
          "menu=groups", "menu=notes", "menu=adverts", "menu=scoring"}) {
        std::string why;
        EXPECT_TRUE(PageLinkWellFormed(good, why)) << good << ": " << why;
    }
    // The words of a link are matched with their case, so "Review=" and "menu=Main" fail, although
    // the case of a review's name does not matter when it is looked up.
    for (const char* bad :
         {"",          "review=",   "review=123456789", "review=a.b", "review=a b",      "review=a/b", "review=a\\b",
          "article=0", "article=6", "article=",         "article=12", "article=-1",      "rankings-",  "rankingsize",
          "rankings=", "menu=",     "menu=Main",        "menu=types", "Review=Dragonmo", "/M",         "--open"}) {
        std::string why;
        EXPECT_FALSE(PageLinkWellFormed(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// A round trip for the menus' page entries: the link is taken from the page, the menus are placed
// by that link, and they must end on the very menu and entry the page came from.
TEST(PageLinks, EveryPageTheMenusOpenHasALinkThatOpensItThereAgain) {
    TempDirectory dir;
    PrepareScreens();
    int pages = 0;
    for (uint8_t m = 1; m <= kMenuCount; ++m) {
        for (uint8_t e = 1; e <= menus.MenuTable[m].count; ++e) {
            const MenuEntry& entry = menus.MenuTable[m].entries[e];
            // For an ordinary page the entry's argument is the page number. The two ranking kinds
            // have fixed pages instead, so the argument is replaced before the page is loaded.
            uint8_t page = entry.argument;
            if (entry.kind == kMenuBySize) page = kRankingsBySizePage;
            if (entry.kind == kMenuByScore) page = kRankingsByScorePage;
            if (entry.kind != kMenuPage && entry.kind != kMenuBySize && entry.kind != kMenuByScore) continue;
            const bool rankings = entry.kind != kMenuPage;
            for (const int line : {1, 27}) {
                if (line > 1 && !rankings) continue;  // only a ranking page's link names a screen of it
                LoadPage(page);
                const std::string link = LinkOfPage(page, line);
                SCOPED_TRACE(link);
                ASSERT_FALSE(link.empty()) << "page " << int(page);
                // PlaceMenusAt changes the menu state that both outer loops read, so the state is
                // put back before the next entry.
                const MenuState saved = menus;
                OpenRequest request;
                std::string why;
                ASSERT_TRUE(PlaceMenusAt(link, request, why)) << why;
                EXPECT_EQ(menus.currentMenu, m);
                EXPECT_EQ(request.openEntry, e);
                // The line given is that of the screen the link was taken from.
                EXPECT_EQ(1 + (request.firstLine - 1) / viewer.LinesPerPage, 1 + (line - 1) / viewer.LinesPerPage);
                menus = saved;
                ++pages;
            }
        }
    }
    // Guards against passing with nothing tested, as would happen if the menus were empty.
    EXPECT_GT(pages, 0);
}

TEST(ScreenText, AReviewIsToldAsItsSavedFileHoldsItAndAMenuMarksItsSelection) {
    TempDirectory dir;
    std::string reviewText, menuText, optionsText;
    Session s;
    s.Wait(4);
    s.Check([&] { reviewText = HeadlessScreenText(); });
    // Writes the review to Dragonmo.rev, which is read after the run and compared with the text
    // told on screen.
    s.Key("e", 2);
    s.Key("PageDown", 1);
    s.Check([&] { EXPECT_EQ(HeadlessScreenText(), reviewText) << "a page turn tells the same page"; });
    for (int i = 0; i < 3; ++i) s.Key("Escape", 2);
    s.Key("Down", 1);
    s.Check([&] { menuText = HeadlessScreenText(); });
    // From "BBS Adverts" the first Up goes to "Reviews" and the second wraps round to "Options",
    // which Enter then opens.
    s.Key("Up", 0.5);
    s.Key("Up", 0.5);
    s.Key("Enter", 2);
    // Switches the sound off, which the options text taken next must already show.
    s.Key("s", 1);
    s.Check([&] { optionsText = HeadlessScreenText(); });
    s.Key("Escape", 2);
    s.Key("Escape", 10);
    EXPECT_EQ(RunMagazine(s, Opening("review=Dragonmo")), 0);

    std::string saved = ReadFile("Dragonmo.rev");
    ASSERT_FALSE(saved.empty());
    // Each CR of a CR LF erased (GCC 12 at -O2 takes a replace here for an overlapping
    // copy inside std::string, a false -Wrestrict).
    for (size_t at; (at = saved.find("\r\n")) != std::string::npos;) saved.erase(at, 1);
    EXPECT_EQ(reviewText, saved);
    EXPECT_EQ(reviewText.rfind("Game Name:Dragonmoor Chronicles II\n\nGame Type         : Role Playing\n", 0), 0u)
        << reviewText;

    EXPECT_EQ(menuText, "Main menu\nReviews\nBBS Adverts (selected)\nAuthor's Notes\nGroup Scoring\nOptions\n[Quit]\n");
    EXPECT_NE(optionsText.find("Options\nSound is     : off\nSorted by    : Group\nKeb Balls are: on\n"),
              std::string::npos)
        << optionsText;
    // Read after the run has ended, so this is the closing screen's text; that screen has no link
    // of its own.
    EXPECT_EQ(HeadlessScreenText(), "A \u00b7 Brimwork \u00b7 Release\n\nCorvanta  Issue# 2 '93\nFebruary 7th, 1993\n");
    EXPECT_EQ(HeadlessScreenLink(), "");
}

TEST(OpenPage, TheSettingsWordsSetTheOptionsAndAreToldBack) {
    struct Case {
        const char* line;
        bool soundOn, ballsOn;
        uint8_t sortType;
        uint16_t volume;  // the music's volume at the main menu
        const char* told;
        const char* error;  // the error line's reason, or "" for none
    };
    // With the sound off the volume is 0 and the words told back leave it out. A volume of 300 is
    // cut to 255 and reported, and an unknown word for the balls leaves them on.
    const std::vector<Case> cases = {
        {"/M sound=off balls=off sort=type menu=main", false, false, 2, 0, "/M sound=off balls=off sort=type", ""},
        {"/M sound=on volume=100 menu=main", true, true, 1, 100, "/M sound=on volume=100 balls=on sort=group", ""},
        {"/N volume=300 balls=maybe menu=main", true, true, 1, 255, "/N sound=on volume=255 balls=on sort=group",
         "volume is 0 to 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDirectory dir;
        Session s;
        s.Wait(4);
        s.Check([&] {
            EXPECT_EQ(settings.soundOn, c.soundOn);
            EXPECT_EQ(settings.ballsOn, c.ballsOn);
            EXPECT_EQ(settings.sortType, c.sortType);
            EXPECT_EQ(soundDriver.masterVolume.load(), c.volume);
            EXPECT_EQ(SettingsWords(), c.told);
            EXPECT_EQ(HeadlessScreenLink(), "menu=main");
        });
        s.Key("Escape", 10);
        HeadlessOptions o;
        o.commandLine = c.line;
        EXPECT_EQ(RunMagazine(s, o), 0);
        // An empty reason has the terminating zero as its first character, so this is false for
        // the cases that expect no error.
        if (*c.error) {
            ASSERT_EQ(HeadlessErrorLines().size(), 2u);  // the volume's and the balls' words
            EXPECT_NE(HeadlessErrorLines()[0].find(c.error), std::string::npos) << HeadlessErrorLines()[0];
        } else {
            EXPECT_TRUE(HeadlessErrorLines().empty());
        }
    }
}

// One run goes through links asked for from a menu and from a page, then a link that fails, then
// two screens without a link, which are described by the entries to choose from the nearest linked
// screen.
TEST(OpenPage, ALinkAskedForDuringTheRunOpensAsTheCommandLinesAndTellsTheWayToScreensWithout) {
    TempDirectory dir;
    Session s;
    s.ToMainMenu(false);
    s.Key("Down", 1);
    s.Check([] { RequestLink("review=Dragonmo"); });  // from the main menu
    s.Wait(3);
    s.Check([] {
        EXPECT_EQ(HeadlessScreenLink(), "review=Dragonmo");
        EXPECT_EQ(menus.depth, 2);   // placed as the reader would have come: the groups, the list
        RequestLink("menu=groups");  // from a page
    });
    s.Wait(3);
    s.Check([] {
        EXPECT_EQ(HeadlessScreenLink(), "menu=groups");
        RequestLink("review=Nothing");  // a link to nothing: the run stays, and says why
    });
    s.Wait(2);
    // Works only if the failed link left the groups menu open: Down moves to its second entry, and
    // that is the 2 expected in the path.
    s.Key("Down", 0.5);
    s.Key("Enter", 2);  // the second group's list: no link; the way to it from the groups
    s.Check([] {
        EXPECT_EQ(HeadlessScreenLink(), "");
        const pc::ScreenPlace& place = ScreenPlaceNow();
        EXPECT_EQ(place.kind, pc::kMenuScreen);
        EXPECT_EQ(place.from, "menu=groups");
        // The path is read only once a step is known to exist. A failed ASSERT leaves just this
        // lambda, and the run goes on.
        ASSERT_EQ(place.steps, 1);
        EXPECT_EQ(place.path[0], 2);
        EXPECT_EQ(place.at, 1);
    });
    s.Key("Escape", 2);
    s.Key("Escape", 2);
    // The selection is back on the first entry of the main menu, so one Up wraps round to the
    // fifth, "Options".
    s.Key("Up", 0.5);
    s.Key("Enter", 2);  // the options: the way to them is the main menu's fifth entry
    s.Check([] {
        EXPECT_EQ(ScreenPlaceNow().from, "menu=main");
        ASSERT_EQ(ScreenPlaceNow().steps, 1);
        EXPECT_EQ(ScreenPlaceNow().path[0], 5);
    });
    s.Key("Escape", 2);
    s.Key("Escape", 10);
    EXPECT_EQ(RunMagazine(s, KeyboardOnly()), 0);
    ASSERT_EQ(HeadlessErrorLines().size(), 1u);
    EXPECT_EQ(HeadlessErrorLines()[0].rfind("cannot open \"review=Nothing\": ", 0), 0u) << HeadlessErrorLines()[0];
}

// Takes three frames, with the pointer shown, hidden and shown again. The first two may differ
// only around the pointer, and the third must equal the first.
TEST(OpenPage, APointerTheHostHidesIsNotDrawnUntilItShowsAgain) {
    TempDirectory dir;
    std::vector<uint8_t> shown, hidden, again;
    const auto frame = [] { return std::vector<uint8_t>(pc::VideoMemory(), pc::VideoMemory() + pc::kScreenBytes); };
    Session s;
    s.Line("mouse 40 180", 4);  // over the backdrop, clear of the menu and the balls' paths
    s.Check([&] {
        // The frame is copied before the pointer is hidden, and the next wait gives the program
        // time to redraw without it.
        shown = frame();
        SetPointerHidden(true);
    });
    s.Wait(1);
    s.Check([&] {
        hidden = frame();
        SetPointerHidden(false);
    });
    s.Wait(1);
    s.Check([&] { again = frame(); });
    s.Key("Escape", 10);
    HeadlessOptions o;
    // The balls are off because their movement would change pixels between the frames and be
    // counted as differences outside the pointer.
    o.commandLine = "/M balls=off menu=main";
    EXPECT_EQ(RunMagazine(s, o), 0);
    ASSERT_EQ(shown.size(), hidden.size());
    int differing = 0, outside = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == hidden[i]) continue;
        ++differing;
        // Turns an index back into a position: with 320 pixels a row, index 57640 gives column 40
        // and row 180, the point the mouse was moved to.
        const int x = static_cast<int>(i % pc::kScreenWidth), y = static_cast<int>(i / pc::kScreenWidth);
        if (x < 35 || x > 45 || y < 175 || y > 185) ++outside;  // the pointer's 11 x 11 box
    }
    EXPECT_GT(differing, 0) << "the pointer is still drawn";
    EXPECT_EQ(outside, 0) << "more than the pointer changed";
    EXPECT_TRUE(again == shown) << "shown again, the pointer is drawn where it was";
}
