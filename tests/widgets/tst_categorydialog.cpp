#include "app/uimetrics.h"
#include "widgets/categorydialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// The tag name-and-weight overlay, on a real parent window.
class TestCategoryDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void weightInput_data();
    void weightInput();
    void pastedWeight_data();
    void pastedWeight();
    void save_data();
    void save();
    void givenWeights_data();
    void givenWeights();
    void enterDoesNotSave();
    void captionsFollowTheFields();
    void coversAndFollowsItsParent();
    void closing_data();
    void closing();
    void markupStaysText();

private:
    CategoryDialog *open();
    QWidget *m_parent = nullptr;
};

void TestCategoryDialog::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

void TestCategoryDialog::init()
{
    m_parent = new QWidget;
    m_parent->resize(800, 500);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void TestCategoryDialog::cleanup()
{
    delete m_parent;
    m_parent = nullptr;
}

CategoryDialog *TestCategoryDialog::open()
{
    auto *dialog = new CategoryDialog(m_parent);
    dialog->show();
    QCoreApplication::processEvents();
    return dialog;
}

void TestCategoryDialog::weightInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("six digits") << "123456"
                                << "123456";
    QTest::newRow("a seventh digit") << "1234567"
                                     << "123456";
    QTest::newRow("a letter") << "1a2"
                              << "12";
    QTest::newRow("a sign") << "-5"
                            << "5";
    QTest::newRow("blank") << " 7"
                           << "7";
}

void TestCategoryDialog::weightInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CategoryDialog *dialog = open();
    dialog->weightEdit()->setFocus();
    QTest::keyClicks(dialog->weightEdit(), typed);
    QCOMPARE(dialog->weightEdit()->text(), kept);
}

void TestCategoryDialog::pastedWeight_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << "42"
                            << "942";
    QTest::newRow("with a letter") << "12a"
                                   << "9";
    QTest::newRow("too long") << "1234567"
                              << "9";
}

void TestCategoryDialog::pastedWeight()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    CategoryDialog *dialog = open();
    QTest::keyClicks(dialog->weightEdit(), "9");
    QGuiApplication::clipboard()->setText(pasted);
    dialog->weightEdit()->paste();
    QCOMPARE(dialog->weightEdit()->text(), kept);
}

void TestCategoryDialog::save_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("both") << "bug"
                          << "7" << true;
    QTest::newRow("empty name, a weight") << ""
                                          << "3" << true;
    QTest::newRow("a name, no weight") << "ui"
                                       << "" << true;
    QTest::newRow("both empty") << ""
                                << "" << false;
}

void TestCategoryDialog::save()
{
    QFETCH(QString, name);
    QFETCH(QString, weight);
    QFETCH(bool, emitted);
    QPointer<CategoryDialog> dialog = open();
    QSignalSpy changed(dialog.data(), &CategoryDialog::changed);
    dialog->setValues(name, weight);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(changed.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(changed.first(), QVariantList({name, weight}));
    // The owner decides when it goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
    delete dialog;
}

void TestCategoryDialog::givenWeights_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown"); // after the field held "4"
    QTest::newRow("in range") << "12"
                              << "12";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("the largest") << "999999"
                                 << "999999";
    QTest::newRow("negative") << "-5"
                              << "0";
    QTest::newRow("minus zero") << "-0"
                                << "0";
    QTest::newRow("seven digits") << "1234567"
                                  << "999999";
    QTest::newRow("beyond every integer") << "123456789012345678901234567890"
                                          << "999999";
    QTest::newRow("leading zeros") << "0000012"
                                   << "12";
    QTest::newRow("plus sign and blanks") << " +7 "
                                          << "7";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a letter") << "12a"
                              << "4";
    QTest::newRow("a fraction") << "1.5"
                                << "4";
}

// A weight given from outside is shown and saved only as the field's validator allows.
void TestCategoryDialog::givenWeights()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    QPointer<CategoryDialog> dialog = open();
    QSignalSpy changed(dialog.data(), &CategoryDialog::changed);
    dialog->setWeight("4");
    dialog->setValues("bug", given);
    QCOMPARE(dialog->weightEdit()->text(), shown);
    QVERIFY(shown.isEmpty() || dialog->weightEdit()->hasAcceptableInput());
    QCOMPARE(dialog->weightCaption()->isVisible(), !shown.isEmpty());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first(), QVariantList({QString("bug"), shown}));
    dialog->setWeight(given);
    QCOMPARE(dialog->weightEdit()->text(), shown);
    delete dialog;
}

