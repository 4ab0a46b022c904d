/*
 * Screens a text before a parser builds anything from it. Parse runs Check, a single pass over the
 * bytes, lets LogIfOverLimits log a refusal, and only then calls nlohmann's parser. ParseDocument
 * compares the size alone and leaves the depth to Qt. The functions share no state, so each call
 * depends only on its arguments.
 */
#include "config/UntrustedJson.h"

#include "log/Logger.h"

namespace Halvoren::UntrustedJson {

Verdict Check(std::string_view text, const Limits& limits)
{
    // The size comes first because it costs nothing, while the scan reads every byte. A text of
    // exactly maxBytes passes.
    if (text.size() > limits.maxBytes)
        return Verdict::TooLarge;
    // Brackets outside strings, as the parser's lexer reads them: wherever it would stop at an error,
    // it has gone no deeper than the scan up to there.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. A backslash as the last
            // byte moves i past the end, which just stops the loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 64, the 64th open bracket passes and the 65th is refused.
            if (++depth > limits.maxDepth)
                return Verdict::TooDeep;
        } else if (c == ']' || c == '}') {
            // A close without its open ends the parse there.
            if (--depth < 0)
                return Verdict::Accepted;
        }
    }
    return Verdict::Accepted;
}

Parsed Parse(std::string_view text, const Limits& limits, const std::string& category, const char* source)
{
    Parsed parsed;
    parsed.verdict = Check(text, limits);
    if (LogIfOverLimits(parsed.verdict, text, limits, category, source))
        return parsed;
    // No callback and no exceptions: a syntax error comes back as a discarded value, which becomes
    // Malformed below.
    parsed.value = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.value.is_discarded())
        parsed.verdict = Verdict::Malformed;
    return parsed;
}

std::optional<QJsonDocument> ParseDocument(const QByteArray& text, const Limits& limits, const std::string& category,
                                           const char* source, QJsonParseError* error)
{
    const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
    if (view.size() > limits.maxBytes) {
        LogIfOverLimits(Verdict::TooLarge, view, limits, category, source);
        return std::nullopt;
    }
    QJsonParseError parseError {};
    QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error == QJsonParseError::DeepNesting) {
        LOG(Logger::Warning, category, "%s dropped: nested deeper than Qt reads (%zu bytes)", source, view.size());
        return std::nullopt;
    }
    // Written only when a document is returned; after a refusal above, *error keeps what the
    // caller had in it.
    if (error)
        *error = parseError;
    return document;
}

std::string Excerpt(std::string_view text, size_t maxBytes)
{
    // For "aé" (3 bytes) and maxBytes 2, end starts on the second byte of é, steps back to 1, and
    // the result is "a... (3 bytes)".
    size_t end = std::min(text.size(), maxBytes);
    // Back to the start of a UTF-8 sequence that would be cut.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    std::string shown;
    shown.reserve(end + 32);
    for (size_t i = 0; i < end; ++i) {
        // Unsigned, since a signed char would make every UTF-8 byte from 0x80 up negative and turn
        // it into '?'.
        const auto c = static_cast<unsigned char>(text[i]);
        shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (end < text.size())
        shown += "...";
    return shown + " (" + std::to_string(text.size()) + " bytes)";
}

bool LogIfOverLimits(Verdict verdict, std::string_view text, const Limits& limits, const std::string& category,
                     const char* source)
{
    if (verdict == Verdict::TooLarge) {
        LOG(Logger::Warning, category, "%s dropped: %zu bytes, over the limit of %zu", source, text.size(),
            limits.maxBytes);
        return true;
    }
    if (verdict == Verdict::TooDeep) {
        LOG(Logger::Warning, category, "%s dropped: nested deeper than %d levels (%zu bytes)", source,
            limits.maxDepth, text.size());
        return true;
    }
    return false;
}

} // namespace Halvoren::UntrustedJson
