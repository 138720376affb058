#include "capture_frame/drawer/commands/changedrawingmodecommand.h"

#include "capture_frame/drawer/drawer.h"

#include <QDebug>

ChangeDrawingModeCommand::ChangeDrawingModeCommand(Drawer *drawer, int oldMode, int newMode,
                                                   QUndoCommand *parent)
    : QUndoCommand(parent), m_drawer(drawer), m_oldMode(oldMode), m_newMode(newMode)
{
}

void ChangeDrawingModeCommand::undo()
{
    apply(m_oldMode);
}

void ChangeDrawingModeCommand::redo()
{
    apply(m_newMode);
}

void ChangeDrawingModeCommand::apply(int mode)
{
    if (!m_drawer || mode < Drawer::NoMode || mode > Drawer::PolylineMode) {
        qWarning() << "ChangeDrawingModeCommand: no drawer or an unknown mode" << mode;
        return;
    }
    m_drawer->setDrawingMode(Drawer::DrawingMode(mode));
}
