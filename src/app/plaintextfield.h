#pragma once

#include <QTextEdit>

// A text field that takes plain text only: pasted or dropped markup arrives as its
// text, and nothing it could refer to is ever read or fetched.
class PlainTextField : public QTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextField(QWidget *parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QVariant loadResource(int type, const QUrl &name) override;
};
