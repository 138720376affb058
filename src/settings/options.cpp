#include "settings/options.h"

#include <QDebug>

Options::Options(QObject *parent) : QObject(parent) {}

void Options::setTimezoneOffset(int minutes)
{
    m_timezoneOffset = minutes;
    m_timezoneOffsetSeconds = minutes * 60;
}

void Options::setCompanyUpdated(qint64 stamp)
{
    if (m_companyUpdated >= stamp)
        return;
    qInfo().nospace() << "Options::setCompanyUpdated = " << m_companyUpdated << " => " << stamp;
    m_companyUpdated = stamp;
    emit companyHasToBeUpdated();
}
