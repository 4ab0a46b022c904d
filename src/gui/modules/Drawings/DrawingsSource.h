#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <nlohmann/json.hpp>

class DrawingsActionEngine;
class DrawingsShape;

struct DrawingsSourceDrawing {
    std::string participant;
    std::shared_ptr<DrawingsShape> shape;
    // What painting it costs, counted against a received participant's budget; 0 for the user's own.
    double ink = 0;
};

// The drawings of every participant over one stream, keyed by participant (the local user's ID for
// the user's own, the carrying stream's ID for received ones), with the user's undo history.
// Threads: any; mutex_ guards drawings_ and is released before DrawingsChanged is emitted. The engine
// belongs to the GUI thread.
class DrawingsSource : public QObject {
    Q_OBJECT
public:
    // A received participant keeps at most this many shapes on one stream, and no more ink than
    // DrawingsPaintBudget allows; more are dropped. The user's own shapes are not counted.
    static constexpr size_t kMaxShapesPerParticipant = 5000;

    DrawingsSource();
    ~DrawingsSource() override;

    void AddDrawingsShape(const std::string& participant, const std::shared_ptr<DrawingsShape>& shape);
    void AddDrawingsShape(const std::string& participant, bool record, const std::shared_ptr<DrawingsShape>& shape);
    // Reads a received "shapes" array. An empty array, or clear, first drops the participant's shapes.
    void AddDrawingsShapes(const std::string& participant, const std::vector<nlohmann::json>& shapes, bool clear);
    bool ClearDrawings(const std::string& participant);
    void ClearAllDrawings();
    std::vector<std::shared_ptr<DrawingsShape>> GetParticipantDrawings(const std::string& participant);
    std::map<std::string, std::deque<DrawingsSourceDrawing>> GetParticipantDrawings();
    std::unordered_set<std::string> GetParticipantsWithDrawings();
    std::shared_ptr<DrawingsActionEngine> GetDrawingsActionEngine() const { return engine_; }

Q_SIGNALS:
    void DrawingsChanged();

private:
    // False when the shape's ID is already on the stream.
    bool AddLocked(const std::string& participant, bool record, const std::shared_ptr<DrawingsShape>& shape,
                   double ink = 0);
    bool HasLocked(const std::string& id) const;
    double HeldInkLocked(const std::string& participant) const;

    std::mutex mutex_;
    std::deque<DrawingsSourceDrawing> drawings_;
    // Participants already told about in the log as over their budget: one line each, not one per
    // re-broadcast.
    std::unordered_set<std::string> overBudgetLogged_;
    const std::shared_ptr<DrawingsActionEngine> engine_;
};
