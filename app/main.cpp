#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3"));
    QMainWindow window;
    window.setWindowTitle(QApplication::applicationName());
    window.resize(900, 600);
    window.show();
    return app.exec();
}
