#pragma once

#include <QCache>
#include <QObject>
#include <QString>

#include <memory>

// Turns addresses in comment text into links with the Autolinker script run in one
// JavaScript engine. The engine is made at the first call; a script that cannot be
// loaded is reported once, and then, as on any failing call, the text stays as it is.
class Linkifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *defaultModule = ":/assets/scripts/autolinker.mjs";

    explicit Linkifier(const QString &modulePath = QString::fromLatin1(defaultModule),
                       QObject *parent = nullptr);
    ~Linkifier() override;

    QString linkify(const QString &text);
    // Makes the engine now (it is made at the first call otherwise); whether it works.
    bool prepare() { return load(); }
    // Whether the engine was made, working or not: prepare and the first call then cost
    // no engine.
    bool isPrepared() const { return m_tried; }
    // Makes the engine if need be and runs the script once over a few sample texts: in a
    // new engine the first texts took about twice as long as the same texts after these,
    // and the first texts asked for then do not wait on that. The samples' results are
    // not kept. Only the first call does anything.
    void warmUp();
    bool isWarmedUp() const { return m_warmedUp; }
    // Finds the addresses of many texts in one call of the script (each call from C++
    // costs milliseconds, a text inside one call a fraction of one); linkify then answers
    // them from its results.
    void linkifyAll(const QStringList &texts);

    // Whether the script could find an address in the text: a colon or a digit, dot,
    // digit outside the tags. Text without one comes back unchanged, so the script
    // is spared (each call costs milliseconds).
    static bool mayHoldAddress(const QString &text);

private:
    bool load();
    // Whether linkify would ask the script about the text.
    static bool wanted(const QString &text);
    QString finish(const QString &text, const QString &result);

    struct Script;

    QString m_modulePath;
    std::unique_ptr<Script> m_script;
    bool m_tried = false;
    bool m_warmedUp = false;
    // Results by text: a list is rebuilt whole each time one comment arrives.
    QCache<QString, QString> m_results{4 * 1024 * 1024};
};
