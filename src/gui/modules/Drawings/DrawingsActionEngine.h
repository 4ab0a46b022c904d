#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

class DrawingsShape;

namespace DrawingsAction {

enum class Type : int32_t {
    ClearAll = 0,
    CreateShape = 1,
    DeleteShape = 2,
};

class BaseAction {
public:
    virtual Type GetType() const = 0;

protected:
    ~BaseAction() = default;
};

class ClearAll final : public BaseAction {
public:
    Type GetType() const override { return Type::ClearAll; }
};

class CreateShape final : public BaseAction {
public:
    explicit CreateShape(std::shared_ptr<DrawingsShape> shape) : shape(std::move(shape)) {}
    Type GetType() const override { return Type::CreateShape; }
    std::shared_ptr<DrawingsShape> shape;
};

class DeleteShape final : public BaseAction {
public:
    explicit DeleteShape(std::string id) : id(std::move(id)) {}
    Type GetType() const override { return Type::DeleteShape; }
    std::string id;
};

} // namespace DrawingsAction

// The local user's undo and redo history on one stream. The first "applied" entries are in force, the
// rest is the redo tail; the window is the applied part after the latest applied clear. GUI thread;
// no lock of its own (the source calls CreateShape under its lock).
class DrawingsActionEngine : public QObject {
    Q_OBJECT
public:
    bool CreateShape(const std::shared_ptr<DrawingsShape>& shape);
    bool DeleteShape(const std::string& id);
    bool ClearAllUserDrawings();
    bool ClearAllRoomDrawings();
    bool Undo();
    bool Redo(DrawingsAction::Type& type);
    bool CanUndo() const { return applied_ != 0; }
    bool CanRedo() const { return applied_ < history_.size(); }
    std::vector<std::shared_ptr<DrawingsShape>> GetShapes() const;
    bool IsShapeInList(const std::string& id) const;
    bool IsShapeDeleted(const std::string& id) const;
    uint64_t FindFirstAction() const;
    bool AddAction(const std::shared_ptr<DrawingsAction::BaseAction>& action);

Q_SIGNALS:
    void CanUndoChanged();
    void CanRedoChanged();

private:
    std::vector<std::shared_ptr<DrawingsAction::BaseAction>> history_;
    uint64_t windowStart_ = 0;
    uint64_t applied_ = 0;
};
