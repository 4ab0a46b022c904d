/*
 * Keeps one stream's drawings in a single deque, in the order they arrive. Single shapes go
 * straight to AddLocked, while received JSON is first turned into shapes by a table of readers and
 * held to a count and an ink budget. The methods whose names end in Locked expect the caller to
 * hold mutex_, which is not recursive; the public ones take it themselves, so they must not be
 * called with it held. The getters hand out copies of the list, though the shapes behind the
 * pointers stay shared.
 */
#include "modules/Drawings/DrawingsSource.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "log/Logger.h"
#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsPaintBudget.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Drawings/DrawingsTextBox.h"

using Halvoren::Logger;
using nlohmann::json;

namespace {

using ShapeReader = std::function<std::shared_ptr<DrawingsShape>(const json&)>;

// Maps an element's className to the reader for its data. The table is built on the first call,
// which C++ makes safe between threads, and is only read afterwards. Readers report bad data by
// throwing, which AddDrawingsShapes catches.
const std::unordered_map<std::string, ShapeReader>& ShapeReaders()
{
    static const std::unordered_map<std::string, ShapeReader> readers{
        {"LinePath", [](const json& data) { return DrawingsLinePath::FromJSON(data); }},
        {"ErasedLinePath", [](const json& data) { return DrawingsErasedLinePath::FromJSON(data); }},
        {"Line", [](const json& data) { return DrawingsLine::FromJSON(data); }},
        {"Ellipse", [](const json& data) { return DrawingsEllipse::FromJSON(data); }},
        {"Rectangle", [](const json& data) { return DrawingsRectangle::FromJSON(data); }},
        {"Text", [](const json& data) { return DrawingsTextBox::FromJSON(data); }},
    };
    return readers;
}

} // namespace

DrawingsSource::DrawingsSource() : engine_(std::make_shared<DrawingsActionEngine>()) {}

DrawingsSource::~DrawingsSource() = default;

void DrawingsSource::AddDrawingsShape(const std::string& participant, const std::shared_ptr<DrawingsShape>& shape)
{
    AddDrawingsShape(participant, true, shape);
}

bool DrawingsSource::AddLocked(const std::string& participant, bool record, const std::shared_ptr<DrawingsShape>& shape,
                               double ink)
{
    // The ID is looked for among every participant's shapes, not just this one's, so the first
    // shape to arrive with an ID keeps it and a broadcast sent again adds nothing twice.
    if (HasLocked(shape->GetId())) {
        return false;
    }
    drawings_.push_back({participant, shape, ink});
    // The engine belongs to the GUI thread, so only a caller there may pass record as true;
    // received shapes pass false and stay out of the undo history.
    if (record) {
        engine_->CreateShape(shape);
    }
    return true;
}

bool DrawingsSource::HasLocked(const std::string& id) const
{
    return std::any_of(drawings_.begin(), drawings_.end(), [&](const auto& drawing) { return drawing.shape->GetId() == id; });
}

double DrawingsSource::HeldInkLocked(const std::string& participant) const
{
    double held = 0;
    for (const auto& drawing : drawings_) {
        if (drawing.participant == participant) {
            held += drawing.ink;
        }
    }
    return held;
}

void DrawingsSource::AddDrawingsShape(const std::string& participant, bool record,
                                      const std::shared_ptr<DrawingsShape>& shape)
{
    if (!shape) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!AddLocked(participant, record, shape)) {
            return;
        }
    }
    // Emitted after the lock's scope ends: a directly connected slot that reads the drawings back
    // would otherwise lock mutex_ twice on one thread.
    Q_EMIT DrawingsChanged();
}

