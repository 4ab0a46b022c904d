/*
 * Turns SDP text into session descriptions and ICE candidates and writes them back as text.
 * CreateSessionDescription sets the type, then lets Parse sort the lines of an SdpMessage into a
 * session part and media sections; on failure the half-filled object is dropped and null returned.
 * AddCandidate later appends lines to a section, so candidates show up in the next ToString.
 * CreateIceCandidate strips the "a=" prefix that AddCandidate puts back.
 */
#include "rtc/pc/SessionDescription.h"

namespace Halvoren::RTC {

namespace {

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
        // Parse dropped empty lines, so the output can differ from the input text; the last line
        // also ends in CRLF.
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
        // Sections without a mid hold an empty string, so an empty candidate mid must not be
        // compared. There is no break: with duplicate mids the last section wins.
        for (auto& section : sections_)
            if (!candidate->sdp_mid().empty() && section.mid == candidate->sdp_mid())
                target = &section;
        const int index = candidate->sdp_mline_index();
        // The index also serves when a non-empty mid matches nothing.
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
        // The lines are held by value, so adding a candidate to the clone leaves this object
        // unchanged.
        return std::make_unique<SessionDescription>(*this);
    }

    bool Parse(const std::string& text, SdpParseError* error)
    {
        const SdpMessage sdp = SdpMessage::Parse(text);
        // Points into sdp, which must outlive this list.
        std::vector<const SdpLine*> lines;
        for (const auto& line : sdp.lines)
            if (!line.text.empty())
                lines.push_back(&line);
        if (lines.empty())
            return FailSdpParse(error, "", "Empty session description.");
        // Checked ahead of sdp.error, so a wrong first line is what gets reported when both apply.
        if (lines.front()->text != "v=0")
            return FailSdpParse(error, lines.front()->text, "Expect line: v=0");
        if (sdp.error)
            return FailSdpParse(error, sdp.error->line, sdp.error->description);
        bool origin = false, name = false;
        for (const SdpLine* line : lines) {
            if (line->section < 0) {
                // Only session-level lines set these flags; an o= or s= inside a media section
                // does not count.
                origin |= line->type == 'o';
                name |= line->type == 's';
                session_.push_back(line->text);
                continue;
            }
            // Relies on section numbers rising from 0 without gaps. The first line of section 1
            // finds one section stored and opens the second; the next line finds two and goes to
            // back().
            if (size_t(line->section) == sections_.size())
                sections_.push_back({{}, sdp.sections[size_t(line->section)].mid});
            sections_.back().lines.push_back(line->text);
        }
        if (!origin)
            return FailSdpParse(error, lines.front()->text, "Expect line: o=");
        if (!name)
            return FailSdpParse(error, lines.front()->text, "Expect line: s=");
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
    // Compares with the names SdpTypeToString gives, case included, so "Offer" yields nullopt.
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
    // A rollback ignores the text and stays without lines: ToString gives an empty string and
    // there are zero media sections.
    if (type != SdpType::kRollback && !description->Parse(sdp, error))
        return nullptr;
    return description;
}

SessionDescriptionInterface* CreateSessionDescription(const std::string& type, const std::string& sdp,
                                                      SdpParseError* error)
{
    const auto parsed = SdpTypeFromString(type);
    if (!parsed) {
        FailSdpParse(error, "", "Unknown description type: " + type);
        return nullptr;
    }
    // The caller takes ownership of the raw pointer, which is null on failure.
    return CreateSessionDescription(*parsed, sdp, error).release();
}

std::unique_ptr<IceCandidateInterface> CreateIceCandidate(const std::string& sdp_mid, int sdp_mline_index,
                                                          const std::string& sdp, SdpParseError* error)
{
    if (!ValidIceCandidate(sdp, error))
        return nullptr;
    // One of the two is enough: mid "0" with index -1 passes, as does an empty mid with index 0.
    if (sdp_mid.empty() && sdp_mline_index < 0) {
        FailSdpParse(error, sdp, "Candidate without mid or m-line index.");
        return nullptr;
    }
    return std::make_unique<IceCandidate>(sdp_mid, sdp_mline_index, sdp.rfind("a=", 0) == 0 ? sdp.substr(2) : sdp);
}

} // namespace Halvoren::RTC
