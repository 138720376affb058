#include "mainwindow/mainwindow.h"

#include "app/constants.h"
#include "app/globals.h"
#include "browser/mainform.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/screenshotagreementform.h"

#include <QSettings>
#include <QStackedWidget>

// The consent to screenshots, asked once per user before a timer may start.

void MainWindow::showScreenshotAgreement()
{
    if (!m_agreementForm) {
        m_agreementForm = new ScreenshotAgreementForm();
        m_stackedWidget->addWidget(m_agreementForm);
        connect(m_agreementForm, &ScreenshotAgreementForm::agree, this, [this] {
            QSettings settings;
            settings.beginGroup(Globals::instance()->options()->user()->email());
            settings.setValue(agreeToScreenshotKey, true);
            settings.endGroup();
            if (!m_mainForm)
                return;
            m_stackedWidget->setCurrentWidget(m_mainForm);
            // Straight to the main page: the tray action may still be disabled here.
            m_mainForm->startStopTimer();
        });
        connect(m_agreementForm, &ScreenshotAgreementForm::noAgree, this, [this] {
            if (m_mainForm)
                m_stackedWidget->setCurrentWidget(m_mainForm);
        });
    }
    m_stackedWidget->setCurrentWidget(m_agreementForm);
    onRaiseMainWindow();
}
