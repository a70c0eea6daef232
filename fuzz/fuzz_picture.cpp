// The photograph path as a stored or picked file meets it: header, size, scaled decode.
#include "Picture.h"

#include <QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // Qt's image readers look for their plugins through it

    const Picture picture = Picture::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!picture.isDecodable())
        return 0;
    // The sizes the program shows: the details panel, a strip slot, the load check.
    for (const QSize box : {QSize(300, 225), QSize(110, 70), QSize(64, 64)}) {
        const QImage image = picture.decode(box);
        if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
            __builtin_trap(); // never larger than the box it was asked for
    }
    return 0;
}
