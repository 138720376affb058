#include "model/timer.h"

#include "model/jsonread.h"

#include <QVariantMap>

namespace {
const QString kId = QStringLiteral("id");
const QString kIdIssue = QStringLiteral("idIssue");
const QString kIdUser = QStringLiteral("idUser");
const QString kIdProject = QStringLiteral("idProject");
const QString kDtaStart = QStringLiteral("dtaStart");
const QString kDtaEnd = QStringLiteral("dtaEnd");
const QString kSpentSec = QStringLiteral("spendSec"); // sic: the outbox's key
const QString kIsBug = QStringLiteral("isBug");
const QString kNote = QStringLiteral("note");
const QString kNoteHash = QStringLiteral("noteHash");
} // namespace

Timer::Timer(QObject *parent) : EntityBase(parent) {}

void Timer::fromJson(const QJsonObject &json)
{
    using namespace JsonRead;
    setId(intAt(json, QLatin1String("id"), -1));
    m_idIssue = intAt(json, QLatin1String("id_issue"), -1);
    m_idUser = intAt(json, QLatin1String("id_user"), -1);
    m_idProject = intAt(json, QLatin1String("id_project"), -1);
    m_dtaStart = dateAt(json, QLatin1String("dta_start"));
    m_dtaEnd = dateAt(json, QLatin1String("dta_end"));
    m_spentSec = intAt(json, QLatin1String("spent_sec"), 0);
    m_isBug = boolAt(json, QLatin1String("is_bug"));
    m_note = stringAt(json, QLatin1String("note"));
    m_noteHash = stringAt(json, QLatin1String("note_hash"));
}

void Timer::clear()
{
    setId(-1);
    m_idIssue = -1;
    m_idUser = -1;
    m_idProject = -1;
    m_dtaStart = QDateTime();
    m_dtaEnd = QDateTime();
    m_spentSec = 0;
    m_isBug = false;
    m_note.clear();
}

QVariant Timer::toVariantMap() const
{
    QVariantMap m;
    m.insert(kId, id());
    m.insert(kIdIssue, m_idIssue);
    m.insert(kIdUser, m_idUser);
    m.insert(kIdProject, m_idProject);
    m.insert(kDtaStart, m_dtaStart);
    m.insert(kDtaEnd, m_dtaEnd);
    m.insert(kSpentSec, m_spentSec);
    m.insert(kIsBug, m_isBug);
    m.insert(kNote, m_note);
    m.insert(kNoteHash, m_noteHash);
    return m;
}

void Timer::fromVariantMap(const QVariant &value)
{
    if (!value.isValid())
        return;
    clear();
    const QVariantMap m = value.toMap();
    setId(m.value(kId).toInt());
    m_idIssue = m.value(kIdIssue).toInt();
    m_idUser = m.value(kIdUser).toInt();
    m_idProject = m.value(kIdProject).toInt();
    m_dtaStart = m.value(kDtaStart).toDateTime();
    m_dtaEnd = m.value(kDtaEnd).toDateTime();
    m_spentSec = m.value(kSpentSec).toInt();
    m_isBug = m.value(kIsBug).toBool();
    m_note = m.value(kNote).toString();
    m_noteHash = m.value(kNoteHash).toString();
}
