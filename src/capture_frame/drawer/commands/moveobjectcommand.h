#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QUndoCommand>

class Drawer;

// Moves an object; consecutive moves of the same object fold into one step.
class MoveObjectCommand : public QUndoCommand
{
public:
    MoveObjectCommand(Drawer *drawer, PainterObjectSharedPtr object, int dx, int dy,
                      QUndoCommand *parent = nullptr);

    int id() const override { return 6; }
    void undo() override;
    void redo() override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    void moveBy(int dx, int dy);

    Drawer *m_drawer;
    int m_dx;
    int m_dy;
    PainterObjectSharedPtr m_object;
};
