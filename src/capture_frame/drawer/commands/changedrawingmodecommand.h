#pragma once

#include <QUndoCommand>

class Drawer;

// A switch of the drawing tool.
class ChangeDrawingModeCommand : public QUndoCommand
{
public:
    ChangeDrawingModeCommand(Drawer *drawer, int oldMode, int newMode,
                             QUndoCommand *parent = nullptr);

    int id() const override { return 1; }
    void undo() override;
    void redo() override;

private:
    void apply(int mode);

    Drawer *m_drawer;
    int m_oldMode;
    int m_newMode;
};
