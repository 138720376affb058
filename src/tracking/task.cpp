#include "tracking/task.h"

#include "model/ticket.h"
#include "tracking/taskmanager.h"

#include <QCryptographicHash>
#include <QVariantMap>

namespace {
const QString kProjectId = QStringLiteral("projectId");
const QString kTicketId = QStringLiteral("ticketId");
const QString kTicketNum = QStringLiteral("ticketNum");
const QString kNote = QStringLiteral("note");
const QString kOriginalNote = QStringLiteral("originalNote");
const QString kNoteHash = QStringLiteral("noteHash");
const QString kDescription = QStringLiteral("description");
const QString kIsBug = QStringLiteral("isBug");
const QString kSpentTime = QStringLiteral("spentTime");
const QString kBugTime = QStringLiteral("bugTime");
const QString kUserNote = QStringLiteral("userNote");

constexpr int shortDescriptionLength = 150;

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

int readInt(const QVariantMap &map, const QString &key, int fallback)
{
    bool ok = false;
    const int value = map.value(key).toInt(&ok);
    return ok ? value : fallback;
}

bool readBool(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number != 0;
}

QString readString(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return QString();
    }
}
} // namespace

Task::Task(int projectId, int ticketId, const QString &note, TaskManager *manager)
    : m_projectId(projectId), m_ticketId(ticketId), m_manager(manager), m_note(note),
      m_noteHash(makeNoteHash(projectId, ticketId, note)), m_key(makeKey(projectId, ticketId, note))
{
}

QString Task::makeKey(int projectId, int ticketId, const QString &note)
{
    return md5Hex(QStringLiteral("%1.%2.%3")
                      .arg(QString::number(projectId), QString::number(ticketId), note));
}

QString Task::makeNoteHash(int projectId, int ticketId, const QString &note)
{
    const auto idText = [](int id) { return id == -1 ? QString() : QString::number(id); };
    return md5Hex(QStringLiteral("%1|%2|%3").arg(idText(projectId), idText(ticketId), note));
}

QString Task::shortDescription(const Ticket *ticket)
{
    if (!ticket)
        return QString();
    QString text = ticket->description().simplified();
    if (text.size() > shortDescriptionLength) {
        text.truncate(shortDescriptionLength);
        const int blank = text.lastIndexOf(QLatin1Char(' '));
        if (blank >= 0)
            text.truncate(blank);
    }
    return text;
}

QString Task::ticketTitle(const Ticket *ticket)
{
    if (!ticket)
        return QString();
    const QString tag = ticket->tag1();
    const QString name = ticket->name();
    if (tag.isEmpty() && name.isEmpty())
        return shortDescription(ticket);
    const QString separator =
        !tag.isEmpty() && !name.isEmpty() ? QStringLiteral("   >   ") : QString();
    return QStringLiteral("%1%2%3").arg(tag, separator, name);
}

Ticket *Task::ticket() const
{
    return m_manager ? m_manager->findTicket(m_ticketId) : nullptr;
}

bool Task::isForTicket(const Ticket *ticket) const
{
    return ticket && ticket->idProject() == m_projectId && ticket->id() == m_ticketId;
}

QString Task::title() const
{
    Ticket *own = ticket();
    return isForTicket(own) ? ticketTitle(own) : QString();
}

QString Task::titleWithUserNote() const
{
    const QString text = title();
    if (m_userNote.isEmpty())
        return text;
    return QStringLiteral("%1 (%2)").arg(text, m_userNote);
}

QString Task::shownTitle(bool withUserNote) const
{
    if (isForTicket(ticket()))
        return withUserNote ? titleWithUserNote() : title();
    if (m_originalNote.isEmpty())
        return m_note;
    if (!withUserNote || m_userNote.isEmpty())
        return m_originalNote;
    return QStringLiteral("%1 (%2)").arg(m_originalNote, m_userNote);
}

QString Task::numberPrefix() const
{
    if (m_ticketId < 0 || m_ticketNum < 0)
        return QString();
    return QStringLiteral("%1. ").arg(m_ticketNum);
}

QString Task::label() const
{
    if (!isValid())
        return QStringLiteral("none");
    return numberPrefix() + (m_note.isEmpty() ? titleWithUserNote() : m_note);
}

