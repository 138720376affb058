#include "widgets/categorydialog.h"

#include "app/uimetrics.h"
#include "widgets/eventfilters.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

constexpr int weightDigits = 6;

} // namespace

CategoryDialog::CategoryDialog(QWidget *parent)
    : CardOverlay(parent), m_nameEdit(new QLineEdit(m_frame)), m_weightEdit(new QLineEdit(m_frame)),
      m_save(new QPushButton(tr("Save"), m_frame))
{
    m_frame->setStyleSheet(
        QStringLiteral("QFrame{background: white; border-radius: %1px; border: 1px solid gray;}")
            .arg(uiMetric(3)));
    auto *card = new QVBoxLayout(m_frame);
    card->setContentsMargins(uiMetric(20), uiMetric(25), uiMetric(20), uiMetric(20));
    card->setSpacing(uiMetric(25));

    m_nameEdit->setFixedWidth(uiMetric(380));
    m_nameEdit->setPlaceholderText(tr("Name of new tag"));
    m_weightEdit->setFixedWidth(uiMetric(380));
    m_weightEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,%1}").arg(weightDigits)), m_weightEdit));
    m_weightEdit->setPlaceholderText(tr("Weight"));
    card->addWidget(m_nameEdit);
    card->addWidget(m_weightEdit);

    auto *row = new QHBoxLayout;
    m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_save, 0, Qt::AlignCenter);
    card->addLayout(row);

    m_nameCaption = caption(QStringLiteral("Name"), m_nameEdit, -1);
    m_weightCaption = caption(QStringLiteral("Weight"), m_weightEdit, uiMetric(80));

    connect(m_save, &QPushButton::clicked, this, &CategoryDialog::onSave);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

// A caption on the field's top edge, shown while the field holds text. A y of -1
// centres it on the card's top margin line.
QLabel *CategoryDialog::caption(const QString &text, QLineEdit *field, int y)
{
    auto *label = new QLabel(text, m_frame);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("background: white; color: gray; border: 1px solid transparent"));
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    label->adjustSize();
    label->move(uiMetric(40), y >= 0 ? y : uiMetric(25) - label->height() / 2);
    label->hide();
    connect(field, &QLineEdit::textChanged, label,
            [label](const QString &now) { label->setVisible(!now.isEmpty()); });
    return label;
}

// setText skips the field's validator: a weight from elsewhere is brought into the
// field's range (a negative number to 0, a longer one to all nines), and a text that
// is no whole number leaves the field as it is.
QString CategoryDialog::weightForField(const QString &weight, const QString &current)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*([+-]?)0*([0-9]+)\\s*$"));
    if (weight.isEmpty())
        return weight;
    const QRegularExpressionMatch match = wholeNumber.match(weight);
    if (!match.hasMatch())
        return current;
    const QString digits = match.captured(2);
    if (match.captured(1) == QLatin1String("-"))
        return QStringLiteral("0");
    if (digits.size() > weightDigits)
        return QString(weightDigits, QLatin1Char('9'));
    return digits;
}

void CategoryDialog::setWeight(const QString &weight)
{
    m_weightEdit->setText(weightForField(weight, m_weightEdit->text()));
}

void CategoryDialog::setValues(const QString &name, const QString &weight)
{
    m_nameEdit->setText(name);
    setWeight(weight);
}

void CategoryDialog::onSave()
{
    const QString name = m_nameEdit->text();
    const QString weight = m_weightEdit->text();
    if (!name.isEmpty() || !weight.isEmpty())
        emit changed(name, weight);
}
