/*
 * Decides how a path is shown. sequenceLength splits text into well-formed UTF-8 sequences, and
 * isUtf8, needsQuoting and shownPath each walk a path one sequence at a time with it. shownPath
 * returns the path untouched unless needsQuoting finds a malformed byte, a control, a quote or a
 * backslash that does not separate folders; then it writes bash $'...' quoting with named escapes
 * and \xHH for the rest. pathJson keeps valid UTF-8 as a JSON string and base64-encodes any other
 * bytes.
 */
#include "cli/PathText.h"

#include "platform/OsServices.h"

#include <array>
#include <cstdint>

namespace belmarin::cli {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Callers pass non-empty text: the first byte is read before any size check.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms, and leads
    // above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    // Keeps the lead's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    std::uint32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), points past U+10FFFF, and the
    // surrogates U+D800..U+DFFF.
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

// C0 and C1 controls and DEL: a terminal acts on them.
bool isControl(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence.front());
    if (sequence.size() == 1)
        return lead < 0x20 || lead == 0x7F;
    // The C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

bool needsQuoting(std::string_view path)
{
    // Where the backslash separates folders it is part of every path.
    const bool backslashIsPlain = kPathSeparator == '\\';
    while (!path.empty()) {
        const std::size_t length = sequenceLength(path);
        // A malformed byte (length 0) also forces quoting.
        if (length == 0 || isControl(path.substr(0, length)) || path.front() == '\'' || path.front() == '"' ||
            (path.front() == '\\' && !backslashIsPlain))
            return true;
        path.remove_prefix(length);
    }
    return false;
}

void appendHex(std::string &out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per started group of three bytes: 5 bytes give 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0U);
        for (std::size_t j = 0; j < 4; ++j)
            out += j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace

bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string shownPath(std::string_view path)
{
    if (!needsQuoting(path))
        return std::string(path);
    std::string out = "$'";
    while (!path.empty()) {
        const std::size_t length = sequenceLength(path);
        const auto lead = static_cast<unsigned char>(path.front());
        // A printable multi-byte character goes through as it is.
        if (length > 1 && !isControl(path.substr(0, length))) {
            out += path.substr(0, length);
        } else if (length == 0 || length > 1) {
            for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
                appendHex(out, static_cast<unsigned char>(path[i]));
        } else {
            switch (lead) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case 0x1B: out += "\\e"; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            // Other single bytes: controls as hex (0x07 gives \x07, DEL gives \x7f), the rest as
            // they are, " included; a backslash is always doubled here, even a separator.
            default:
                if (isControl(path.substr(0, 1)))
                    appendHex(out, lead);
                else
                    out += path.front();
            }
        }
        // At least one byte, so a malformed byte still moves the walk on.
        path.remove_prefix(std::max<std::size_t>(length, 1));
    }
    out += "'";
    return out;
}

nlohmann::ordered_json pathJson(std::string_view path)
{
    if (isUtf8(path))
        return std::string(path);
    // Any other bytes go as base64, so the JSON text stays valid UTF-8 while keeping each byte.
    return {{"bytes", base64(path)}};
}

}  // namespace belmarin::cli
