// Signing key files: lines of "field: value" after a first line naming the kind.
#include "format/SigningKeyFile.h"

#include "format/BookSignature.h"

#include <vector>

namespace pw::keyfile {

namespace {

constexpr char Hex[] = "0123456789abcdef";

template <std::size_t Size>
std::string HexOf(const std::array<std::uint8_t, Size>& bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High half first, as ParseHex reads it: 0x3f becomes "3f".
        text += Hex[byte >> 4];
        text += Hex[byte & 15];
    }
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Upper-case digits are refused as well, so the text must be spelled as HexOf writes it.
    return -1;
}

template <std::size_t Size>
bool ParseHex(std::string_view text, std::array<std::uint8_t, Size>& out)
{
    // The exact length keeps both digit reads below in range.
    if (text.size() != 2 * Size)
        return false;
    for (std::size_t i = 0; i < Size; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        // Bytes decoded before the bad digit stay in `out`.
        if (high < 0 || low < 0)
            return false;
        out[i] = std::uint8_t(high << 4 | low);
    }
    return true;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further newline `end` is npos and the rest is the last line. A newline at the
        // very end adds no empty line: "a\nb\n" gives two lines.
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Reads line `number` (1-based) as "field: value"; false with `error` when it is another line.
bool Field(const std::vector<std::string_view>& lines, std::size_t number, std::string_view field,
           std::string_view& value, std::string& error)
{
    const std::string prefix = std::string(field) + ": ";
    // The count is tested first, so a missing line is reported rather than read. A line shorter
    // than the prefix simply compares unequal.
    if (number > lines.size() || lines[number - 1].substr(0, prefix.size()) != prefix) {
        error = "line " + std::to_string(number) + " is not the field \"" + std::string(field) + "\"";
        return false;
    }
    // A view into the file's text, not a copy.
    value = lines[number - 1].substr(prefix.size());
    return true;
}

bool Fail(std::string& error, std::size_t line, const std::string& reason)
{
    // The message is built in full before it is assigned, so `reason` may be `error` itself, as
    // ParseKeyFile passes it for a bad name.
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

}  // namespace

std::string KeyFileText(const KeyFile& key)
{
    // The same test picks the first line and, below, whether the secret is written, so the two
    // agree as ParseKeyFile demands.
    std::string text(key.secretKey ? SecretFirstLine : PublicFirstLine);
    text += "\nname: " + key.name;
    text += "\nfingerprint: " + ed25519::Fingerprint(key.publicKey);
    text += "\npublic: " + HexOf(key.publicKey);
    if (key.secretKey)
        text += "\nsecret: " + HexOf(*key.secretKey);
    return text + '\n';
}

bool ParseKeyFile(std::string_view text, KeyFile& out, std::string& error)
{
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || (lines[0] != PublicFirstLine && lines[0] != SecretFirstLine))
        return Fail(error, 1,
                    "not \"" + std::string(PublicFirstLine) + "\" or \"" + std::string(SecretFirstLine) + "\"");
    const bool secret = lines[0] == SecretFirstLine;
    const std::size_t fieldCount = secret ? 4 : 3;
    // The count is exact: 5 lines with a secret, 4 without. A missing or an extra line is refused.
    if (lines.size() != 1 + fieldCount)
        return Fail(error, lines.size(), "a key file has " + std::to_string(1 + fieldCount) + " lines");
    std::string_view name, fingerprint, publicKey, secretKey;
    // Read in file order and stopped at the first mismatch, so `error` names the earliest wrong
    // line.
    if (!Field(lines, 2, "name", name, error) || !Field(lines, 3, "fingerprint", fingerprint, error)
        || !Field(lines, 4, "public", publicKey, error) || (secret && !Field(lines, 5, "secret", secretKey, error)))
        return false;
    if (!signature::IsKeyName(name, error))
        return Fail(error, 2, error);
    // Decodes straight into `out`, so `out` may already be changed when a later check returns
    // false.
    if (!ParseHex(publicKey, out.publicKey))
        return Fail(error, 4, "the public key is not 64 lower-case hexadecimal digits");
    // Computed anew from the decoded key, so a digit changed in just one of the two lines is
    // noticed.
    if (ed25519::Fingerprint(out.publicKey) != fingerprint)
        return Fail(error, 3, "the fingerprint is not the public key's");
    // Drops a secret left in `out` from earlier use; a public key file must yield none.
    out.secretKey.reset();
    // `emplace` runs only for a secret key file and hands ParseHex the array inside the optional
    // to fill.
    if (secret && !ParseHex(secretKey, out.secretKey.emplace()))
        return Fail(error, 5, "the secret key is not 64 lower-case hexadecimal digits");
    // Copied, because `name` points into `text`.
    out.name = name;
    return true;
}

}  // namespace pw::keyfile
