#include "rtc/pc/SessionDescription.h"

#include <cstdlib>
#include <sstream>

namespace Halvoren::RTC {

namespace {

bool Fail(SdpParseError* error, const std::string& line, const std::string& description)
{
    if (error) {
        error->line = line;
        error->description = description;
    }
    return false;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool IsNumber(const std::string& text, long min, long max)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= min && value <= max;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ...
bool ValidCandidate(const std::string& text, SdpParseError* error)
{
    std::string body = text;
    if (body.rfind("a=", 0) == 0)
        body.erase(0, 2);
    if (body.rfind("candidate:", 0) != 0)
        return Fail(error, text, "Expect line: candidate:<candidate-str>");
    const auto words = Words(body.substr(10));
    if (words.size() < 8)
        return Fail(error, text, "Expect at least 8 fields.");
    if (!IsNumber(words[1], 1, 256))
        return Fail(error, text, "Invalid component id");
    if (words[2] != "udp" && words[2] != "UDP" && words[2] != "tcp" && words[2] != "TCP")
        return Fail(error, text, "Unsupported transport type.");
    if (!IsNumber(words[3], 0, 4294967295L))
        return Fail(error, text, "Invalid priority");
    if (words[4].empty() || words[4].size() > 255)
        return Fail(error, text, "Invalid address");
    if (!IsNumber(words[5], 0, 65535))
        return Fail(error, text, "Invalid port");
    if (words[6] != "typ")
        return Fail(error, text, "Expect typ");
    if (words[7] != "host" && words[7] != "srflx" && words[7] != "prflx" && words[7] != "relay")
        return Fail(error, text, "Unsupported candidate type.");
    return true;
}

class IceCandidate final : public IceCandidateInterface {
public:
    IceCandidate(std::string mid, int index, std::string text) : mid_(std::move(mid)), index_(index), text_(std::move(text)) {}
    std::string sdp_mid() const override { return mid_; }
    int sdp_mline_index() const override { return index_; }
    bool ToString(std::string* out) const override
    {
        if (!out)
            return false;
        *out = text_;
        return true;
    }

private:
    std::string mid_;
    int index_;
    std::string text_;
};

class SessionDescription final : public SessionDescriptionInterface {
public:
    struct Section {
        std::vector<std::string> lines; // starting with the m= line
        std::string mid;
    };

    SdpType GetType() const override { return type_; }
    bool ToString(std::string* out) const override
    {
        if (!out)
            return false;
        out->clear();
        for (const auto& line : session_)
            *out += line + "\r\n";
        for (const auto& section : sections_)
            for (const auto& line : section.lines)
                *out += line + "\r\n";
        return true;
    }
    size_t number_of_mediasections() const override { return sections_.size(); }
    std::string mid(size_t index) const override { return index < sections_.size() ? sections_[index].mid : std::string(); }
    bool AddCandidate(const IceCandidateInterface* candidate) override
    {
        if (!candidate)
            return false;
        Section* target = nullptr;
        for (auto& section : sections_)
            if (!candidate->sdp_mid().empty() && section.mid == candidate->sdp_mid())
                target = &section;
        const int index = candidate->sdp_mline_index();
        if (!target && index >= 0 && size_t(index) < sections_.size())
            target = &sections_[size_t(index)];
        if (!target)
            return false;
        std::string text;
        candidate->ToString(&text);
        target->lines.push_back(text.rfind("a=", 0) == 0 ? text : "a=" + text);
        return true;
    }
    std::unique_ptr<SessionDescriptionInterface> Clone() const override
    {
        return std::make_unique<SessionDescription>(*this);
    }

    bool Parse(const std::string& text, SdpParseError* error)
    {
        const auto lines = SplitLines(text);
        if (lines.empty())
            return Fail(error, "", "Empty session description.");
        if (lines.front() != "v=0")
            return Fail(error, lines.front(), "Expect line: v=0");
        bool origin = false, name = false;
        for (const auto& line : lines) {
            if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z')
                return Fail(error, line, "Invalid SDP line.");
            if (line[0] == 'm') {
                // m=<media> <port> <proto> <fmt> ...
                const auto words = Words(line.substr(2));
                if (words.size() < 4 || !IsNumber(words[1].substr(0, words[1].find('/')), 0, 65535))
                    return Fail(error, line, "Expects m line.");
                sections_.push_back({{line}, {}});
                continue;
            }
            if (sections_.empty()) {
                origin |= line[0] == 'o';
                name |= line[0] == 's';
                session_.push_back(line);
                continue;
            }
            auto& section = sections_.back();
            if (line.rfind("a=mid:", 0) == 0)
                section.mid = line.substr(6);
            if (line.rfind("a=candidate:", 0) == 0 && !ValidCandidate(line, error))
                return false;
            if (line.rfind("a=rtpmap:", 0) == 0) {
                const auto words = Words(line.substr(9));
                if (words.size() < 2 || !IsNumber(words[0], 0, 127) || words[1].find('/') == std::string::npos)
                    return Fail(error, line, "Invalid rtpmap.");
            }
            section.lines.push_back(line);
        }
        if (!origin)
            return Fail(error, lines.front(), "Expect line: o=");
        if (!name)
            return Fail(error, lines.front(), "Expect line: s=");
        return true;
    }

    SdpType type_ = SdpType::kOffer;
    std::vector<std::string> session_;
    std::vector<Section> sections_;
};

} // namespace

const char* SdpTypeToString(SdpType type)
{
    switch (type) {
    case SdpType::kOffer: return "offer";
    case SdpType::kPrAnswer: return "pranswer";
    case SdpType::kAnswer: return "answer";
    case SdpType::kRollback: return "rollback";
    }
    return "";
}

std::optional<SdpType> SdpTypeFromString(const std::string& type)
{
    for (auto t : {SdpType::kOffer, SdpType::kPrAnswer, SdpType::kAnswer, SdpType::kRollback})
        if (type == SdpTypeToString(t))
            return t;
    return std::nullopt;
}

std::unique_ptr<SessionDescriptionInterface> CreateSessionDescription(SdpType type, const std::string& sdp,
                                                                      SdpParseError* error)
{
    auto description = std::make_unique<SessionDescription>();
    description->type_ = type;
    if (type != SdpType::kRollback && !description->Parse(sdp, error))
        return nullptr;
    return description;
}

SessionDescriptionInterface* CreateSessionDescription(const std::string& type, const std::string& sdp,
                                                      SdpParseError* error)
{
    const auto parsed = SdpTypeFromString(type);
    if (!parsed) {
        Fail(error, "", "Unknown description type: " + type);
        return nullptr;
    }
    return CreateSessionDescription(*parsed, sdp, error).release();
}

std::unique_ptr<IceCandidateInterface> CreateIceCandidate(const std::string& sdp_mid, int sdp_mline_index,
                                                          const std::string& sdp, SdpParseError* error)
{
    if (!ValidCandidate(sdp, error))
        return nullptr;
    if (sdp_mid.empty() && sdp_mline_index < 0) {
        Fail(error, sdp, "Candidate without mid or m-line index.");
        return nullptr;
    }
    return std::make_unique<IceCandidate>(sdp_mid, sdp_mline_index, sdp.rfind("a=", 0) == 0 ? sdp.substr(2) : sdp);
}

} // namespace Halvoren::RTC
