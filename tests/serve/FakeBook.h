// An in-memory book and search for testing the server without a container.
#pragma once

#include "format/BookArchive.h"
#include "format/BookSearch.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>

namespace pw::testing {

class FakeBook : public BookArchive {
public:
    std::map<std::string, std::string> files;  // entry name -> bytes
    std::map<std::string, std::string> records;  // record name -> bytes
    std::vector<std::string> damaged;  // listed, but fail to read
    std::vector<std::string> unreadable;  // listed, but throw when read
    std::map<std::string, Sha256Hash> storedHashes;  // entry name -> the digest's hash of its stored bytes
    std::string path = "/home/reader/private/sample-book";  // named in errors, as a book file names itself
    std::string iconImage;  // the program's icon image; none when empty
    BookSettings settings;
    std::vector<BookTocNode> toc;

    const std::vector<std::string>& FileNames() const override
    {
        names_.clear();
        for (const auto& [name, bytes] : files)
            names_.push_back(name);
        names_.insert(names_.end(), damaged.begin(), damaged.end());
        names_.insert(names_.end(), unreadable.begin(), unreadable.end());
        return names_;
    }
    bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        for (const auto& [entry, bytes] : files)
            if (Folded(entry) == Folded(name)) {
                out.assign(bytes.begin(), bytes.end());
                return true;
            }
        if (std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end())
            throw std::runtime_error("Cannot read " + path);
        error = "The entry \"" + std::string(name) + "\" of " + path + " is damaged or missing";
        return false;
    }
    std::optional<Sha256Hash> StoredHash(std::string_view name) const override
    {
        for (const auto& [entry, hash] : storedHashes)
            if (Folded(entry) == Folded(name))
                return hash;
        return std::nullopt;
    }
    bool ReadRecord(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const override
    {
        const auto found = records.find(std::string(name));
        if (found == records.end()) {
            error = path + " holds no entry \"" + std::string(name) + "\"";
            return false;
        }
        out.assign(found->second.begin(), found->second.end());
        return true;
    }
    bool ReadIconImage(std::vector<std::uint8_t>& out, std::string& error) const override
    {
        out.assign(iconImage.begin(), iconImage.end());
        error = iconImage.empty() ? "no icon" : "";
        return !iconImage.empty();
    }
    std::string StartEntry() const override { return settings.startFile; }
    const BookSettings& Settings() const override { return settings; }
    const std::vector<BookTocNode>& Toc() const override { return toc; }

private:
    static std::string Folded(std::string_view name)
    {
        std::string folded(name);
        for (char& c : folded)
            c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return folded;
    }
    mutable std::vector<std::string> names_;
};

// Answers every query with the hits it was given, ignoring the index bytes.
class FakeSearch : public BookSearch {
public:
    explicit FakeSearch(SearchResults results) : results_(std::move(results)) {}
    SearchResults Find(std::string_view query, std::size_t) const override
    {
        lastQuery = query;
        return results_;
    }
    // The titles of the hits that start with what was typed.
    std::vector<SearchSuggestion> Suggest(std::string_view typed, std::size_t) const override
    {
        std::vector<SearchSuggestion> suggestions;
        for (const SearchHit& hit : results_.hits) {
            if (hit.title.starts_with(typed))
                suggestions.push_back({hit.title, hit.path});
        }
        return suggestions;
    }
    mutable std::string lastQuery;

private:
    SearchResults results_;
};

}  // namespace pw::testing
