#include "settingspagedriver.h"

#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

namespace {

// The program's blue: buttons, ticked boxes and chosen round buttons.
const QRgb blue = qRgb(0x38, 0x6a, 0xb3);

// The connected areas of exactly this colour, as bounding boxes.
QList<QRect> areasOf(const QImage &img, QRgb colour)
{
    QList<QRect> areas;
    QVector<bool> seen(img.width() * img.height(), false);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (seen[y * img.width() + x] || img.pixel(x, y) != colour)
                continue;
            QRect box(x, y, 1, 1);
            QList<QPoint> todo{QPoint(x, y)};
            seen[y * img.width() + x] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint &n :
                     {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (n.x() < 0 || n.y() < 0 || n.x() >= img.width() || n.y() >= img.height())
                        continue;
                    bool &s = seen[n.y() * img.width() + n.x()];
                    if (!s && img.pixel(n) == colour) {
                        s = true;
                        todo << n;
                    }
                }
            }
            areas << box;
        }
    }
    std::sort(areas.begin(), areas.end(), [](const QRect &a, const QRect &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return areas;
}

// A chosen round button has a white dot in its middle; a tick passes below the middle
// of its box, which stays blue.
bool isRound(const QImage &img, const QRect &mark)
{
    return qGray(img.pixel(mark.center())) > 200;
}

} // namespace

SettingsPageDriver::SettingsPageDriver(ProgramDriver &driver, ProgramHome &home,
                                       const QString &mainWindow)
    : m_driver(driver), m_home(home), m_window(mainWindow)
{
}

QImage SettingsPageDriver::grab() const
{
    return m_driver.grab(m_window);
}

int SettingsPageDriver::metric(int n) const
{
    return ProgramDriver::metric(m_home, n);
}

QList<QRect> SettingsPageDriver::hotkeyFields(const QImage &img, int minWidth)
{
    const auto white = [&img](int x, int y) { return (img.pixel(x, y) & 0xffffff) == 0xffffff; };
    QList<QRect> boxes;
    for (int y = 0; y < img.height(); ++y) {
        int left = -1;
        int width = 0;
        for (int x = 0, start = -1; x <= img.width() && left < 0; ++x) {
            const bool w = x < img.width() && white(x, y);
            if (w && start < 0)
                start = x;
            if (!w && start >= 0) {
                if (x - start >= minWidth) {
                    left = start;
                    width = x - start;
                }
                start = -1;
            }
        }
        if (left < 0)
            continue;
        // A white row that long opens a box, and its left and right edges run down to
        // its foot (the text in between is not white).
        int bottom = y;
        while (bottom + 1 < img.height() && white(left + 2, bottom + 1) &&
               white(left + width - 3, bottom + 1))
            ++bottom;
        if (bottom - y + 1 >= minWidth / 8)
            boxes << QRect(left, y, width, bottom - y + 1);
        y = bottom;
    }
    QList<QRect> fields;
    for (const QRect &box : qAsConst(boxes)) {
        QList<QRect> alike;
        for (const QRect &other : qAsConst(boxes))
            if (other.left() == box.left() && other.size() == box.size())
                alike << other;
        if (alike.size() > fields.size())
            fields = alike;
    }
    return fields;
}

QList<QRect> SettingsPageDriver::filledMarks(const QImage &img, int size)
{
    QList<QRect> marks;
    for (const QRect &area : areasOf(img, blue)) {
        if (qAbs(area.width() - size) <= 2 && qAbs(area.height() - size) <= 2)
            marks << area;
    }
    return marks;
}

QList<QRect> SettingsPageDriver::settledHotkeyFields()
{
    // A grab may come while the window is placed or painted once more, or while a hint
    // lies over the page.
    QList<QRect> last;
    QElapsedTimer t;
    t.start();
    do {
        const QList<QRect> now = hotkeyFields(grab(), metric(100));
        if (now.size() >= 5 && now == last)
            return now;
        last = now;
        QTest::qWait(150);
    } while (t.elapsed() < scaledMs(5000));
    qWarning("the hotkey fields did not settle: %d in the last grab", int(last.size()));
    return {};
}

bool SettingsPageDriver::open()
{
    // The avatar at the foot of the left column opens the settings page. A click while
    // the window still takes its signed-in size may miss it: then it is clicked again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QImage page = grab();
        if (hotkeyFields(page, metric(100)).size() >= 5)
            return !settledHotkeyFields().isEmpty();
        ProgramDriver::clickAt(m_window, metric(30), page.height() - metric(10) - metric(20));
        QElapsedTimer t;
        t.start();
        do {
            if (hotkeyFields(grab(), metric(100)).size() >= 5)
                return !settledHotkeyFields().isEmpty();
            QTest::qWait(100);
        } while (t.elapsed() < scaledMs(3000));
    }
    qWarning("the settings page did not show");
    return false;
}

QRect SettingsPageDriver::tickedHintsBox()
{
    const QImage img = grab();
    const QList<QRect> fields = hotkeyFields(img, metric(100));
    if (fields.isEmpty())
        return QRect();
    QRect last;
    for (const QRect &mark : filledMarks(img, metric(14))) {
        if (mark.bottom() < fields.first().top() && !isRound(img, mark))
            last = mark;
    }
    return last;
}

bool SettingsPageDriver::untickHints()
{
    const QRect box = tickedHintsBox();
    if (box.isNull()) {
        qWarning("\"Show hints about the app\" shows no tick");
        return false;
    }
    ProgramDriver::clickAt(m_window, box.center().x(), box.center().y());
    QElapsedTimer t;
    t.start();
    do {
        if (tickedHintsBox() != box)
            return true;
        QTest::qWait(50);
    } while (t.elapsed() < scaledMs(5000));
    qWarning("\"Show hints about the app\" stays ticked");
    return false;
}

bool SettingsPageDriver::applyNextScale()
{
    const QImage before = grab();
    QRect chosen;
    for (const QRect &mark : filledMarks(before, metric(12))) {
        if (isRound(before, mark)) {
            chosen = mark;
            break;
        }
    }
    if (chosen.isNull()) {
        qWarning("no interface size shows as chosen");
        return false;
    }
    // A click on the chosen size gives it the focus; the arrow key chooses the next.
    ProgramDriver::clickAt(m_window, chosen.center().x(), chosen.center().y());
    QTest::qWait(200);
    ProgramDriver::key(QStringLiteral("Right"));
    // "Apply scale" shows then: a blue button that was not there before.
    // Rows below it may move when it shows: a button is known by its size.
    QList<QSize> known;
    for (const QRect &area : areasOf(before, blue))
        known << area.size();
    QElapsedTimer t;
    t.start();
    do {
        for (const QRect &area : areasOf(grab(), blue)) {
            if (area.width() > 3 * metric(14) && !known.contains(area.size())) {
                ProgramDriver::clickAt(m_window, area.center().x(), area.center().y());
                return true;
            }
        }
        QTest::qWait(100);
    } while (t.elapsed() < scaledMs(5000));
    qWarning("\"Apply scale\" did not show");
    return false;
}
