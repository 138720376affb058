#include "capture_frame/drawer/commands/addcommand.h"

#include "capture_frame/drawer/drawer.h"

#include <QDebug>

AddCommand::AddCommand(Drawer *drawer, PainterObjectSharedPtr object, QUndoCommand *parent)
    : QUndoCommand(parent), m_drawer(drawer), m_object(std::move(object))
{
}

void AddCommand::undo()
{
    // Later additions are undone before this one, so the object is on top.
    if (!m_drawer || !m_object || m_drawer->m_paintedObjects.isEmpty() ||
        m_drawer->m_paintedObjects.last() != m_object) {
        qWarning() << "AddCommand::undo: the added object is not on top of the list; nothing "
                      "removed";
        return;
    }
    m_drawer->removeLastObject();
    m_drawer->update();
}

void AddCommand::redo()
{
    if (!m_drawer || !m_object) {
        qWarning() << "AddCommand::redo: no drawer or object; nothing added";
        return;
    }
    m_drawer->m_paintedObjects.append(m_object);
    m_drawer->update();
}
