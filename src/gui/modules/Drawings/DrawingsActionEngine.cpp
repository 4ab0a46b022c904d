/*
 * Keeps a linear history of drawing actions and works out the visible shapes from it. The first
 * applied_ entries are in effect and the rest can be redone; windowStart_ marks where the scans
 * begin, so shapes from before the latest applied clear stay hidden. Undo and redo move applied_
 * without removing entries, while a new action cuts off the redo part. Throughout, windowStart_ <=
 * applied_ <= history_.size() must hold, since the scans index history_ between the two.
 */
#include "modules/Drawings/DrawingsActionEngine.h"

#include "modules/Drawings/DrawingsShape.h"

using DrawingsAction::Type;

bool DrawingsActionEngine::AddAction(const std::shared_ptr<DrawingsAction::BaseAction>& action)
{
    const bool couldUndo = CanUndo();
    // Drops the undone actions: with five entries and applied_ at 3, the new action becomes the
    // fourth and last, and nothing is left to redo.
    history_.resize(applied_);
    history_.push_back(action);
    applied_ = history_.size();
    Q_EMIT CanRedoChanged();
    if (!couldUndo) {
        Q_EMIT CanUndoChanged();
    }
    return true;
}

bool DrawingsActionEngine::CreateShape(const std::shared_ptr<DrawingsShape>& shape)
{
    // A deleted shape still counts as listed, so its ID cannot be used again until a clear moves
    // the window past it.
    if (!shape || IsShapeInList(shape->GetId())) {
        return false;
    }
    return AddAction(std::make_shared<DrawingsAction::CreateShape>(shape));
}

bool DrawingsActionEngine::DeleteShape(const std::string& id)
{
    if (!IsShapeInList(id) || IsShapeDeleted(id)) {
        return false;
    }
    return AddAction(std::make_shared<DrawingsAction::DeleteShape>(id));
}

bool DrawingsActionEngine::ClearAllUserDrawings()
{
    // Two clears in a row would take two undos to bring the shapes back, so the second is refused.
    if (applied_ > 0 && history_[applied_ - 1]->GetType() == Type::ClearAll) {
        return false;
    }
    AddAction(std::make_shared<DrawingsAction::ClearAll>());
    // The earlier entries stay in history_ and are only left out of the window, which is what lets
    // Undo bring them back.
    windowStart_ = applied_;
    return true;
}

bool DrawingsActionEngine::ClearAllRoomDrawings()
{
    if (history_.empty()) {
        return false;
    }
    // Unlike the user's clear, this empties the history itself, so it cannot be undone.
    history_.clear();
    windowStart_ = applied_ = 0;
    Q_EMIT CanUndoChanged();
    Q_EMIT CanRedoChanged();
    return true;
}

bool DrawingsActionEngine::Undo()
{
    if (applied_ == 0) {
        return false;
    }
    const bool couldRedo = CanRedo();
    --applied_;
    if (history_[applied_]->GetType() == Type::ClearAll) {
        // Undoing a clear reopens the window before it. With create, clear and applied_ at 2, undo
        // leaves applied_ at 1 and the window at 0, so the shape shows again.
        windowStart_ = FindFirstAction();
    }
    if (!couldRedo) {
        Q_EMIT CanRedoChanged();
    }
    if (applied_ == 0) {
        Q_EMIT CanUndoChanged();
    }
    return true;
}

bool DrawingsActionEngine::Redo(Type& type)
{
    if (applied_ == history_.size()) {
        return false;
    }
    const bool couldUndo = CanUndo();
    type = history_[applied_]->GetType();
    if (type == Type::ClearAll) {
        // The window starts on the clear entry itself, one earlier than after a new clear; the
        // scans skip that entry, so the shapes are the same.
        windowStart_ = applied_;
    }
    ++applied_;
    if (!CanRedo()) {
        Q_EMIT CanRedoChanged();
    }
    if (!couldUndo) {
        Q_EMIT CanUndoChanged();
    }
    return true;
}

uint64_t DrawingsActionEngine::FindFirstAction() const
{
    // Counts one above the index because the unsigned counter would wrap below zero. Finds the
    // latest clear still applied, or 0 if there is none.
    for (uint64_t i = applied_; i > 0; --i) {
        if (history_[i - 1]->GetType() == Type::ClearAll) {
            return i - 1;
        }
    }
    return 0;
}

bool DrawingsActionEngine::IsShapeInList(const std::string& id) const
{
    for (uint64_t i = windowStart_; i < applied_; ++i) {
        // The type test must come first: it is what makes the static_cast valid.
        if (history_[i]->GetType() == Type::CreateShape
            && static_cast<const DrawingsAction::CreateShape&>(*history_[i]).shape->GetId() == id) {
            return true;
        }
    }
    return false;
}

bool DrawingsActionEngine::IsShapeDeleted(const std::string& id) const
{
    // Undoing a deletion moves it past applied_ and out of this scan, so the shape reappears
    // without being created again.
    for (uint64_t i = windowStart_; i < applied_; ++i) {
        if (history_[i]->GetType() == Type::DeleteShape
            && static_cast<const DrawingsAction::DeleteShape&>(*history_[i]).id == id) {
            return true;
        }
    }
    return false;
}

std::vector<std::shared_ptr<DrawingsShape>> DrawingsActionEngine::GetShapes() const
{
    std::vector<std::shared_ptr<DrawingsShape>> shapes;
    for (uint64_t i = windowStart_; i < applied_; ++i) {
        if (history_[i]->GetType() != Type::CreateShape) {
            continue;
        }
        const auto& shape = static_cast<const DrawingsAction::CreateShape&>(*history_[i]).shape;
        // Shapes come out in creation order. Each one scans the window again for its deletion, so
        // the cost grows with the square of the window's length.
        if (!IsShapeDeleted(shape->GetId())) {
            shapes.push_back(shape);
        }
    }
    return shapes;
}
