#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class Drawer;
class ScreenButton;

// The drawing toolbar of the capture overlay: six tools, save, copy, share, undo and
// close. Its parent is the drawing surface, whose tool, frame mode and selection decide
// what a click or a typed letter means; the row only emits, the overlay acts.
class ScreenshotsButtonMenu : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenshotsButtonMenu(Drawer *parent);

    const QList<ScreenButton *> &buttons() const { return m_buttons; }

signals:
    void modeSelected(int i);
    void colorSelected(QColor color);
    void changeToColorMode();
    void showHint(QString hint);
    void hideHint();

private:
    void onClicked(ScreenButton *button);
    void onKeyReleased(ScreenButton *button);
    Drawer *drawer() const;
    int frameMode() const;

    QList<ScreenButton *> m_buttons;
};
