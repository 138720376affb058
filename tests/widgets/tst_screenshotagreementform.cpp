#include "widgets/screenshotagreementform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>
#include "testmain.h"

namespace {
// Marks every text of the form's context, so a re-set text is visible.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "ScreenshotAgreementForm") != 0)
            return QString();
        return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
    }
};

const QStringList consentLines = {
    QStringLiteral("Please note that Tavo randomly takes fullscreen "),
    QStringLiteral("screenshots or short videos while you are working."),
    QString(),
    QStringLiteral("You will be able to delete any screenshot later."),
    QString(),
    QStringLiteral("Tavo doesn't make screenshots while the timer is off.")};

// Pixels where red clearly leads (the style draws a shaded red).
int redPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += (c.red() > 180 && c.red() - c.green() > 80 && c.red() - c.blue() > 80) ? 1 : 0;
        }
    }
    return n;
}
} // namespace

class TestScreenshotAgreementForm : public QObject
{
    Q_OBJECT

private slots:
    void pageContent();
    void clicksAnswerEachTime();
    void languageChange();
};

void TestScreenshotAgreementForm::pageContent()
{
    ScreenshotAgreementForm form;
    QCOMPARE(form.size(), QSize(512, 343));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto *label = form.findChild<QLabel *>("label");
    QVERIFY(label);
    QCOMPARE(label->text().split(QLatin1Char('\n')), consentLines);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QVERIFY(label->isVisible());

    auto *no = form.findChild<QPushButton *>("noAgreeButton");
    auto *yes = form.findChild<QPushButton *>("agreeButton");
    QVERIFY(no && yes);
    QCOMPARE(no->text(), QStringLiteral("I don't agree"));
    QCOMPARE(yes->text(), QStringLiteral("I agree, start the timer"));
    QVERIFY(no->isVisible() && yes->isVisible());
    QVERIFY(no->geometry().right() < yes->geometry().left());
    QVERIFY(label->geometry().bottom() < no->geometry().top());
    QCOMPARE(no->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(yes->cursor().shape(), Qt::PointingHandCursor);

    // Only the refusal is red.
    QVERIFY(redPixels(no->grab().toImage()) > no->width() * no->height() / 2);
    QCOMPARE(redPixels(yes->grab().toImage()), 0);
}

void TestScreenshotAgreementForm::clicksAnswerEachTime()
{
    ScreenshotAgreementForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy agree(&form, &ScreenshotAgreementForm::agree);
    QSignalSpy noAgree(&form, &ScreenshotAgreementForm::noAgree);
    auto *no = form.findChild<QPushButton *>("noAgreeButton");
    auto *yes = form.findChild<QPushButton *>("agreeButton");

    QTest::mouseClick(no, Qt::LeftButton);
    QCOMPARE(noAgree.count(), 1);
    QCOMPARE(agree.count(), 0);
    QTest::mouseClick(yes, Qt::LeftButton);
    QCOMPARE(agree.count(), 1);
    QCOMPARE(noAgree.count(), 1);
    QTest::mouseClick(yes, Qt::LeftButton);
    QTest::mouseClick(no, Qt::LeftButton);
    QCOMPARE(agree.count(), 2);
    QCOMPARE(noAgree.count(), 2);
    QVERIFY(form.isVisible());
}

void TestScreenshotAgreementForm::languageChange()
{
    ScreenshotAgreementForm form;
    const QString sheet = form.styleSheet();
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QTRY_COMPARE(form.windowTitle(), QStringLiteral("<Form>"));
    QCOMPARE(form.findChild<QLabel *>("label")->text(),
             QStringLiteral("<%1>").arg(consentLines.join(QLatin1Char('\n'))));
    QCOMPARE(form.findChild<QPushButton *>("noAgreeButton")->text(),
             QStringLiteral("<I don't agree>"));
    QCOMPARE(form.findChild<QPushButton *>("agreeButton")->text(),
             QStringLiteral("<I agree, start the timer>"));
    QCOMPARE(form.styleSheet(), sheet);
    QCOMPARE(form.styleSheet(), QStringLiteral(" QPushButton#noAgreeButton{ background: red }"));
    QCOMPARE(form.findChild<QPushButton *>("agreeButton")->cursor().shape(),
             Qt::PointingHandCursor);
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(form.windowTitle(), QStringLiteral("Form"));
}

TAVO_TEST_MAIN(TestScreenshotAgreementForm)
#include "tst_screenshotagreementform.moc"
