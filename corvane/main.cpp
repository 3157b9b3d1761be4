#include <QApplication>
#include <QStringList>

#include "corvane/shell/startup.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const int status = Main(arguments);
    if (status >= 0) {
        return status;
    }
    return QApplication::exec();
}
