#pragma once

#include "model/entitybase.h"

#include <QDateTime>
#include <QString>

// One stretch of tracked time as the service keeps it. The stored form is also
// the outbox's format: its keys must never change.
class Timer : public EntityBase
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);

    int idIssue() const { return m_idIssue; }
    int idUser() const { return m_idUser; }
    int idProject() const { return m_idProject; }
    QDateTime dtaStart() const { return m_dtaStart; }
    QDateTime dtaEnd() const { return m_dtaEnd; }
    int spentSec() const { return m_spentSec; }
    bool isBug() const { return m_isBug; }
    QString note() const { return m_note; }
    QString noteHash() const { return m_noteHash; }
    // The service has not created it yet.
    bool isNew() const { return id() == -1; }

    void setIdIssue(int id) { m_idIssue = id; }
    void setIdUser(int id) { m_idUser = id; }
    void setIdProject(int id) { m_idProject = id; }
    void setDtaStart(const QDateTime &dta) { m_dtaStart = dta; }
    void setDtaEnd(const QDateTime &dta) { m_dtaEnd = dta; }
    void setSpentSec(int seconds) { m_spentSec = seconds; }
    void setBug(bool bug) { m_isBug = bug; }
    void setNote(const QString &note) { m_note = note; }
    void setNoteHash(const QString &hash) { m_noteHash = hash; }

public slots:
    void fromJson(const QJsonObject &json) override;
    void clear() override;
    QVariant toVariantMap() const override;
    void fromVariantMap(const QVariant &value) override;

private:
    int m_idIssue = -1;
    int m_idUser = -1;
    int m_idProject = -1;
    QDateTime m_dtaStart;
    QDateTime m_dtaEnd;
    int m_spentSec = 0;
    bool m_isBug = false;
    QString m_note;
    QString m_noteHash;
};
