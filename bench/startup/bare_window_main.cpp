// The start-up benchmark's baseline: a bare Qt Widgets window of repodesk's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.resize(1062, 532);
    window.show();
    return QApplication::exec();
}
