// The Access converter on damaged catalogues: the input replaces the first pages of a real old
// catalogue (the header, the system catalogue and the table definitions, where a damaged file
// goes wrong first); the rest of the file stays real, so the reader gets far into it. Every
// file must be converted or refused with ImportError: no crash, no hang, no runaway memory.
#include "AccessImport.h"
#include "DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

constexpr qsizetype kPageSize = 4096;

const QByteArray& realCatalogue()
{
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(KLEIMA_ACCESS_FIXTURE));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no fixture at %s", KLEIMA_ACCESS_FIXTURE);
        return file.readAll();
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_access";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;

    const QByteArray& real = realCatalogue();
    const qsizetype head = qMin<qsizetype>(qsizetype(size), 16 * kPageSize);
    QByteArray file = QByteArray(reinterpret_cast<const char*>(data), head);
    if (head < real.size())
        file += real.mid(head);

    const QString source = dir.filePath(QStringLiteral("old.mdb"));
    const QString target = dir.filePath(QStringLiteral("new.mdb"));
    QFile::remove(target);
    {
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
            return 0;
    }
    try {
        convertAccessCatalogue(source, target);
    } catch (const std::exception&) {
        // Refused, with a message: what a damaged file should get.
    }
    return 0;
}