void DrawingsSource::AddDrawingsShapes(const std::string& participant, const std::vector<json>& shapes, bool clear)
{
    if (clear || shapes.empty()) {
        ClearDrawings(participant);
    }
    // Counted after the clearing above, so a broadcast that replaces the participant's shapes
    // starts again from zero.
    size_t held = GetParticipantDrawings(participant).size();
    const double budget = DrawingsPaintBudget::ParticipantBudget();
    double heldInk = 0;
    {
        std::lock_guard lock(mutex_);
        heldInk = HeldInkLocked(participant);
    }
    for (const json& element : shapes) {
        if (held >= kMaxShapesPerParticipant) {
            LOG(Logger::Warning, "DrawingsSource", "Dropping shapes beyond %zu of one participant",
                kMaxShapesPerParticipant);
            break;
        }
        // The try sits inside the loop so that a malformed element costs only itself and the ones
        // after it are still read.
        try {
            const std::string className = element.at("className").get<std::string>();
            const json data = element.at("data");
            const auto reader = ShapeReaders().find(className);
            if (reader == ShapeReaders().end()) {
                LOG(Logger::Warning, "DrawingsSource", "Attempting to draw unsupported type %s", className.c_str());
                continue;
            }
            std::shared_ptr<DrawingsShape> shape = reader->second(data);
            shape->SetId(element.at("controlId").get<std::string>());
            const double ink = DrawingsPaintBudget::InkOf(*shape);
            bool added = false;
            {
                std::lock_guard lock(mutex_);
                // A shape over budget is skipped rather than ending the loop, since a lighter one
                // may still fit: with 90 held of 100, ink 15 is dropped but a following 10 is
                // added. A shape already on the stream goes on to AddLocked, which refuses it
                // without a warning.
                if (heldInk + ink > budget && !HasLocked(shape->GetId())) {
                    if (overBudgetLogged_.insert(participant).second) {
                        LOG(Logger::Warning, "DrawingsSource",
                            "Dropping shapes of %s beyond its layer's paint budget (%.0f of %.0f)", participant.c_str(),
                            heldInk + ink, budget);
                    }
                    continue;
                }
                added = AddLocked(participant, false, shape, ink);
            }
            // Refused duplicates leave both totals alone, as their ink is already counted.
            if (added) {
                ++held;
                heldInk += ink;
                Q_EMIT DrawingsChanged();
            }
        } catch (const json::exception& error) {
            LOG(Logger::Error, "DrawingsSource", "JSON error parsing %s", error.what());
        } catch (const DrawingsJson::DrawingsValueError& error) {
            // A value of the wrong kind or out of range is a reading error like the library's own.
            LOG(Logger::Error, "DrawingsSource", "JSON error parsing %s", error.what());
        }
    }
}

bool DrawingsSource::ClearDrawings(const std::string& participant)
{
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        const auto end = std::remove_if(drawings_.begin(), drawings_.end(),
                                        [&](const auto& drawing) { return drawing.participant == participant; });
        // Compared before the erase, which invalidates the iterator.
        removed = end != drawings_.end();
        drawings_.erase(end, drawings_.end());
    }
    if (removed) {
        Q_EMIT DrawingsChanged();
    }
    return removed;
}

void DrawingsSource::ClearAllDrawings()
{
    {
        std::lock_guard lock(mutex_);
        drawings_.clear();
    }
    // Emitted even when there was nothing to clear, unlike in ClearDrawings.
    Q_EMIT DrawingsChanged();
}

std::vector<std::shared_ptr<DrawingsShape>> DrawingsSource::GetParticipantDrawings(const std::string& participant)
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<DrawingsShape>> shapes;
    for (const auto& drawing : drawings_) {
        if (drawing.participant == participant) {
            // Sharing ownership keeps a shape alive for the caller even if it is cleared from the
            // stream meanwhile.
            shapes.push_back(drawing.shape);
        }
    }
    return shapes;
}

std::map<std::string, std::deque<DrawingsSourceDrawing>> DrawingsSource::GetParticipantDrawings()
{
    std::lock_guard lock(mutex_);
    std::map<std::string, std::deque<DrawingsSourceDrawing>> grouped;
    for (const auto& drawing : drawings_) {
        // Participants come out sorted by ID, each one's drawings still in order of arrival.
        grouped[drawing.participant].push_back(drawing);
    }
    return grouped;
}

std::unordered_set<std::string> DrawingsSource::GetParticipantsWithDrawings()
{
    std::lock_guard lock(mutex_);
    std::unordered_set<std::string> participants;
    for (const auto& drawing : drawings_) {
        participants.insert(drawing.participant);
    }
    return participants;
}
