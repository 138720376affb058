#include "mainwindow/mainwindow.h"

#include "app/globals.h"
#include "app/updatecontroller.h"
#include "browser/mainform.h"
#include "settings/settings.h"
#include "settings/settingsform.h"

#include <QDebug>

SettingsForm *MainWindow::settingsForm() const
{
    return m_settingsForm.data();
}

void MainWindow::createSettingsForm()
{
    if (m_settingsForm)
        return;
    auto *form = new SettingsForm(this);
    form->setWindowFlags(Qt::Popup | Qt::WindowCloseButtonHint);
    form->hide();
    m_settingsForm = form;

    connect(form, &SettingsForm::startUpdate, this, &MainWindow::performUpdate);
    connect(form, &SettingsForm::checkUpdate, this, &MainWindow::checkUpdate);
    connect(form, &SettingsForm::back, this, &MainWindow::leaveSettings);
    connect(form, &SettingsForm::goToLoginPage, this, &MainWindow::onLogout);
    UpdateController *updates = Globals::instance()->updateController();
    connect(updates, &UpdateController::checkUpdateError, form,
            &SettingsForm::onShowUpdateCheckStatus);
    connect(updates, &UpdateController::updateNotFound, form, &SettingsForm::onUpdateNotFound);
    connect(form, &SettingsForm::restartRequested, this, &MainWindow::restartApp);
}

// The main page holds the settings page beside its content and opens it from the avatar.
void MainWindow::connectSettingsToMainForm()
{
    if (!m_mainForm || !m_settingsForm)
        return;
    m_mainForm->insertSettingsWidget(m_settingsForm);
    m_settingsForm->hide();
    connect(m_mainForm, &MainForm::goToSettings, this, &MainWindow::goToSettings);
    connect(m_mainForm, &MainForm::currentProjectChanged, this,
            &MainWindow::leaveSettingsIfVisible);
}

void MainWindow::goToSettings()
{
    if (!m_settingsForm)
        return;
    if (m_settingsForm->isVisible()) {
        emit m_settingsForm->back();
        return;
    }
    if (m_mainForm)
        m_mainForm->hideContent(true);
    m_settingsForm->show();
    m_settingsForm->raise();
}

void MainWindow::leaveSettings()
{
    if (m_settingsForm)
        m_settingsForm->hide();
    if (m_mainForm)
        m_mainForm->hideContent(false);
}

void MainWindow::leaveSettingsIfVisible()
{
    if (m_settingsForm && m_settingsForm->isVisible())
        emit m_settingsForm->back();
}

void MainWindow::restoreSettingsHotkeys()
{
    if (m_settingsForm)
        m_settingsForm->restoreHotkeys();
}

void MainWindow::saveSettingsOnClose()
{
    if (!m_settingsForm || !m_settingsForm->isVisible())
        return;
    Settings *settings = Globals::instance()->settings();
    settings->save();
    settings->syncToServer();
}

void MainWindow::destroySettingsForm()
{
    if (!m_settingsForm)
        return;
    SettingsForm *form = m_settingsForm;
    m_settingsForm = nullptr;
    disconnect(form, nullptr, this, nullptr);
    delete form;
}
