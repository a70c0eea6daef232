// kleima-import OLD.mdb NEW.mdb
//
// Converts a catalogue kept in the old Access format into a new catalogue
// file, as the program does at start-up, without a window. OLD.mdb is only
// read; NEW.mdb must not exist yet. Prints what was converted; exits with 1
// when the file cannot be converted (and leaves nothing behind), 2 on wrong use.

#include "AccessImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || args.first().startsWith(QLatin1Char('-'))) {
        err << "Использование: kleima-import СТАРЫЙ.mdb НОВЫЙ.mdb\n"
               "Преобразует каталог в формате Access в новый файл каталога; старый файл не меняется.\n";
        return 2;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        const ImportSummary summary = convertAccessCatalogue(args.at(0), args.at(1));
        out << summary.text() << '\n';
        err << QStringLiteral("Время: %1 с\n").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2);
        return 0;
    } catch (const std::exception& failure) {
        const auto* db = dynamic_cast<const DbError*>(&failure);
        err << (db ? db->message() : QString::fromUtf8(failure.what())) << '\n';
        return 1;
    }
}