void TestCategoryDialog::enterDoesNotSave()
{
    QPointer<CategoryDialog> dialog = open();
    QSignalSpy changed(dialog.data(), &CategoryDialog::changed);
    dialog->setValues("bug", "1");
    dialog->nameEdit()->setFocus();
    QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
    QTest::keyClick(dialog->weightEdit(), Qt::Key_Enter);
    QCOMPARE(changed.count(), 0);
    QVERIFY(dialog);
    delete dialog;
}

void TestCategoryDialog::captionsFollowTheFields()
{
    CategoryDialog *dialog = open();
    QVERIFY(dialog->nameCaption()->isHidden());
    QVERIFY(dialog->weightCaption()->isHidden());
    QTest::keyClicks(dialog->nameEdit(), "b");
    QVERIFY(dialog->nameCaption()->isVisible());
    QTest::keyClick(dialog->nameEdit(), Qt::Key_Backspace);
    QVERIFY(dialog->nameCaption()->isHidden());
    dialog->setValues("ui", "4");
    QVERIFY(dialog->nameCaption()->isVisible());
    QVERIFY(dialog->weightCaption()->isVisible());
    QCOMPARE(dialog->nameCaption()->text(), QString("Name"));
    QCOMPARE(dialog->weightCaption()->text(), QString("Weight"));
    // On the name field's top edge.
    QVERIFY(qAbs(dialog->nameCaption()->geometry().center().y() - uiMetric(25)) <= 1);
    QCOMPARE(dialog->nameCaption()->x(), uiMetric(40));
    dialog->setWeight(QString());
    QVERIFY(dialog->weightCaption()->isHidden());
    delete dialog;
}

void TestCategoryDialog::coversAndFollowsItsParent()
{
    CategoryDialog *dialog = open();
    QCOMPARE(dialog->geometry(), m_parent->rect());
    QVERIFY(dialog->hasFocus());
    const QColor corner = dialog->grab().toImage().pixelColor(5, 5);
    QVERIFY2(corner.red() < 140 && corner.red() > 110, qPrintable(corner.name()));
    for (const QSize size : {QSize(1000, 700), QSize(600, 400)}) {
        m_parent->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(dialog->size(), size);
        QTRY_VERIFY(qAbs(dialog->frame()->geometry().center().x() - dialog->rect().center().x()) <=
                    1);
        QVERIFY(qAbs(dialog->frame()->geometry().center().y() - dialog->rect().center().y()) <= 1);
    }
    delete dialog;
}

void TestCategoryDialog::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("press outside the card") << "outside" << true;
    QTest::newRow("press on the card") << "card" << false;
    QTest::newRow("Escape") << "escape" << true;
    QTest::newRow("Escape in a field") << "field escape" << true;
    QTest::newRow("another key") << "key" << false;
}

void TestCategoryDialog::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    QPointer<CategoryDialog> dialog = open();
    QSignalSpy changed(dialog.data(), &CategoryDialog::changed);
    if (how == "outside")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == "card")
        QTest::mouseClick(dialog, Qt::LeftButton, {},
                          dialog->frame()->geometry().topLeft() + QPoint(3, 3));
    else if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (how == "field escape")
        QTest::keyClick(dialog->nameEdit(), Qt::Key_Escape);
    else if (how == "key")
        QTest::keyClick(dialog, Qt::Key_A);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dialog.isNull(), closes);
    QCOMPARE(changed.count(), 0);
    delete dialog;
}

void TestCategoryDialog::markupStaysText()
{
    CategoryDialog *dialog = open();
    const QString name = QStringLiteral("<b>bold</b><img src=x>");
    dialog->setValues(name, "1");
    QCOMPARE(dialog->nameEdit()->text(), name);
    delete dialog;
}

TAVO_TEST_MAIN(TestCategoryDialog)
#include "tst_categorydialog.moc"