QString Task::originalNote() const
{
    if (!m_originalNote.isEmpty())
        return m_originalNote;
    Ticket *own = ticket();
    if (isForTicket(own))
        return ticketTitle(own);
    return m_note;
}

QString Task::timerNote() const
{
    if (m_ticketId == -1)
        return m_note;
    return m_note == originalNote() ? QString() : m_note;
}

void Task::addTime(int seconds)
{
    m_spentTime += seconds;
    if (isBug())
        m_bugTime += seconds;
}

bool Task::readTicketTimes(int *spent, int *bug) const
{
    Ticket *own = ticket();
    if (!isForTicket(own))
        return false;
    *spent = own->spentTime();
    *bug = own->spentTimeBugs();
    return true;
}

bool Task::cacheTicketTimes()
{
    return readTicketTimes(&m_cachedTicketSpentTime, &m_cachedTicketBugTime);
}

void Task::writeTicketTimes(int spent, int bug)
{
    Ticket *own = ticket();
    if (!isForTicket(own))
        return;
    own->setSpentTime(spent);
    if (isBug())
        own->setSpentTimeBugs(bug);
}

void Task::applyTicketTimes(int elapsed)
{
    writeTicketTimes(m_cachedTicketSpentTime + elapsed, m_cachedTicketBugTime + elapsed);
}

void Task::addTrackedSeconds(int elapsed)
{
    addTime(elapsed);
    applyTicketTimes(elapsed);
    if (m_manager)
        m_manager->moveToFront(this);
}

void Task::updateFromTicket(const Ticket *ticket)
{
    if (!isForTicket(ticket))
        return;
    m_description = shortDescription(ticket);
    m_ticketNum = ticket->number();
    m_isBug = ticket->isBug();
    m_originalNote = ticketTitle(ticket);
    m_noteHash = makeNoteHash(m_projectId, m_ticketId, timerNote());
    syncFromTicket();
}

void Task::syncFromTicket()
{
    Ticket *own = ticket();
    if (!isForTicket(own))
        return;
    m_spentTime = own->spentTime();
    m_bugTime = own->spentTimeBugs();
    if (m_originalNote.isEmpty()) {
        m_originalNote = ticketTitle(own);
        m_noteHash = makeNoteHash(m_projectId, m_ticketId, timerNote());
    }
}

void Task::syncFromTicketAndPull()
{
    syncFromTicket();
    if (m_manager)
        m_manager->pullTaskTimes(this);
}

void Task::copyDescriptionFrom(const Task *other)
{
    if (!other)
        return;
    m_description = other->m_description;
    m_ticketNum = other->m_ticketNum;
    m_isBug = other->isBug();
}

Task *Task::setUserNote(const QString &userNote)
{
    return m_manager ? m_manager->taskForUserNote(this, userNote) : nullptr;
}

QVariant Task::toVariantMap() const
{
    QVariantMap map;
    map.insert(kProjectId, m_projectId);
    map.insert(kTicketId, m_ticketId);
    map.insert(kTicketNum, m_ticketNum);
    map.insert(kNote, m_note);
    map.insert(kOriginalNote, originalNote());
    map.insert(kNoteHash, m_noteHash);
    map.insert(kDescription, m_description);
    map.insert(kIsBug, isBug());
    map.insert(kSpentTime, m_spentTime);
    map.insert(kBugTime, m_bugTime);
    map.insert(kUserNote, m_userNote);
    return map;
}

void Task::fromVariantMap(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    m_projectId = readInt(map, kProjectId, -1);
    m_ticketId = readInt(map, kTicketId, -1);
    m_ticketNum = readInt(map, kTicketNum, -1);
    m_note = readString(map, kNote);
    m_originalNote = readString(map, kOriginalNote);
    m_noteHash = readString(map, kNoteHash);
    m_description = readString(map, kDescription);
    m_isBug = readBool(map, kIsBug);
    m_spentTime = readInt(map, kSpentTime, 0);
    m_bugTime = readInt(map, kBugTime, 0);
    m_userNote = readString(map, kUserNote);
    m_key = makeKey(m_projectId, m_ticketId, m_note);
}
