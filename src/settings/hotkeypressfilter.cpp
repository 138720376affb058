#include "settings/hotkeypressfilter.h"

#include "settings/globalhotkey.h"
#include "tracking/uiohookworker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

void HotkeyPressFilter::install()
{
    static QPointer<HotkeyPressFilter> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || (filter && filter->parent() == app))
        return;
    filter = new HotkeyPressFilter(app);
    app->installEventFilter(filter);
}

bool HotkeyPressFilter::isHotkeyPress(const QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // The X keycode; 0 for an event the program made itself.
    const quint32 keycode = event->nativeScanCode();
    if (keycode == 0)
        return false;
    return GlobalHotKey::isRegisteredText(
        UiohookWorker::keyTextOfXKey(keycode, event->modifiers()));
}

bool HotkeyPressFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    if (!isHotkeyPress(static_cast<QKeyEvent *>(event)))
        return false;
    // An accepted override keeps the press from every shortcut; the press itself then
    // stops here.
    event->accept();
    return true;
}
