// Where the guard goes in a page, and which links lose their rel, on pages
// written to slip past a careless search.
#include "starter/serve/PageGuard.h"

#include <gtest/gtest.h>

namespace pw::serve {
namespace {

// Checks two rewrites of page bytes: putting the guard's tags ahead of the first thing that could
// run, and renaming the rel of links that connect ahead. Tables of pages go through BytesOf into
// the function under test and come back through TextOf, so that a failure prints readable text.
// The UTF-16 page is compared as raw bytes instead.
Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string TextOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(PageGuardTest, TagsGoBeforeAnythingThatCouldRun)
{
    struct Case {
        const char* name;
        std::string page;
        // An XML page may hold only one root element, so there the tags go inside it instead of
        // before it.
        bool xml;
        std::string expected;
    };
    // [G] marks the exact place of insertion. HTML also ends a comment at --!> and right after an
    // abrupt opening, so a search for the usual ending alone would put the tags behind a script
    // that runs.
    const std::vector<Case> cases = {
        {"a plain page", "<html><head></head></html>", false, "[G]<html><head></head></html>"},
        {"after the doctype", "<!DOCTYPE html>\n<html>", false, "<!DOCTYPE html>\n[G]<html>"},
        {"a script before the head", "<!doctype html><script>x()</script><head>", false,
         "<!doctype html>[G]<script>x()</script><head>"},
        {"a head inside a comment", "<!-- <head> --><script>x()</script>", false,
         "<!-- <head> -->[G]<script>x()</script>"},
        {"a comment closed by --!>", "<!-- a --!><script>x()</script>-->", false,
         "<!-- a --!>[G]<script>x()</script>-->"},
        {"an abrupt comment", "<!--><script>x()</script>-->", false, "<!-->[G]<script>x()</script>-->"},
        {"a byte-order mark", "\xef\xbb\xbf<p>", false, "\xef\xbb\xbf[G]<p>"},
        {"XHTML: inside the root", "<?xml version=\"1.0\"?>\n<html xmlns=\"a>b\"><head/>", true,
         "<?xml version=\"1.0\"?>\n<html xmlns=\"a>b\">[G]<head/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(WithTagsFirst(BytesOf(c.page), "[G]", c.xml)), c.expected) << c.name;
}

TEST(PageGuardTest, Utf16PagesGetTheTagsInUtf16)
{
    // The byte-order mark ff fe means little-endian: each ASCII character is its own byte and then
    // a zero. The three characters of the tag become six bytes, placed after the mark.
    const Bytes page = {0xff, 0xfe, '<', 0, 'p', 0, '>', 0};
    EXPECT_EQ(WithTagsFirst(page, "<g>", false), (Bytes{0xff, 0xfe, '<', 0, 'g', 0, '>', 0, '<', 0, 'p', 0, '>', 0}));
}

TEST(PageGuardTest, LinksThatConnectAheadLoseTheirRel)
{
    struct Case {
        std::string page;
        std::string expected;
    };
    // Only the l of rel becomes v, so the page keeps its length and the other letters their case,
    // as in REL to REv. A hint's name in the title of a stylesheet link changes nothing, and linkx
    // is another element.
    const std::vector<Case> cases = {
        {"<link rel=preconnect href=http://x/>", "<link rev=preconnect href=http://x/>"},
        {"<LINK REL=\"DNS-Prefetch\" href=//x>", "<LINK REv=\"DNS-Prefetch\" href=//x>"},
        {"<link/rel='prefetch'/href=x>", "<link/rev='prefetch'/href=x>"},
        {"<link href=\"a>b\" rel=prerender>", "<link href=\"a>b\" rev=prerender>"},
        {"<link rel=\"stylesheet\" title=preconnect href=a.css>",
         "<link rel=\"stylesheet\" title=preconnect href=a.css>"},
        {"<linkx rel=preconnect>", "<linkx rel=preconnect>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(WithoutConnectionHints(BytesOf(c.page))), c.expected) << c.page;
}

}  // namespace
}  // namespace pw::serve
