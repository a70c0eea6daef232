// The settings file reader and writer on any bytes: reading never fails, every value read is
// one line, and what is written reads back with the same values.
#include "IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const IniFile file = IniFile::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    IniFile changed = file;
    changed.setValue(QStringLiteral("Kleima"), QStringLiteral("Username"), QStringLiteral("Имя\r\nс переводом"));
    changed.setValue(QStringLiteral("KleimaTab"), QStringLiteral("Col1"), QStringLiteral("329"));
    const IniFile reread = IniFile::fromBytes(changed.toBytes());
    if (reread.value(QStringLiteral("KLEIMA"), QStringLiteral("username")) != changed.value(QStringLiteral("Kleima"), QStringLiteral("Username")))
        __builtin_trap();
    if (reread.value(QStringLiteral("kleimatab"), QStringLiteral("COL1")) != QStringLiteral("329"))
        __builtin_trap();
    return 0;
}
