#include "capture_frame/drawer/commands/moveobjectcommand.h"

#include "capture_frame/drawer/drawer.h"

#include <QDebug>

MoveObjectCommand::MoveObjectCommand(Drawer *drawer, PainterObjectSharedPtr object, int dx, int dy,
                                     QUndoCommand *parent)
    : QUndoCommand(parent), m_drawer(drawer), m_dx(dx), m_dy(dy), m_object(std::move(object))
{
}

void MoveObjectCommand::undo()
{
    moveBy(-m_dx, -m_dy);
}

void MoveObjectCommand::redo()
{
    moveBy(m_dx, m_dy);
}

void MoveObjectCommand::moveBy(int dx, int dy)
{
    if (!m_drawer || !m_object) {
        qWarning() << "MoveObjectCommand: no drawer or object; nothing moved";
        return;
    }
    m_object->moveBy(dx, dy);
    m_drawer->update();
}

bool MoveObjectCommand::mergeWith(const QUndoCommand *other)
{
    if (other->id() != id())
        return false;
    const auto *move = dynamic_cast<const MoveObjectCommand *>(other);
    if (!move || move->m_object != m_object)
        return false;
    m_dx += move->m_dx;
    m_dy += move->m_dy;
    return true;
}
