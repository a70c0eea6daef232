#pragma once

#include "Picture.h"

#include <QImage>
#include <QWidget>

// An image on a form: keeps the picture it was given (its bytes untouched) and
// shows it scaled to fit with its proportions kept, centred. Pixels are decoded
// lazily, at the size shown, and cached for that size.
class ImageControl : public QWidget, public PictureHolder {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    const Picture& picture() const override { return m_picture; }
    void setPicture(const Picture& picture) override;
    void clear(); // back to no picture at all

    // Off (the default): a picture smaller than the control keeps its natural
    // size. On: small pictures are enlarged to fit too.
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }

    // On: a large photograph (over 4 megapixels) is decoded on a worker thread, from the
    // moment it is given, and shown when ready, so that several controls showing large
    // photographs (the factory strip) decode side by side and never hold up the interface.
    void setDecodeInBackground(bool on) { m_background = on; }
    bool isDecoding() const { return m_decoding; }

    // Why the picture shows nothing: the picture's own error or the last decode's.
    QString errorString() const;

    // Where the picture is drawn, in widget coordinates; empty when nothing shows.
    QRect pictureRect() const;

    QSize sizeHint() const override; // the picture's natural size; layouts ignore it (size policy Ignored)
    QSize minimumSizeHint() const override { return QSize(0, 0); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QImage& imageFor(const QSize& devicePixels);
    bool cacheFits(const QSize& devicePixels) const;
    QSize shownDevicePixels() const;
    void startBackgroundDecode(const QSize& devicePixels);
    void dropCache();

    Picture m_picture;
    QImage m_cache; // decoded at the size of the last re-decode, in device pixels
    QString m_decodeError;
    bool m_decodeFailed = false;
    bool m_stretch = false;
    bool m_pressed = false;
    bool m_background = false;
    bool m_decoding = false;
    QSize m_decodingSize;
    quint64 m_generation = 0; // a decode that comes back for an older picture is dropped
};
