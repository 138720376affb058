#pragma once

#include "model/entitybase.h"

#include <QJsonObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

// One file attached to a comment (picture, video, voice message or other file).
// Keeps the service's object whole and reads each key when asked.
class CommentFile : public EntityBase
{
    Q_OBJECT
public:
    explicit CommentFile(QObject *parent = nullptr);

    bool isAudio() const;
    int duration() const;
    QString fileName() const;
    QString baseName() const;
    qint64 sizeBytes() const;
    QSize mediumSize() const;
    QString mediumUrl() const;
    QSize fileSize() const;
    QString fileUrl() const;
    QVector<int> audioWaveForm() const;

    QPixmap pixmap() const { return m_preview; }
    // Replaces the preview and announces it.
    void setPixmap(const QPixmap &pixmap);
    // Lets the preview go, unannounced: it is made again when it is next needed.
    void releasePixmap() { m_preview = QPixmap(); }

public slots:
    void fromJson(const QJsonObject &json) override;
    void clear() override;
    QVariant toVariantMap() const override;
    void fromVariantMap(const QVariant &value) override;

private:
    // The object at "info" > `part`; empty when a step is missing or not an object.
    QJsonObject info(QLatin1String part) const;

    QJsonObject m_object;
    QPixmap m_preview;
};

EntityBase *makeCommentFile(QObject *parent);
