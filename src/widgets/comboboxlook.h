#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QStringList>

class QFrame;
class QLabel;
class QWidget;

// The construction and sizing steps that ComboBox and ComboBoxIcon share.
namespace ComboBoxLook {

inline const QColor hoverColor{0xec, 0xec, 0xec};

// Labels without background, the size policies, alignments, layout, frame and cursor.
void setUp(QFrame *box, QLabel *icon, QLabel *text, Qt::Alignment iconAlignment);
// The text label is at least as wide as the first longest text plus metric 4.
void fitLongest(QLabel *text, const QStringList &texts);
// A null pixmap hides the icon label; another is scaled to the text's pixel height.
void setIcon(const QWidget *box, QLabel *icon, const QLabel *text, const QPixmap &pixmap);
// Left and right margins of half the height, so the rounded ends never cover the text.
void fitMargins(QFrame *box);
// Just under the box: its bottom row moved down by metric 1.
QPoint dropPoint(const QWidget *box);
// The pixel size the text label's font shows at.
int textPixelSize(const QLabel *text);

} // namespace ComboBoxLook
