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
    // Calls the function for each text of an array inside the engine.
    QJSValue batch;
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
    QJSValue maker = m_script->engine.evaluate(QStringLiteral(
        "(function (linkify) { return function (texts) { var out = [];"
        " for (var i = 0; i < texts.length; ++i) out.push(String(linkify(texts[i])));"
        " return out; }; })"));
    if (maker.isCallable())
        m_script->batch = maker.call({m_script->function});
    return true;
}

void Linkifier::warmUp()
{
    if (m_warmedUp)
        return;
    m_warmedUp = true;
    if (!load() || !m_script->batch.isCallable())
        return;
    // What comments hold: addresses with a scheme in markup, anchors, IPv4 addresses.
    // Measured: the first texts cost the most; more samples cost more than they save.
    static const char *const samples[] = {
        "<div>See https://example.test/a/b?c=1#d and <a href=\"https://example.test/\">this</a>.</div>",
        "<p><b>Build</b> log: http://10.0.0.1:8080/logs, mirror 192.168.1.2</p>",
        "Plain words: no address, a time 10:30 and a version 1.2.3",
    };
    constexpr int count = int(sizeof samples / sizeof *samples);
    QJSValue array = m_script->engine.newArray(uint(count));
    for (int i = 0; i < count; ++i)
        array.setProperty(quint32(i), QString::fromLatin1(samples[i]));
    m_script->batch.call({array});
}

bool Linkifier::mayHoldAddress(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == '<' && i + 1 < n &&
            (text.at(i + 1).isLetter() || text.at(i + 1) == '/' || text.at(i + 1) == '!')) {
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

bool Linkifier::wanted(const QString &text)
{
    if (text.size() > CommentLimits::maxLinkifyBytes ||
        text.toUtf8().size() > CommentLimits::maxLinkifyBytes)
        return false;
    return mayHoldAddress(text);
}

QString Linkifier::finish(const QString &text, const QString &result)
{
    // A scheme standing just before an anchor goes inside the anchor's address.
    static const QRegularExpression schemeBeforeAnchor(QStringLiteral("(https?:)(<a href=\")"));
    const QString linked = QString(result).replace(schemeBeforeAnchor, QStringLiteral("\\2\\1"));
    m_results.insert(text, new QString(linked), qMax(1, text.size() + linked.size()));
    return linked;
}

QString Linkifier::linkify(const QString &text)
{
    if (!wanted(text))
        return text;
    if (const QString *known = m_results.object(text))
        return *known;
    if (!load())
        return text;
    const QJSValue result = m_script->function.call({QJSValue(text)});
    if (result.isError() || !result.isString())
        return text;
    return finish(text, result.toString());
}

void Linkifier::linkifyAll(const QStringList &texts)
{
    QStringList asked;
    for (const QString &text : texts) {
        if (wanted(text) && !m_results.contains(text) && !asked.contains(text))
            asked.append(text);
    }
    if (asked.isEmpty() || !load() || !m_script->batch.isCallable())
        return;
    QJSValue array = m_script->engine.newArray(uint(asked.size()));
    for (int i = 0; i < asked.size(); ++i)
        array.setProperty(quint32(i), asked.at(i));
    const QJSValue results = m_script->batch.call({array});
    // On a failure each text is asked alone later.
    if (results.isError() || !results.isArray())
        return;
    for (int i = 0; i < asked.size(); ++i) {
        const QJSValue one = results.property(quint32(i));
        if (one.isString())
            finish(asked.at(i), one.toString());
    }
}
