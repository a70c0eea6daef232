#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A photograph as the catalogue stores it: the exact bytes it was given, plus
// what its header says (format, natural size). Pixels are decoded only for
// display, at the size they are shown, and never written back.
class Picture {
public:
    Picture() = default; // no picture at all

    // Never throws: undecodable bytes give a picture that keeps its bytes,
    // reports isDecodable() false and an errorString().
    static Picture fromBytes(const QByteArray& bytes);

    bool isNull() const { return !m_given; }           // never given bytes
    bool isEmpty() const { return m_bytes.isEmpty(); } // null, or zero bytes
    const QByteArray& bytes() const { return m_bytes; }

    bool isDecodable() const { return m_decodable; }
    QByteArray format() const { return m_format; } // "jpeg", "png", ...
    QSize size() const { return m_size; }          // natural size; invalid when unknown
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    QString errorString() const { return m_error; }

    // Decodes for display so that the result fits in box with its proportions
    // kept (reduced or enlarged: a caller that must not enlarge bounds the box
    // by size()); JPEG uses the decoder's DCT scaling so a large photo is never
    // decoded whole. An empty box decodes at natural size. A null image on
    // failure, with the reason in *error when given.
    QImage decode(const QSize& box = QSize(), QString* error = nullptr) const;

    // The size a picture of natural size takes in box with its proportions kept.
    static QSize fitSize(const QSize& natural, const QSize& box);

private:
    QByteArray m_bytes;
    QByteArray m_format;
    QSize m_size;
    QString m_error;
    bool m_given = false;
    bool m_decodable = false;
};

// Something that shows a picture: an image control on a form, or a holder
// with no window (the report export).
class PictureHolder {
public:
    virtual ~PictureHolder() = default;
    virtual const Picture& picture() const = 0;
    virtual void setPicture(const Picture& picture) = 0;
};

class OffscreenPicture : public PictureHolder {
public:
    const Picture& picture() const override { return m_picture; }
    void setPicture(const Picture& picture) override { m_picture = picture; }

private:
    Picture m_picture;
};

// Something that edits a memo: the text moves in and out with CR LF breaks.
class MemoHolder {
public:
    virtual ~MemoHolder() = default;
    virtual QString memoText() const = 0; // lines joined by CR LF, nothing added at the end
    virtual void setMemoText(const QString& crlfText) = 0;
};
