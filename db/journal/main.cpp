// lzjournal: writes the template script of the movement journal (tables, key procedures and the
// triggers that keep the journal), generated from the kind table of this build.
//
//   lzjournal OUTPUT.sql
#include "core/rules/MovementJournal.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lzjournal OUTPUT.sql\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "lzjournal: cannot write %s\n", argv[1]);
        return 1;
    }
    out.write(journal::JournalScript().toUtf8());
    return out.error() == QFile::NoError ? 0 : 1;
}
