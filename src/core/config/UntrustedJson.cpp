#include "config/UntrustedJson.h"

#include "log/Logger.h"

namespace Halvoren::UntrustedJson {

namespace {

// Counts the nesting and stops the parse at the first level too many; stores nothing.
class DepthCounter : public nlohmann::json_sax<json> {
public:
    explicit DepthCounter(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        malformed_ = true;
        return false;
    }

    bool TooDeep() const { return tooDeep_; }
    bool Malformed() const { return malformed_; }

private:
    bool Enter()
    {
        if (++depth_ > maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        return true;
    }
    bool Leave()
    {
        --depth_;
        return true;
    }

    const int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool malformed_ = false;
};

} // namespace

Verdict Check(std::string_view text, const Limits& limits)
{
    if (text.size() > limits.maxBytes)
        return Verdict::TooLarge;
    DepthCounter counter(limits.maxDepth);
    const bool complete = json::sax_parse(text.begin(), text.end(), &counter);
    if (counter.TooDeep())
        return Verdict::TooDeep;
    return complete && !counter.Malformed() ? Verdict::Accepted : Verdict::Malformed;
}

namespace {

Parsed ParseWithin(std::string_view text, const Limits& limits)
{
    Parsed parsed;
    if (text.size() > limits.maxBytes) {
        parsed.verdict = Verdict::TooLarge;
        return parsed;
    }
    // The callback's depth is the number of containers around the one starting. Refusing a container
    // leaves it and all inside it out of the value, so nothing deeper than the limit is ever built;
    // the parse goes on only to its end, and the whole value is dropped.
    bool tooDeep = false;
    const json::parser_callback_t refuseDeep = [&](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
            && depth >= limits.maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    json value = json::parse(text.begin(), text.end(), refuseDeep, false);
    if (tooDeep)
        parsed.verdict = Verdict::TooDeep;
    else if (!value.is_discarded()) {
        parsed.verdict = Verdict::Accepted;
        parsed.value = std::move(value);
    }
    return parsed;
}

} // namespace

Parsed Parse(std::string_view text, const Limits& limits, const std::string& category, const char* source)
{
    Parsed parsed = ParseWithin(text, limits);
    LogIfOverLimits(parsed.verdict, text, limits, category, source);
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
        LOG(Logger::Warning, category, "%s dropped: nested deeper than Qt reads; %s", source, Excerpt(view).c_str());
        return std::nullopt;
    }
    if (error)
        *error = parseError;
    return document;
}

std::string Excerpt(std::string_view text, size_t maxBytes)
{
    size_t end = std::min(text.size(), maxBytes);
    // Back to the start of a UTF-8 sequence that would be cut.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    std::string shown;
    shown.reserve(end + 32);
    for (size_t i = 0; i < end; ++i) {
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
        LOG(Logger::Warning, category, "%s dropped: nested deeper than %d levels; %s", source, limits.maxDepth,
            Excerpt(text).c_str());
        return true;
    }
    return false;
}

} // namespace Halvoren::UntrustedJson
