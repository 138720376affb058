#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every message of the process between install() and uninstall(), for checks on the
// log; warnings and worse still reach the handler that was there before.
namespace MessageCapture {

namespace detail {
inline QStringList &messages()
{
    static QStringList m;
    return m;
}
inline QtMessageHandler &previous()
{
    static QtMessageHandler h = nullptr;
    return h;
}
inline void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    messages() << text;
    if (previous() && type != QtDebugMsg && type != QtInfoMsg)
        previous()(type, context, text);
}
} // namespace detail

inline void install()
{
    detail::previous() = qInstallMessageHandler(&detail::handle);
}

inline void uninstall()
{
    qInstallMessageHandler(detail::previous());
}

inline const QStringList &messages()
{
    return detail::messages();
}

inline void clear()
{
    detail::messages().clear();
}

// How many messages hold the text.
inline int count(const QString &needle)
{
    int n = 0;
    for (const QString &m : qAsConst(detail::messages()))
        n += m.contains(needle) ? 1 : 0;
    return n;
}

} // namespace MessageCapture
