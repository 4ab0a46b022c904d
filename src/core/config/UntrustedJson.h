#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QJsonDocument>
#include <nlohmann/json.hpp>

// The one gate for JSON that others wrote (the media server's signalling, participants' data-channel
// texts, the moderation channel, the sidecars, the service's replies): a size cap and a nesting cap
// before anything is built from it. nlohmann's parser and destructor are iterative, but copying and
// dumping a value recurse once per level: a text nested a hundred thousand deep, a few hundred
// kilobytes long, overflows the stack. Qt's parser refuses more than 1024 levels by itself, which
// its recursive code survives; for it only the size is capped here.
namespace Halvoren::UntrustedJson {

using json = nlohmann::json;

// Our messages nest a handful of levels (a drawing's points, the deepest, sit seven down).
inline constexpr int kMaxDepth = 64;

struct Limits {
    size_t maxBytes;
    int maxDepth = kMaxDepth;
};

// Janus's answers and events: an SDP is a few kilobytes, a participant list of a large room some
// tens of them.
inline constexpr Limits kSignaling {8u << 20};
// A participant's texts: the largest by far is a drawing broadcast with all of someone's shapes on a
// stream, each path of up to 20000 points.
inline constexpr Limits kDataChannel {8u << 20};
// The moderation channel and the sidecars' sockets: chat messages, states, stream lists.
inline constexpr Limits kServiceSocket {8u << 20};
// The service's replies: a page of chat messages or asset items is well under a megabyte.
inline constexpr Limits kServiceReply {32u << 20};

enum class Verdict { Accepted, Malformed, TooLarge, TooDeep };

// The text's size and nesting, without parsing it: Accepted says only that it is within the limits,
// not that it is JSON.
Verdict Check(std::string_view text, const Limits& limits);

struct Parsed {
    Verdict verdict = Verdict::Malformed;
    // Discarded unless accepted.
    json value = json::value_t::discarded;
    explicit operator bool() const { return verdict == Verdict::Accepted; }
};

// The text parsed, or refused. A refusal for size or depth is logged here, once, under the
// category, naming what the text was (`source`) and its size but nothing of its content (a frame of
// the moderation channel may hold what someone typed); malformed text is left to the caller, which
// knows what it expected.
Parsed Parse(std::string_view text, const Limits& limits, const std::string& category, const char* source);

// The same for Qt's parser: nothing when the text is over the size or Qt's own depth limit (logged
// here); otherwise the document, null when the text is no JSON (with Qt's error in *error).
std::optional<QJsonDocument> ParseDocument(const QByteArray& text, const Limits& limits, const std::string& category,
                                           const char* source, QJsonParseError* error = nullptr);

// For a log line about a message from outside: at most `maxBytes` of its beginning, cut at a
// character boundary, control characters shown as '?', and its size.
std::string Excerpt(std::string_view text, size_t maxBytes = 256);

// Logs the refusal of a text the verdict refused for size or depth; false (and nothing logged) when
// the verdict is Accepted or Malformed.
bool LogIfOverLimits(Verdict verdict, std::string_view text, const Limits& limits, const std::string& category,
                     const char* source);

} // namespace Halvoren::UntrustedJson
