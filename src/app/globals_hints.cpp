#include "app/globals.h"

#include <QRandomGenerator>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("HintSettings");
const QString kShowHint = QStringLiteral("showHint");
const QString kCounter = QStringLiteral("hintCounter");
constexpr int kShowsPerHint = 3;

// The stored counters; anything that is not a list of numbers reads as an empty list.
QList<int> readCounters(const QSettings &s)
{
    const QVariant v = s.value(kCounter);
    QList<int> counters;
    if (v.userType() != QMetaType::QVariantList && v.userType() != QMetaType::QStringList)
        return counters;
    for (const QVariant &item : v.toList()) {
        bool ok = false;
        const int n = item.toInt(&ok);
        counters.append(ok ? n : 0);
    }
    return counters;
}

void writeCounters(QSettings &s, const QList<int> &counters)
{
    QVariantList list;
    for (int n : counters)
        list.append(n);
    s.setValue(kCounter, list);
}

QList<int> fullCounters(int count)
{
    return QVector<int>(count, kShowsPerHint).toList();
}

} // namespace

const QStringList &Globals::captureHints() const
{
    static const QStringList hints{
        tr("Hold CTRL to move frame"),
        tr("Use keyboard arrow keys to move selected object"),
        tr("Hold SHIFT to draw square"),
        tr("Hold SHIFT to draw straight lines"),
        tr("You can define hotkeys for different tools and actions on the Settings screen"),
    };
    return hints;
}

QString Globals::nextCaptureHint() const
{
    static const QStringList hints{
        QStringLiteral("<b><span style=\"color:#d44d32;\">Screenshots mode: </span></b><i>Hold "
                       "<b>CTRL</b> to move frame</i>"),
        QStringLiteral("<b><span style=\"color:#d44d32;\">Screenshots mode: </span></b><i>Hold "
                       "<b>SHIFT</b> to draw straight lines</i>"),
        QStringLiteral("<b><span style=\"color:#d44d32;\">Screenshots mode: </span></b><i>Hold "
                       "<b>SHIFT</b> to draw square</i>"),
        QStringLiteral("<b><span style=\"color:#d44d32;\">Screenshots mode: </span></b><i>Use "
                       "keyboard arrow keys to move selected object</i>"),
        QStringLiteral("<i>You can define hotkeys for different tools and actions on the Settings "
                       "screen</i>"),
    };
    return hints.at(int(QRandomGenerator::global()->bounded(hints.size())));
}

bool Globals::hintSettings()
{
    QSettings s;
    s.beginGroup(kGroup);
    const int count = captureHints().size();
    if (s.contains(kShowHint) && s.contains(kCounter)) {
        QList<int> counters = readCounters(s);
        if (counters.size() < count) {
            while (counters.size() < count)
                counters.append(kShowsPerHint);
            s.setValue(kShowHint, true);
            writeCounters(s, counters);
        }
    } else {
        s.setValue(kShowHint, true);
        writeCounters(s, fullCounters(count));
    }
    const QVariant show = s.value(kShowHint, true);
    return show.userType() == QMetaType::Bool ? show.toBool()
                                              : show.toString() != QLatin1String("false");
}

bool Globals::showHints(int value)
{
    if (m_showHints < 0)
        m_showHints = hintSettings() ? 1 : 0;
    if (value != -1)
        m_showHints = value != 0 ? 1 : 0;
    return m_showHints == 1;
}

QString Globals::captureHint(int mode)
{
    switch (mode) {
    case 0:
        return composeCaptureHint({1});
    case 1:
        return composeCaptureHint({0, 2});
    case 2:
    case 5:
    case 6:
        return composeCaptureHint({0});
    case 4:
        return composeCaptureHint({0, 3});
    case 7:
        return composeCaptureHint({4});
    default:
        return QString();
    }
}

QString Globals::composeCaptureHint(QVector<int> candidates)
{
    QSettings s;
    s.beginGroup(kGroup);
    const QStringList &hints = captureHints();
    QList<int> counters;
    if (!s.contains(kCounter)) {
        s.setValue(kShowHint, showHints(1));
        counters = fullCounters(hints.size());
        writeCounters(s, counters);
    } else {
        counters = readCounters(s);
        // An index without a counter has none left.
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&counters](int i) { return counters.value(i, 0) < 1; }),
                         candidates.end());
    }
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&hints](int i) { return i < 0 || i >= hints.size(); }),
                     candidates.end());
    if (candidates.isEmpty())
        return QString();

    const int picked = candidates.at(int(QRandomGenerator::global()->bounded(candidates.size())));
    if (!counters.isEmpty() && picked < counters.size()) {
        counters[picked] = qMax(0, counters[picked] - 1);
        writeCounters(s, counters);
        const bool anyLeft =
            std::any_of(counters.begin(), counters.end(), [](int n) { return n > 0; });
        if (!anyLeft)
            s.setValue(kShowHint, showHints(0));
    }
    return hints.at(picked);
}
