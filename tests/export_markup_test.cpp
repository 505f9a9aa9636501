// The exported pages' markup of a page line: its colour and font codes as spans, its text
// escaped and otherwise exactly the saved review's; the links between pages; and the
// templates the documents are filled from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.h"

namespace {

// Compares the markup of page lines and the links between pages with fixed expected text. The
// colour is carried from line to line in a variable the caller owns: LineMarkup starts with it and
// leaves in it the colour in force at the line's end, so a page's lines have to be rendered in
// order. PlainLine gives the same line with its codes taken out.
struct LineCase {
    const char* line;
    char colourBefore;
    const char* markup;
    const char* plain;
    char colourAfter;
};

TEST(ExportMarkup, CodesBecomeSpansAndTheTextStaysTheSavedReviews) {
    const LineCase cases[] = {
        {"\xFA"
         "1Game Name:\xFA"
         "4\xFB"
         "2Bog Frogs",
         '4', "<span class=\"c1\">Game Name:</span><span class=\"c4 f2\">Bog Frogs</span>", "Game Name:Bog Frogs", '4'},
        {"no code: the colour left by the line before", '5',
         "<span class=\"c5\">no code: the colour left by the line before</span>",
         "no code: the colour left by the line before", '5'},
        {"A & B <C> \"quoted\"", '4', "<span class=\"c4\">A &amp; B &lt;C&gt; &quot;quoted&quot;</span>",
         "A & B <C> \"quoted\"", '4'},
        {"  \xFA"
         "1[Quality: ",
         '4', "  <span class=\"c1\">[Quality: </span>", "  [Quality: ", '1'},
        {"a letter after the code: \xFAxcolour 0", '4',
         "<span class=\"c4\">a letter after the code: </span><span class=\"c0\">colour 0</span>",
         "a letter after the code: colour 0", '0'},
        {"a code at the very end\xFA", '3', "<span class=\"c3\">a code at the very end</span>",
         "a code at the very end", '3'},
        {"\xFA"
         "5",
         '4', "", "", '5'},
        {"                    ", '4', "                    ", "                    ", '4'},
    };
    for (const LineCase& c : cases) {
        char colour = c.colourBefore;
        EXPECT_EQ(LineMarkup(c.line, colour), c.markup) << c.line;
        EXPECT_EQ(colour, c.colourAfter) << c.line;
        EXPECT_EQ(PlainLine(c.line), c.plain) << c.line;
    }
}

TEST(ExportMarkup, LinksAreRelativeAtMostOneFolderDeep) {
    EXPECT_EQ(Href("index", "reviews/Bog_Frog", ".html"), "reviews/Bog_Frog.html");
    EXPECT_EQ(Href("reviews/Bog_Frog", "reviews/Vault_Ru", ".html"), "Vault_Ru.html");
    // The extension goes in front of the # part, and the ../ leads out of the folder the linking
    // page stands in.
    EXPECT_EQ(Href("reviews/Bog_Frog", "index#group-4", ".xhtml"), "../index.xhtml#group-4");
    EXPECT_EQ(Href("reviews/Bog_Frog", "rankings/by-size", ".html"), "../rankings/by-size.html");
    EXPECT_EQ(Href("index", "index#options", ".html"), "index.html#options");
}

// The book's identifier: RFC 4122's name-based UUID, as Python's uuid.uuid5 gives it.
TEST(ExportMarkup, NameBasedUuidIsVersion5) {
    EXPECT_EQ(NameBasedUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_EQ(NameBasedUuid("6ba7b811-9dad-11d1-80b4-00c04fd430c8", "http://python.org/"),
              "4c565f0d-3f5a-5890-b41b-20cf47701c5e");
}

// A template takes its values as they are, each placeholder as often as it stands; a
// placeholder without a value, a value without a placeholder, a value given twice and a
// "{{" that opens no placeholder are errors that name the file (and the line), and leave
// the output as it was.
TEST(ExportTemplate, FillsEveryPlaceholderAndNamesWhatDoesNotFit) {
    const TemplateFile page{"page.html", "<title>{{title}}</title>\n<p>{{title}}: {{body_2}}</p>\n"};
    std::string out, error;
    ASSERT_TRUE(FillTemplate(page, {{"body_2", "<b>x</b>"}, {"title", "A &amp; {{B}}"}}, out, error)) << error;
    EXPECT_EQ(out, "<title>A &amp; {{B}}</title>\n<p>A &amp; {{B}}: <b>x</b></p>\n");
    ASSERT_TRUE(FillTemplate({"container.xml", "<rootfiles/>\n"}, {}, out, error)) << error;
    EXPECT_EQ(out, "<rootfiles/>\n");

    struct Case {
        const char* text;
        std::vector<TemplateValue> values;
        const char* error;
    };
    const Case cases[] = {
        {"<p>\n{{title}} {{heading}}</p>\n",
         {{"title", "T"}},
         "t.html line 2: the placeholder {{heading}} has no value"},
        {"<p>{{title}}</p>", {{"title", "T"}, {"body", "B"}}, "t.html: the value body has no placeholder {{body}}"},
        {"<p>{{title}}</p>", {{"title", "T"}, {"title", "U"}}, "t.html: the value title is given twice"},
        {"<p>\n\n{{title</p>\n", {{"title", "T"}}, "t.html line 3: \"{{title</p>\" is not a placeholder"},
        {"<p>{{ title }}</p>", {{"title", "T"}}, "t.html line 1: \"{{ title }}</p>\" is not a placeholder"},
        {"<p>{{}}</p>", {}, "t.html line 1: \"{{}}</p>\" is not a placeholder"},
    };
    for (const Case& c : cases) {
        out = "before";
        EXPECT_FALSE(FillTemplate({"t.html", c.text}, c.values, out, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(out, "before") << c.text;
    }
}

}  // namespace
