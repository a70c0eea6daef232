// The statement translator on any text: it must neither crash nor lose a bound parameter.
#include "JetTranslator.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString translated = translateJetSql(sql);
    // Translation rewrites operators and clauses, never parameters.
    if (jetParameterNames(sql) != jetParameterNames(translated))
        __builtin_trap();
    QVector<SqlSpan> terms;
    selectListTerms(translated, &terms);
    return 0;
}
