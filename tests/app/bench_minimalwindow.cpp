// The yardstick of the start-up benchmark: a plain Qt widget window, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tavo minimal"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
