#pragma once

#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

// Types text as key presses the way a user does. QTest::keyClicks takes only
// Latin-1 letters; the catalogue's names are Russian.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        const QString one(ch);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, one, Qt::NoModifier);
    }
}
