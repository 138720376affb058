#include "app/uimetrics.h"

// The application style sheet. Lengths and colours are placeholders (%1..%45) that
// initUiMetrics fills for the running font; each may appear more than once.
QString applicationStyleSheetTemplate()
{
    return QStringLiteral(R"QSS(
* { color: black; background: transparent; }
*:disabled { color: gray; }

.QWidget#centralWidget { color: black; background-color: white; }
QStackedWidget#stackedWidget, QWidget#statusWidget, HeaderWidget, IdleDialog, QMessageBox,
QMenu, InfoDialog, LinkPreview, QFileDialog, QFileDialog QWidget { background-color: white; }
QListView { background-color: white; border: none; }
CommentTextEdit { background-color: white; border: none; }

QWidget#controlBarWidget, QWidget#filtersStackedWidget, QWidget#ticketsWidget,
QWidget#ticketCommentsPage, SettingsForm, QWidget#scrollAreaWidgetContents, CommentsListWidget,
QFrame#commentEditorStatusFrame, CommentEditor { background-color: %23; }
.HoveringListView#ticketsListView { background-color: %23; border: none;
    selection-background-color: #e8f1fd; }

QLabel#appTitleLabel { color: blue; font-size: %1px; }
QLabel#newVersionAvalableLabel { color: #c44512; }
QLabel#newVersionLabel { color: #bd4717; font-weight: bold; }
QLabel#keyboardDisplayLabel { color: #bd4717; }
QLabel#indicatorLabel { background: none; }
QLabel#notificationBar { padding-left: %15px; padding-right: %15px; padding-top: %16px;
    padding-bottom: %16px; border-top-left-radius: %17px; border-top-right-radius: %17px; }
QLabel#projectToolTip { background-color: #494949; color: white; border-radius: %18px;
    padding-top: %19px; padding-bottom: %19px; padding-left: %20px; padding-right: %20px; }
QLabel#systemSettingsLabel#screenshotVideoSettings { font-weight: bold; font-size: %30px; }

QPushButton { background-color: %13; color: white; border-radius: %2px; border: none;
    padding-top: %3px; padding-bottom: %3px; padding-left: %4px; padding-right: %4px; }
QPushButton:hover { background-color: %14; }
QPushButton:disabled { background-color: darkgrey; }
QPushButton#checkUpdatesButton { background: none; border: none; color: blue; }
QPushButton#updatePushButton { background-color: #bd4717; }
QPushButton#updatePushButton:hover { background-color: #e66a37; }
CommentEditor QPushButton#sendTicketCommentButton { background-color: %13; color: white;
    border-radius: %6px; border: none; padding-top: %5px; padding-bottom: %5px;
    padding-left: %4px; padding-right: %4px; }
CommentEditor QPushButton#sendTicketCommentButton:hover { background-color: %14; }
SettingsForm QPushButton { background-color: %13; color: white; border-radius: %6px;
    border: none; padding-top: %5px; padding-bottom: %5px; padding-left: %45px;
    padding-right: %45px; }
SettingsForm QPushButton:hover { background-color: %14; }
QFileDialog QPushButton { background-color: %13; }
QFileDialog QPushButton:checked, QFileDialog QPushButton:hover { background-color: %14; }

QLineEdit { padding: %7px; border: %8px solid %10; border-radius: %9px;
    background-color: white; }
QLineEdit#keywordLineEdit { border: %21px solid %22; }
QLineEdit#taskEdit { padding: 0px; }
LineEditNote { border: 1px solid %22; padding: %11px; border-radius: %12px; }
SettingsForm QLineEdit { padding: %38px; border: 1px solid %22; border-radius: %43px; }
SettingsForm LineEditNote { padding: %38px; }

