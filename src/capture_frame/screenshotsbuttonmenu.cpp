#include "capture_frame/screenshotsbuttonmenu.h"

#include "app/uimetrics.h"
#include "capture_frame/drawer/drawer.h"
#include "capture_frame/screenbutton.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"
#include "widgets/eventfilters.h"

#include <QHBoxLayout>

namespace {

// The drawing surface keeps the frame mode for its subclasses; the toolbar reads it as one.
struct FrameModeReader : Drawer
{
    static int of(const Drawer *drawer) { return drawer->*(&FrameModeReader::m_frameMode); }
};

// The frame mode in which the drawing tools are in use.
constexpr int drawingFrameMode = 4;
constexpr int pixelatorIndex = 5;

struct ButtonSpec
{
    ushort glyph;
    const char *hint;
    char key;
    bool checkable;
    QRgb colour;
};

const ButtonSpec specs[] = {
    {0xE907, "Rectangle (Q)", 'Q', true, 0xffda0000},
    {0xE90A, "Arrow (W)", 'W', true, 0xfffc7300},
    {0xE906, "Line (E)", 'E', true, 0xffffeb2c},
    {0xE876, "Text (A)", 'A', true, 0xff0000dc},
    {0xE905, "Draw (S)", 'S', true, 0xff238e24},
    {0xE874, "Pixelator (D)", 'D', true, 0xffafd510},
    {0xE86A, "Save (Z)", 'Z', true, 0xff000000},
    {0xE872, "Copy to clipboard (X)", 'X', true, 0xffb00067},
    {0xE84F, "Share (C)", 'C', true, 0xffffffff},
    {0xE909, "Undo (CTRL+Z)", ' ', false, 0},
    {0xE908, "Close (DOUBLE ESC)", ' ', false, 0},
};

} // namespace

ScreenshotsButtonMenu::ScreenshotsButtonMenu(Drawer *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(uiMetric(2));
    layout->setContentsMargins(0, 0, 0, 0);
    for (const ButtonSpec &spec : specs) {
        auto *button = new ScreenButton(QChar(spec.glyph),
                                        spec.colour ? QColor::fromRgba(spec.colour) : QColor(),
                                        tr(spec.hint), QChar(spec.key), spec.checkable, this);
        m_buttons.append(button);
        layout->addWidget(button);
        button->installEventFilter(new EventFilter(button, QEvent::Enter, [this, button](QEvent *) {
            emit showHint(button->hint());
            return false;
        }));
        button->installEventFilter(new EventFilter(button, QEvent::Leave, [this](QEvent *) {
            emit hideHint();
            return false;
        }));
        connect(button, &QPushButton::clicked, this, [this, button] { onClicked(button); });
        connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyReleased, this,
                [this, button] { onKeyReleased(button); });
    }
    adjustSize();
}

Drawer *ScreenshotsButtonMenu::drawer() const
{
    return qobject_cast<Drawer *>(parentWidget());
}

int ScreenshotsButtonMenu::frameMode() const
{
    return FrameModeReader::of(drawer());
}

void ScreenshotsButtonMenu::onClicked(ScreenButton *button)
{
    const int index = m_buttons.indexOf(button);
    // The click unchecked the active tool: a second click on it opens the colours.
    if (button->isCheckable() && !button->isChecked() && !button->isDown()) {
        if (button->state() == ScreenButton::ToolState && index != pixelatorIndex) {
            emit changeToColorMode();
            return;
        }
    }
    Drawer *d = drawer();
    if (!d || !d->isVisible())
        return;
    const Drawer::DrawingMode mode = d->drawingMode();
    if (!button->text().isEmpty() || (mode != Drawer::NoMode && mode != Drawer::PixelatorMode)) {
        if (button->isCheckable())
            button->setChecked(true);
        if (button->state() == ScreenButton::ColorState)
            emit colorSelected(button->color());
        else
            emit modeSelected(index);
        return;
    }
    // A swatch while no colour tool is active: the colour is still offered.
    if (button->state() == ScreenButton::ColorState)
        emit colorSelected(button->color());
}

void ScreenshotsButtonMenu::onKeyReleased(ScreenButton *button)
{
    Drawer *d = drawer();
    if (!d || !d->isVisible())
        return;
    const QString typed = UiohookWorker::instance()->lastTypedText();
    if (typed.size() != 1 || typed.at(0) != button->key() || frameMode() != drawingFrameMode)
        return;
    const Drawer::DrawingMode mode = d->drawingMode();
    // The letter belongs to the text being edited.
    if (mode == Drawer::TextMode && d->selectedObject())
        return;
    const int index = m_buttons.indexOf(button);
    if (button->isCheckable() && button->isChecked() &&
        button->state() == ScreenButton::ToolState && index != pixelatorIndex) {
        emit changeToColorMode();
        return;
    }
    // Unlike a click, a letter picks no colour while no colour tool is active.
    if (button->text().isEmpty() && (mode == Drawer::NoMode || mode == Drawer::PixelatorMode))
        return;
    if (button->isCheckable())
        button->setChecked(true);
    if (button->state() == ScreenButton::ColorState)
        emit colorSelected(button->color());
    else
        emit modeSelected(index);
}
