#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QUndoCommand>

class Drawer;

// Takes an object out of the drawer's list; undone, it returns to its place.
class DeleteCommand : public QUndoCommand
{
public:
    DeleteCommand(Drawer *drawer, PainterObjectSharedPtr object, QUndoCommand *parent = nullptr);

    int id() const override { return 5; }
    void undo() override;
    void redo() override;

private:
    // The list place the object was taken from; -1 when the last redo removed nothing.
    int m_index = 0;
    Drawer *m_drawer;
    PainterObjectSharedPtr m_object;
};