QComboBox { background-color: #c5c5c5; border: none; }
QComboBox::drop-down { border: none; }
QComboBox::down-arrow { left: %37px; width: %36px; height: %36px;
    image: url(:/assets/images/FontelloDirDown.png); }
QComboBox::down-arrow:disabled { image: url(:/assets/images/FontelloDirDownDisabled.png); }
SettingsForm QComboBox { padding: %38px; background-color: white; border: 1px solid %22; }
SettingsForm QComboBox::drop-down { border: none; }
SettingsForm QComboBox::down-arrow { left: %37px; width: %36px; height: %36px;
    image: url(:/assets/images/FontelloDirDown.png); }
SettingsForm QComboBox::down-arrow:disabled {
    image: url(:/assets/images/FontelloDirDownDisabled.png); }
ComboBox { border: %21px solid %22; }
DropDown { background-color: white; border: 3px solid %22; }

QScrollBar:vertical { width: %5px; background: #d0d0d0; border-radius: %28px; }
QScrollBar:horizontal { height: %5px; background: #d0d0d0; border-radius: %28px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #a0a0a0;
    border-radius: %29px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0px; width: 0px; border: none;
    background: none; }
QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow,
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QFrame[frameShape="1"], QFrame[frameShape="4"], QFrame[frameShape="5"] { color: #cccccc; }
QMenu::item:selected { background-color: #e8e8e8; }
CommentWidget QMenu { background-color: white; }
CommentWidget QMenu::item { color: black; }
CommentWidget QMenu::item:selected { background-color: rgb(241, 241, 241); }
CommentWidget QMenu::item:disabled { color: grey; }
QToolTip { background-color: black; color: white; padding: 10px; border: 1px solid black;
    opacity: 200; }
ToolTipWidget { background-color: white; border: 1px solid #d5d5d5; }
QFrame#commentWidgetToolBarPopUp { background-color: white; border: 1px solid #d5d5d5;
    border-radius: %31px; }
CommentsListWidget QTextBrowser { background: transparent; border: none; }

VideoPlayerControls QSlider::groove:horizontal { height: %24px; background: white;
    margin-top: %25px; margin-bottom: %25px; border-radius: %32px; }
VideoPlayerControls QSlider::handle:horizontal { background: white; width: %26px;
    height: %26px; margin-top: -%27px; margin-bottom: -%27px; border-radius: %33px; }
AudioPlayerControls QSlider::groove:horizontal { height: %24px; background: #c0c0c0;
    margin-top: %25px; margin-bottom: %25px; border-radius: %32px; }
AudioPlayerControls QSlider::handle:horizontal { background: #808080; width: %26px;
    height: %26px; margin-top: -%27px; margin-bottom: -%27px; border-radius: %33px; }

CommentEditor QFrame#commentEditorReplyFrame { background-color: white; }
CommentEditor QFrame#commentEditorFrame { background-color: white; border-radius: %35px;
    border: %8px solid %10; }
CommentEditor QWidget#commentEditorControlsWidget { background-color: %34;
    border-bottom-left-radius: %35px; border-bottom-right-radius: %35px; }
CommentEditor QWidget#commentEditorAttachmentsWidget { background-color: transparent;
    border-top-left-radius: %35px; border-top-right-radius: %35px; }
AttachWidget QProgressBar { border: none; text-align: left; border-radius: %35px;
    background-color: %13; }
AttachWidget QProgressBar::chunk { background-color: %34; }

QRadioButton::indicator { width: %39px; height: %39px; }
QRadioButton::indicator:unchecked { image: url(:/assets/images/radioButtonOff.svg); }
QRadioButton::indicator:unchecked:disabled {
    image: url(:/assets/images/radioButtonOffDisable.svg); }
QRadioButton::indicator:checked { image: url(:/assets/images/radioButtonOn.svg); }
QRadioButton::indicator:checked:disabled { image: url(:/assets/images/radioButtonOnDisable.svg); }
QCheckBox::indicator { width: %36px; height: %36px; }
QCheckBox::indicator:unchecked { image: url(:/assets/images/checkBoxOff.svg); }
QCheckBox::indicator:unchecked:disabled { image: url(:/assets/images/checkBoxOffDisabled.svg); }
QCheckBox::indicator:checked { image: url(:/assets/images/checkBoxOn.svg); }
QCheckBox::indicator:checked:disabled { image: url(:/assets/images/checkBoxOnDisabled.svg); }

SettingsForm QCheckBox, QRadioButton { spacing: %40px; }
#systemSettingsLabel, #interfaceSettingLabel, #hotkeySettingLabel,
#screenshotAndVideoSettingLabel, #troubleshootingLabel { font-family: "Open Sans";
    font-size: %42px; font-weight: 500; }
SettingsForm QCheckBox, SettingsForm QRadioButton, SettingsForm QLabel, SettingsForm QComboBox,
SettingsForm QLineEdit, SettingsForm KeySequenceEditFocused, SettingsForm QPushButton {
    font-family: "Arial"; font-weight: 400; font-size: %41px; }
SettingsForm QCheckBox, SettingsForm QRadioButton { margin-top: %43px; margin-bottom: %43px; }
SettingsForm #scaleWidget QRadioButton { spacing: %44px; }
)QSS");
}
