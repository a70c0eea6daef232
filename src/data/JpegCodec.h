#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// libjpeg (libjpeg-turbo) through its classic API, without temporary files.
namespace jpeg {

bool looksLikeJpeg(const QByteArray& bytes); // SOI marker

// Reads the header only. False with a message when the data is not a JPEG.
bool readSize(const QByteArray& bytes, QSize* size, QString* error);

// Decodes with the largest DCT reduction (1/2, 1/4, 1/8) that still gives at
// least the size the picture takes when fitted into box with its proportions
// kept; an empty box decodes whole. The result is not scaled further (Picture
// does the final smooth scaling). Format_RGB32 whatever the colour space
// (grey, YCbCr, RGB, CMYK, YCCK). Damaged data past a valid header decodes
// with the decoder's fill-in; a fatal error gives a null image and a message.
QImage decode(const QByteArray& bytes, const QSize& box, QString* error);

// Encodes an image (tools and tests draw their photographs): Format_Grayscale8
// gives a greyscale JPEG, anything else is converted to RGB32 first. Empty on failure.
QByteArray encode(const QImage& image, int quality = 85);

} // namespace jpeg
