// The yardstick of bench_startup: an empty Qt main window of the program's start size, shown and left
// to paint, as a process of its own that links Qt Widgets only.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName("empty_main_window");
    window.resize(1280, 738);
    window.show();
    return QApplication::exec();
}
