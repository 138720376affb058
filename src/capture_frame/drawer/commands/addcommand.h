#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QUndoCommand>

class Drawer;

// Puts a new object on top of the drawer's list; undone, the top object goes again.
class AddCommand : public QUndoCommand
{
public:
    AddCommand(Drawer *drawer, PainterObjectSharedPtr object, QUndoCommand *parent = nullptr);

    int id() const override { return 0; }
    void undo() override;
    void redo() override;

private:
    Drawer *m_drawer;
    PainterObjectSharedPtr m_object;
};
