#include "capture_frame/drawer/commands/deletecommand.h"

#include "capture_frame/drawer/drawer.h"

#include <QDebug>

DeleteCommand::DeleteCommand(Drawer *drawer, PainterObjectSharedPtr object, QUndoCommand *parent)
    : QUndoCommand(parent), m_drawer(drawer), m_object(std::move(object))
{
}

void DeleteCommand::undo()
{
    if (!m_drawer || !m_object || m_index < 0 || m_index > m_drawer->m_paintedObjects.size() ||
        m_drawer->m_paintedObjects.contains(m_object)) {
        qWarning() << "DeleteCommand::undo: the object was not taken from the list; nothing "
                      "restored";
        return;
    }
    m_drawer->m_paintedObjects.insert(m_index, m_object);
    m_drawer->update();
}

void DeleteCommand::redo()
{
    m_index = m_drawer && m_object ? m_drawer->m_paintedObjects.indexOf(m_object) : -1;
    if (m_index < 0) {
        qWarning() << "DeleteCommand::redo: the object is not in the list; nothing removed";
        return;
    }
    m_drawer->m_paintedObjects.removeAt(m_index);
    m_drawer->update();
}
