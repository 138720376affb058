#include "comments/linkifier.h"

#include "comments/commentlimits.h"

#include <QDebug>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QRegularExpression>

// The script lives in the program's resources, a static library.
static void initAssets()
{
    Q_INIT_RESOURCE(tavo_assets);
}

struct Linkifier::Script
{
    QJSEngine engine;
    QJSValue function;
};

Linkifier::Linkifier(const QString &modulePath, QObject *parent)
    : QObject(parent), m_modulePath(modulePath)
{
}

Linkifier::~Linkifier() = default;

bool Linkifier::load()
{
    if (m_tried)
        return m_script && m_script->function.isCallable();
    m_tried = true;
    initAssets();
    if (!QFileInfo::exists(m_modulePath)) {
        qWarning() << "Linkifier: link script not found:" << m_modulePath;
        return false;
    }
    m_script = std::make_unique<Script>();
    const QJSValue module = m_script->engine.importModule(m_modulePath);
    if (module.isError()) {
        qWarning() << "Linkifier: link script failed to load:" << module.toString();
        return false;
    }
    m_script->function = module.property(QStringLiteral("linkify"));
    if (!m_script->function.isCallable()) {
        qWarning() << "Linkifier: link script has no linkify function";
        return false;
    }
    return true;
}

bool Linkifier::mayHoldAddress(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == '<' && i + 1 < n
            && (text.at(i + 1).isLetter() || text.at(i + 1) == '/' || text.at(i + 1) == '!')) {
            const int close = text.indexOf('>', i + 1);
            if (close < 0)
                return true;
            i = close;
            continue;
        }
        if (c == ':')
            return true;
        if (c == '.' && i > 0 && i + 1 < n && text.at(i - 1).isDigit() && text.at(i + 1).isDigit())
            return true;
    }
    return false;
}

QString Linkifier::linkify(const QString &text)
{
    if (text.size() > CommentLimits::maxLinkifyBytes
        || text.toUtf8().size() > CommentLimits::maxLinkifyBytes)
        return text;
    if (!mayHoldAddress(text))
        return text;
    if (const QString *known = m_results.object(text))
        return *known;
    if (!load())
        return text;
    const QJSValue result = m_script->function.call({QJSValue(text)});
    if (result.isError() || !result.isString())
        return text;
    // A scheme standing just before an anchor goes inside the anchor's address.
    static const QRegularExpression schemeBeforeAnchor(QStringLiteral("(https?:)(<a href=\")"));
    const QString linked = result.toString().replace(schemeBeforeAnchor, QStringLiteral("\\2\\1"));
    m_results.insert(text, new QString(linked), qMax(1, text.size() + linked.size()));
    return linked;
}
