#pragma once

#include <QPushButton>

// A glyph button of the recording toolbar.
class RecordButton : public QPushButton
{
    Q_OBJECT
public:
    RecordButton(QChar glyph, const QString &hint, bool checkable, QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    void setGlyph(QChar glyph) { setText(glyph); }

    // The look the recording toolbar's buttons share: size, cursor, no focus, and the
    // style sheet filled from `styleTemplate`.
    static void applyLook(QPushButton *button, const QString &styleTemplate);

private:
    QString m_hint;
};
