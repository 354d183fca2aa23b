// The smallest Qt Widgets program: what any of the system's windowed programs must load.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    return 0;
}
